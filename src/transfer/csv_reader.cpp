/*
 * Turns the bytes of a device into CSV records of UTF-8 text. The first next() runs start(), which
 * settles the encoding and the separator from the first bytes; later blocks come through fill(),
 * as they are or converted by decode(). next() walks the buffer with a state machine, while
 * position, line number and a pending line feed stay in the reader between calls. Read failures,
 * broken UTF-16 and overlong records throw, whereas bad quoting or bytes that are not UTF-8 only
 * mark the record.
 */
#include "csv_reader.h"

#include "store/utf8_fold.h"

#include <QHashFunctions>
#include <QIODevice>
#include <cstring>

namespace cw {
namespace {

constexpr qint64 kBlockBytes = 256 * 1024;

// Whether every surrogate of text is half of a pair (Qt's encoders drop a lone one silently).
bool pairsWhole(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
        } else if (text[i].isSurrogate()) {
            return false;
        }
    }
    return true;
}

bool isLineEnd(char c) {
    return c == '\n' || c == '\r';
}

} // namespace

// Sets nonAscii when a valid character beyond ASCII turns up but does not clear it, so one flag
// can gather over several calls. It may be set even when the result is false, by characters before
// the malformed one.
bool isValidUtf8(QByteArrayView bytes, bool* nonAscii) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* const end = p + bytes.size();
    while (p < end) {
        // Most text is ASCII: eight bytes at a time while no high bit is set.
        if (end - p >= 8) {
            std::uint64_t word;
            // Copied rather than read through a cast pointer, since p need not be aligned for a
            // 64-bit value.
            std::memcpy(&word, p, sizeof word);
            if ((word & 0x8080808080808080ull) == 0) {
                p += 8;
                continue;
            }
        }
        if (*p < 0x80) {
            ++p;
            continue;
        }
        if (decodeUtf8(p, end) >= kMalformedBase) {
            return false;
        }
        if (nonAscii) {
            *nonAscii = true;
        }
    }
    return true;
}

QString encodingName(TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Utf8:
        return QStringLiteral("UTF-8");
    case TextEncoding::Windows1252:
        return QStringLiteral("Windows-1252 (Western European)");
    case TextEncoding::Latin1:
        return QStringLiteral("Latin-1 (ISO 8859-1)");
    case TextEncoding::Utf16:
        return QStringLiteral("UTF-16");
    }
    return QString();
}

void CsvRecord::clear(std::int64_t line) {
    line_ = line;
    text_.clear();
    ends_.clear();
    flags_.clear();
    notUtf8_ = false;
    utf8NonAscii_ = false;
    problem_.clear();
}

CsvReader::CsvReader(QIODevice& device, QString fileName, TextEncoding encoding)
    : device_(device), fileName_(std::move(fileName)), encoding_(encoding) {}

CsvReader::~CsvReader() = default;

// Every raw byte passes here, a byte-order mark included. The hash so far seeds the hash of the
// next read, so it also depends on how the reads are divided: other block sizes may give another
// hash for the same file.
qint64 CsvReader::readRaw(char* into, qint64 most) {
    const qint64 got = device_.read(into, most);
    if (got < 0) {
        throw TransferError(
            QStringLiteral("Cannot read \"%1\": %2.").arg(fileName_, device_.errorString()));
    }
    contentHash_ = qHashBits(into, size_t(got), contentHash_ ^ 0x5851F42D4C957F2Dull);
    rawRead_ += got;
    return got;
}

void CsvReader::decode(QByteArrayView raw, bool atEnd) {
    rawDecoded_ += raw.size();
    // The converter holds back an odd byte for its next call, so a cut-off unit shows only in the
    // total: 5 bytes are two units and a half.
    if (atEnd && encoding_ == TextEncoding::Utf16 && rawDecoded_ % 2 != 0) {
        throw TransferError(QStringLiteral("Cannot read \"%1\": it ends in the middle of a "
                                           "UTF-16 character.")
                                .arg(fileName_));
    }
    QString text = highSurrogate_ + decoder_->decode(raw);
    highSurrogate_.clear();
    // A pair split between two reads is encoded whole with the next one; one left at the
    // end of the file has no partner.
    if (!text.isEmpty() && text.back().isHighSurrogate() && !atEnd) {
        highSurrogate_ = text.back();
        text.chop(1);
    }
    if (text.isEmpty()) {
        return;
    }
    if (decoder_->hasError() || !pairsWhole(text)) {
        // Only UTF-16 can be broken (a lone surrogate); every byte means a character in the
        // single-byte encodings.
        throw TransferError(QStringLiteral("Cannot read \"%1\": it is not well-formed %2 text.")
                                .arg(fileName_, encodingName(encoding_)));
    }
    const QByteArray utf8 = text.toUtf8();
    // Text already handed out is dropped here, when more arrives; readText() itself only moves
    // decodedPos_.
    if (decodedPos_ > 0) {
        decoded_.remove(0, decodedPos_);
        decodedPos_ = 0;
    }
    decoded_ += utf8;
}

qint64 CsvReader::readText(char* into, qint64 most) {
    if (!decoder_) {
        return readRaw(into, most);
    }
    QByteArray raw;
    // Reads on until enough text is ready or the file ends. One raw read may yield no text at all,
    // and a result of 0 has to mean the end, because fill() takes it so.
    while (decoded_.size() - decodedPos_ < most && !rawEnd_) {
        raw.resize(kBlockBytes);
        const qint64 got = readRaw(raw.data(), kBlockBytes);
        raw.resize(got);
        // The empty last read still goes to decode(), which can tell only then that a character
        // was cut off.
        rawEnd_ = got == 0;
        decode(raw, rawEnd_);
    }
    const qint64 n = std::min<qint64>(most, decoded_.size() - decodedPos_);
    std::memcpy(into, decoded_.constData() + decodedPos_, size_t(n));
    decodedPos_ += n;
    return n;
}

// Expects buf_ to hold the first raw bytes still, since their mark tells the byte order of UTF-16.
// Afterwards buf_ is empty and positions count converted text, so the caller has to fill it again.
void CsvReader::startDecoding(TextEncoding encoding, QByteArrayView rawAhead) {
    encoding_ = encoding;
    // The file's own byte-order mark is skipped before this; a U+FEFF after it is text.
    const auto flags = QStringConverter::Flag::ConvertInitialBom;
    switch (encoding) {
    case TextEncoding::Windows1252:
        decoder_ = std::make_unique<QStringDecoder>("windows-1252", flags);
        break;
    case TextEncoding::Latin1:
        decoder_ = std::make_unique<QStringDecoder>(QStringConverter::Latin1, flags);
        break;
    case TextEncoding::Utf16:
        decoder_ = std::make_unique<QStringDecoder>(
            buf_.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
            flags);
        break;
    case TextEncoding::Utf8:
        return;
    }
    if (!decoder_->isValid()) {
        throw TransferError(QStringLiteral("Cannot read \"%1\" as %2: this system has no "
                                           "converter for it.")
                                .arg(fileName_, encodingName(encoding)));
    }
    // rawAhead points into buf_, so it is converted before buf_ is cleared.
    decode(rawAhead, false);
    consumedBefore_ = 0;
    buf_.clear();
    pos_ = 0;
}

// Replaces the whole buffer, so it may be called only when everything in it has been taken.
bool CsvReader::fill() {
    consumedBefore_ += buf_.size();
    pos_ = 0;
    buf_.resize(kBlockBytes);
    qint64 got = 0;
    try {
        got = readText(buf_.data(), kBlockBytes);
    } catch (...) {
        // The buffer was already resized for text that did not come; emptied, it leaves nothing
        // for a later call to parse.
        buf_.clear();
        throw;
    }
    buf_.resize(got);
    atEnd_ = got == 0;
    return got > 0;
}

// Appends instead of replacing, so the look for the separator can run ahead and next() still reads
// the header from its first byte.
bool CsvReader::fillMore() {
    const qsizetype had = buf_.size();
    buf_.resize(had + kBlockBytes);
    const qint64 got = readText(buf_.data() + had, kBlockBytes);
    buf_.resize(had + got);
    return got > 0;
}

void CsvReader::start() {
    started_ = true;
    // The first bytes as they are in the file: a byte-order mark decides how the rest reads.
    buf_.resize(kBlockBytes);
    qsizetype have = 0;
    // A device may hand over fewer bytes than a byte-order mark has.
    for (qint64 got = 1; have < 3 && got > 0;) {
        got = readRaw(buf_.data() + have, kBlockBytes - have);
        have += got;
    }
    buf_.resize(have);
    atEnd_ = have == 0;
    // A byte-order mark wins over the encoding asked for: a file with the UTF-8 mark is read as
    // UTF-8 even when offered as Windows-1252.
    if (buf_.startsWith("\xEF\xBB\xBF")) {
        pos_ = 3;
        encoding_ = TextEncoding::Utf8;
    } else if (buf_.startsWith("\xFF\xFE") || buf_.startsWith("\xFE\xFF")) {
        startDecoding(TextEncoding::Utf16, QByteArrayView(buf_).sliced(2));
        fill();
    } else if (encoding_ != TextEncoding::Utf8) {
        startDecoding(encoding_, buf_);
        fill();
    }
    // The separator is the one the header uses most, counted outside quotes; a header of one
    // column has none, and then the comma serves.
    int commas = 0, semicolons = 0, tabs = 0;
    bool quoted = false;
    std::size_t i = pos_;
    for (;;) {
        if (i == std::size_t(buf_.size())) {
            // Without a line end outside quotes, the look stops at the end of the file or once the
            // buffer exceeds the longest record allowed, and the counts so far decide.
            if (buf_.size() > qsizetype(kMaxRecordBytes) || !fillMore()) {
                break;
            }
        }
        const char c = buf_[qsizetype(i++)];
        if (c == '"') {
            // A doubled quote inside a quoted field flips this twice and so changes nothing.
            quoted = !quoted;
        } else if (!quoted) {
            if (isLineEnd(c)) {
                break;
            }
            commas += c == ',';
            semicolons += c == ';';
            tabs += c == '\t';
        }
    }
    // Commas win a tie with either of the others, and semicolons win one with tabs: 2 semicolons
    // and 2 commas keep the comma, 2 semicolons and 2 tabs without commas give the semicolon.
    if (semicolons > commas && semicolons >= tabs) {
        separator_ = ';';
    } else if (tabs > commas && tabs > semicolons) {
        separator_ = '\t';
    }
}

void CsvReader::tooLong(std::int64_t line) const {
    throw TransferError(QStringLiteral("Cannot read \"%1\": the record that starts on line %2 is "
                                       "longer than %3 MB (is a quote left open?).")
                            .arg(fileName_)
                            .arg(line)
                            .arg(kMaxRecordBytes >> 20));
}

void CsvReader::finishRecord(CsvRecord& record) {
    if (decoder_) {
        return; // made UTF-8 by the converter
    }
    // Checked by whole field, not by block, because a character may be split between two blocks. A
    // bad field keeps its bytes, and a record may carry both marks if another field holds valid
    // text beyond ASCII.
    for (int f = 0; f < record.fieldCount(); ++f) {
        if (!isValidUtf8(record.field(f), &record.utf8NonAscii_)) {
            record.flags_[size_t(f)] |= CsvRecord::kNotUtf8;
            record.notUtf8_ = true;
        }
    }
}

// Returns false when no byte is left for a record. A blank line is a record of one empty field,
// and a line end at the end of the file starts no further record.
bool CsvReader::next(CsvRecord& record) {
    if (!started_) {
        start();
    }
    // Taken before any byte is read, so the record keeps its starting line however many lines its
    // quoted fields span.
    record.clear(line_);
    enum class State { FieldStart, Unquoted, Quoted, QuoteInQuoted };
    State state = State::FieldStart;
    bool any = false;         // a byte of this record has been taken
    bool fieldQuoted = false; // the field being read began with a quote
    bool lastWasCr = false;   // inside quotes: a CRLF counts as one line
    auto endField = [&] {
        // Fields lie end to end in text_ with only their ends noted: a,bc is stored as "abc" with
        // the ends 1 and 3.
        record.ends_.push_back(std::uint32_t(record.text_.size()));
        record.flags_.push_back(fieldQuoted ? CsvRecord::kQuoted : 0);
        fieldQuoted = false;
    };
    auto endLine = [&](char c) {
        ++line_;
        skipLineFeed_ = c == '\r';
    };
    const char sep = separator_;
    for (;;) {
        if (pos_ == std::size_t(buf_.size()) && (atEnd_ || !fill())) {
            break;
        }
        // Fetched anew on each turn, since fill() may have moved the buffer.
        const char* const data = buf_.constData();
        const char* p = data + pos_;
        const char* const end = data + buf_.size();
        // The line feed of a CRLF may come in the next block or the next call, so the flag
        // outlives both. It is skipped before any is set; otherwise a file ending in CRLF would
        // give one more record.
        if (skipLineFeed_) {
            skipLineFeed_ = false;
            if (*p == '\n') {
                ++pos_;
                continue;
            }
        }
        any = true;
        switch (state) {
        case State::FieldStart:
            if (*p == '"') {
                fieldQuoted = true;
                state = State::Quoted;
                ++pos_;
            } else if (*p == sep) {
                endField();
                ++pos_;
            } else if (isLineEnd(*p)) {
                endField();
                ++pos_;
                endLine(*p);
                finishRecord(record);
                return true;
            } else {
                // The byte is not taken here; the next turn reads it as the first of the run.
                state = State::Unquoted;
            }
            break;
        case State::Unquoted: {
            const char* q = p;
            // Quotes do not stop the run: in a field that did not begin with one, as in 7" single,
            // they are plain text.
            while (q < end && *q != sep && !isLineEnd(*q)) {
                ++q;
            }
            record.text_.append(p, std::size_t(q - p));
            pos_ = std::size_t(q - data);
            // The block ended inside the field, which stays open; the next turn appends the rest.
            if (q == end) {
                break;
            }
            endField();
            ++pos_;
            if (*q == sep) {
                state = State::FieldStart;
                break;
            }
            endLine(*q);
            finishRecord(record);
            return true;
        }
        case State::Quoted: {
            const char* q = p;
            for (; q < end && *q != '"'; ++q) {
                // A carriage return counts a line at once, and a line feed right after it adds
                // none: CRLF gives 1, two line feeds give 2. lastWasCr outlives the block, so a
                // CRLF split between blocks also counts once.
                if (*q == '\n') {
                    line_ += lastWasCr ? 0 : 1;
                    lastWasCr = false;
                } else {
                    lastWasCr = *q == '\r';
                    line_ += lastWasCr ? 1 : 0;
                }
            }
            record.text_.append(p, std::size_t(q - p));
            pos_ = std::size_t(q - data);
            if (q < end) {
                ++pos_;
                lastWasCr = false;
                state = State::QuoteInQuoted;
            }
            break;
        }
        // Only the byte after a quote tells whether it closed the field. Waiting for it in a state
        // of its own works across blocks too; "7"" single" gives 7" single.
        case State::QuoteInQuoted:
            if (*p == '"') {
                record.text_.push_back('"');
                ++pos_;
                state = State::Quoted;
            } else if (*p == sep) {
                endField();
                ++pos_;
                state = State::FieldStart;
            } else if (isLineEnd(*p)) {
                endField();
                ++pos_;
                endLine(*p);
                finishRecord(record);
                return true;
            } else {
                // Kept as text of the field, so the record's columns still line up for the
                // message; the record itself is refused.
                if (record.problem_.isEmpty()) {
                    record.problem_ = QStringLiteral("text follows the closing quote of field %1")
                                          .arg(record.fieldCount() + 1);
                }
                state = State::Unquoted;
            }
            break;
        }
        // Checked after each step, so the text can pass the limit by no more than a block. The
        // message names the record's first line, as line_ may be far beyond it after an open
        // quote.
        if (record.text_.size() > kMaxRecordBytes) {
            tooLong(record.line_);
        }
    }
    if (!any) {
        return false;
    }
    if (state == State::Quoted && record.problem_.isEmpty()) {
        record.problem_ = QStringLiteral("a quoted field is not closed before the end of the file");
    }
    // The last record needs no line end: "a," at the end of the file gives two fields, the second
    // empty.
    endField();
    finishRecord(record);
    return true;
}

} // namespace cw
