#pragma once

#include "transfer/transfer_error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QIODevice;

namespace cw {

// How a file's text is read. UTF-8 unless the user chooses another; a byte-order mark decides
// over the choice.
enum class TextEncoding {
    Utf8,
    Windows1252, // what spreadsheets on Windows save in Western Europe and the Americas
    Latin1,
    Utf16, // only from a byte-order mark
};

// "Windows-1252 (Western European)", as the summaries name an encoding.
QString encodingName(TextEncoding encoding);

// One record of a CSV file, as the reader left it: the fields' text with the quoting taken
// away, in UTF-8. Reused from record to record, so reading allocates only when a record is
// longer than any before it.
class CsvRecord {
public:
    // The physical line, counted from 1 as an editor counts them, on which the record starts.
    std::int64_t line() const { return line_; }
    int fieldCount() const { return int(ends_.size()); }
    QByteArrayView field(int index) const {
        const std::uint32_t begin = index == 0 ? 0 : ends_[size_t(index) - 1];
        return QByteArrayView(text_.data() + begin, qsizetype(ends_[size_t(index)] - begin));
    }
    // Whether the field was written in quotes ("" is an empty text, nothing at all is none).
    bool wasQuoted(int index) const { return (flags_[size_t(index)] & kQuoted) != 0; }
    // Whether the field's bytes are well-formed UTF-8 (always so when the file is decoded).
    bool isUtf8(int index) const { return (flags_[size_t(index)] & kNotUtf8) == 0; }
    // Whether some field is not UTF-8.
    bool hasTextNotUtf8() const { return notUtf8_; }
    // Whether some field is UTF-8 beyond ASCII (in a file read as UTF-8).
    bool hasUtf8BeyondAscii() const { return utf8NonAscii_; }
    // A line with nothing on it.
    bool isBlank() const { return ends_.size() == 1 && ends_[0] == 0 && !wasQuoted(0); }
    // Why the record cannot be read (a stray quote, a quote left open); empty when fine.
    const QString& problem() const { return problem_; }

private:
    friend class CsvReader;
    void clear(std::int64_t line);

    std::int64_t line_ = 0;
    std::string text_;
    std::vector<std::uint32_t> ends_;
    static constexpr unsigned char kQuoted = 1;
    static constexpr unsigned char kNotUtf8 = 2;
    std::vector<unsigned char> flags_;
    bool notUtf8_ = false;
    bool utf8NonAscii_ = false;
    QString problem_;
};

// Reads RFC 4180 CSV from a device a block at a time, so a file of any size is read in a
// little memory. The separator (comma, semicolon or tab) is the one the first line uses most;
// a UTF-8 byte-order mark is skipped, and one of UTF-16 has the file read as UTF-16; records
// end at CRLF, LF or a lone CR, and any of them inside quotes is kept in the field exactly. A
// file in another encoding is turned into UTF-8 by Qt's converter as it is read, so the
// records are UTF-8 whatever the file holds. A record that breaks the rules is handed back
// with its problem, and reading goes on with the next one.
class CsvReader {
public:
    // Refuses a file it cannot read at all (broken UTF-16, a record longer than
    // kMaxRecordBytes) by throwing TransferError with a message that names fileName.
    CsvReader(QIODevice& device, QString fileName, TextEncoding encoding = TextEncoding::Utf8);
    ~CsvReader();

    // The next record; false at the end of the file. Throws TransferError when the device
    // fails or a record is too long to be real.
    bool next(CsvRecord& record);

    char separator() const { return separator_; }
    // How the file is read: the encoding asked for, or UTF-16 after its byte-order mark.
    TextEncoding encoding() const { return encoding_; }
    // Bytes of the file taken so far, for progress.
    std::int64_t bytesRead() const {
        return decoder_ ? rawRead_ : consumedBefore_ + std::int64_t(pos_);
    }
    // A hash of every byte read so far: the same file gives the same value.
    std::uint64_t contentHash() const { return contentHash_; }

    static constexpr std::size_t kMaxRecordBytes = 1 << 20;

private:
    bool fill();                                 // the next block into buf_; false at the end
    bool fillMore();                             // appends the next block to buf_; false at the end
    qint64 readRaw(char* into, qint64 most);     // the file's own bytes, hashed
    qint64 readText(char* into, qint64 most);    // as UTF-8: raw, or through the decoder
    void decode(QByteArrayView raw, bool atEnd); // raw bytes through the decoder into decoded_
    void startDecoding(TextEncoding encoding, QByteArrayView rawAhead);
    void start(); // byte-order mark and separator, before the first record
    void finishRecord(CsvRecord& record);
    [[noreturn]] void tooLong(std::int64_t line) const;

    QIODevice& device_;
    QString fileName_;
    QByteArray buf_;
    std::size_t pos_ = 0;
    std::int64_t consumedBefore_ = 0;
    std::int64_t line_ = 1;
    char separator_ = ',';
    bool started_ = false;
    bool skipLineFeed_ = false; // a CR ended the last line: a LF right after it belongs to it
    bool atEnd_ = false;
    std::uint64_t contentHash_ = 0;
    TextEncoding encoding_;
    std::unique_ptr<QStringDecoder> decoder_; // none while the file is read as UTF-8
    QByteArray decoded_;                      // text decoded ahead of buf_
    qsizetype decodedPos_ = 0;                // taken from decoded_
    QString highSurrogate_;                   // the first half of a pair, until the next read
    std::int64_t rawRead_ = 0;                // bytes of the file read
    std::int64_t rawDecoded_ = 0;
    bool rawEnd_ = false;
};

// Whether bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
// nonAscii, when given, is set when they hold a character past ASCII.
bool isValidUtf8(QByteArrayView bytes, bool* nonAscii = nullptr);

} // namespace cw
