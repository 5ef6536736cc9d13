/*
 * Turns the bytes of a device into CSV records, checking that their text is UTF-8. The first call
 * of next() runs start(), which settles the byte-order mark and the separator; after that next()
 * walks the buffer with a small state machine and calls fill() when the buffer is used up. The
 * state lives outside the loop over blocks, so a field, a quote pair or a CRLF may be split
 * between two blocks. Faults within a record are noted in its problem, while a failing device,
 * UTF-16 or an overlong record throws.
 */
#include "csv_reader.h"

#include "store/utf8_fold.h"

#include <QHashFunctions>
#include <QIODevice>
#include <cstring>

namespace cw {
namespace {

constexpr qint64 kBlockBytes = 256 * 1024;

bool isLineEnd(char c) {
    return c == '\n' || c == '\r';
}

} // namespace

// Eight bytes with no high bit are passed at once; otherwise one character is taken and the
// eight-byte test is tried again from there. The memcpy is needed because p may stand at any
// alignment.
bool isValidUtf8(QByteArrayView bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* const end = p + bytes.size();
    while (p < end) {
        // Most text is ASCII: eight bytes at a time while no high bit is set.
        if (end - p >= 8) {
            std::uint64_t word;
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
    }
    return true;
}

// Clearing the string and vectors keeps their capacity for the next record.
void CsvRecord::clear(std::int64_t line) {
    line_ = line;
    text_.clear();
    ends_.clear();
    quoted_.clear();
    problem_.clear();
}

CsvReader::CsvReader(QIODevice& device, QString fileName)
    : device_(device), fileName_(std::move(fileName)) {}

// Replaces the buffer, so it may be called only when every byte in it has been used. The old size
// goes into consumedBefore_ first, which keeps bytesRead() right once pos_ is back at 0.
bool CsvReader::fill() {
    consumedBefore_ += buf_.size();
    pos_ = 0;
    buf_.resize(kBlockBytes);
    const qint64 got = device_.read(buf_.data(), kBlockBytes);
    if (got < 0) {
        buf_.clear();
        throw TransferError(
            QStringLiteral("Cannot read \"%1\": %2.").arg(fileName_, device_.errorString()));
    }
    buf_.resize(got);
    // The hash so far seeds the hash of the next block, so the order of the blocks counts too.
    contentHash_ = qHashBits(buf_.constData(), size_t(got), contentHash_ ^ 0x5851F42D4C957F2Dull);
    atEnd_ = got == 0;
    return got > 0;
}

// Keeps the bytes already held, unlike fill(). The resize may move the buffer, so callers must
// hold indexes into it and not pointers.
bool CsvReader::fillMore() {
    const qsizetype had = buf_.size();
    buf_.resize(had + kBlockBytes);
    const qint64 got = device_.read(buf_.data() + had, kBlockBytes);
    if (got < 0) {
        throw TransferError(
            QStringLiteral("Cannot read \"%1\": %2.").arg(fileName_, device_.errorString()));
    }
    buf_.resize(had + got);
    contentHash_ =
        qHashBits(buf_.constData() + had, size_t(got), contentHash_ ^ 0x5851F42D4C957F2Dull);
    return got > 0;
}

void CsvReader::start() {
    started_ = true;
    fill();
    // A device may hand over fewer bytes than a byte-order mark has.
    while (buf_.size() < 3 && fillMore()) {
    }
    if (buf_.startsWith("\xEF\xBB\xBF")) {
        pos_ = 3;
    } else if (buf_.startsWith("\xFF\xFE") || buf_.startsWith("\xFE\xFF")) {
        throw TransferError(QStringLiteral("The file \"%1\" is in UTF-16; save it as UTF-8 "
                                           "text and import it again.")
                                .arg(fileName_));
    }
    // The separator is the one the header uses most, counted outside quotes; a header of one
    // column has none, and then the comma serves.
    int commas = 0, semicolons = 0, tabs = 0;
    bool quoted = false;
    // Looks ahead with its own index and leaves pos_ alone, so next() reads the header again from
    // its first byte.
    std::size_t i = pos_;
    for (;;) {
        if (i == std::size_t(buf_.size())) {
            // Without this limit a file with no line end would be loaded whole; the separator is
            // then chosen from what was counted so far.
            if (buf_.size() > qsizetype(kMaxRecordBytes) || !fillMore()) {
                break;
            }
        }
        const char c = buf_[qsizetype(i++)];
        if (c == '"') {
            // A doubled quote flips this twice and so changes nothing.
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
    // The comma wins any tie, and the semicolon wins over the tab: "a;b,c" has one of each and
    // gives the comma.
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

// An earlier problem is kept, since it is the first cause. Otherwise the first field that is not
// UTF-8 is named, counted from 1.
void CsvReader::finishRecord(CsvRecord& record) {
    if (!record.problem_.isEmpty()) {
        return;
    }
    for (int f = 0; f < record.fieldCount(); ++f) {
        if (!isValidUtf8(record.field(f))) {
            record.problem_ = QStringLiteral("field %1 is not UTF-8 text (is the file saved in "
                                             "another encoding?)")
                                  .arg(f + 1);
            return;
        }
    }
}

bool CsvReader::next(CsvRecord& record) {
    if (!started_) {
        start();
    }
    record.clear(line_);
    enum class State { FieldStart, Unquoted, Quoted, QuoteInQuoted };
    State state = State::FieldStart;
    bool any = false;         // a byte of this record has been taken
    bool fieldQuoted = false; // the field being read began with a quote
    bool lastWasCr = false;   // inside quotes: a CRLF counts as one line
    // Only the end offset is stored, as the next field begins there: "ab,c" gives the text "abc"
    // with ends 2 and 3.
    auto endField = [&] {
        record.ends_.push_back(std::uint32_t(record.text_.size()));
        record.quoted_.push_back(fieldQuoted ? 1 : 0);
        fieldQuoted = false;
    };
    auto endLine = [&](char c) {
        ++line_;
        skipLineFeed_ = c == '\r';
    };
    // Must come after start(), which may change the separator.
    const char sep = separator_;
    for (;;) {
        if (pos_ == std::size_t(buf_.size()) && (atEnd_ || !fill())) {
            break;
        }
        const char* const data = buf_.constData();
        const char* p = data + pos_;
        const char* const end = data + buf_.size();
        // The CR has already ended its record, perhaps in the previous block. Skipping the LF
        // before any is set keeps a file that ends in CRLF from yielding an extra blank record.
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
                // The byte is not taken here; the Unquoted state sees it again and copies it with
                // the rest of its run.
                state = State::Unquoted;
            }
            break;
        case State::Unquoted: {
            const char* q = p;
            while (q < end && *q != sep && !isLineEnd(*q)) {
                ++q;
            }
            record.text_.append(p, std::size_t(q - p));
            pos_ = std::size_t(q - data);
            // The block ended inside the field, so the field stays open and goes on in the next
            // block.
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
                if (*q == '\n') {
                    // The CR of a CRLF has already been counted. "\r\n" adds one line, "\n\n" two.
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
                // A quote parts the CR from a later LF, which then counts as a line of its own.
                lastWasCr = false;
                state = State::QuoteInQuoted;
            }
            break;
        }
        case State::QuoteInQuoted:
            // Only the byte after a quote tells whether it closed the field or was half of a
            // doubled one: "a""b" in quotes gives a"b.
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
        // Measures the unquoted text taken so far, so a quote left open stops here instead of
        // pulling the rest of a large file into memory.
        if (record.text_.size() > kMaxRecordBytes) {
            tooLong(record.line_);
        }
    }
    // No byte was taken, so this is the end of the file and not a blank record.
    if (!any) {
        return false;
    }
    if (state == State::Quoted && record.problem_.isEmpty()) {
        record.problem_ = QStringLiteral("a quoted field is not closed before the end of the file");
    }
    // The last record may lack a line end, so its open field is closed here. After "a," this adds
    // the empty second field.
    endField();
    finishRecord(record);
    return true;
}

} // namespace cw
