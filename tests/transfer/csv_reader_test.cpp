// The CSV reader on its own: separators, byte-order marks, line ends, quoting, line numbers and
// the records it refuses.
#include "transfer/csv_reader.h"
#include "transfer/transfer_error.h"

#include <QBuffer>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace cw {
namespace {

// Runs CsvReader over bytes held in memory and compares what comes out with fixed expectations.
// Most tests go through readAll, which drains the reader and gathers records, starting lines,
// problems and the first field that is not UTF-8 into one value, checking along the way that the
// reader counted its raw input in full. Tests that need the state of a record, the encoding found
// or a thrown TransferError drive the reader by hand. One device hands over a single byte per
// read, so marks, line ends and surrogate pairs arrive split.
struct Read {
    char separator = 0;
    std::vector<std::vector<std::string>> records;
    std::vector<std::int64_t> lines;
    std::vector<std::string> problems;
    std::vector<int> notUtf8; // the first field that is not UTF-8, -1 for none
};

// The size is that of the raw input, byte-order mark included and before any decoding, since
// bytesRead is held against it once the last record is out. A TransferError from the reader passes
// straight through to the test.
Read readAll(QIODevice& device, qint64 size, TextEncoding encoding = TextEncoding::Utf8) {
    CsvReader reader(device, QStringLiteral("test.csv"), encoding);
    Read out;
    CsvRecord record;
    while (reader.next(record)) {
        std::vector<std::string> fields;
        for (int f = 0; f < record.fieldCount(); ++f) {
            // Copied out with an explicit length, because the same record object is filled again
            // by the next call and a field need not end at a NUL.
            fields.emplace_back(record.field(f).data(), size_t(record.field(f).size()));
        }
        out.records.push_back(fields);
        out.lines.push_back(record.line());
        out.problems.push_back(record.problem().toStdString());
        int bad = -1;
        // Walking backwards leaves the lowest bad index in place: with fields 1 and 3 bad, bad
        // becomes 3 and then 1. It stays -1 when every field is UTF-8.
        for (int f = record.fieldCount() - 1; f >= 0; --f) {
            bad = record.isUtf8(f) ? bad : f;
        }
        // The record-wide flag and the per-field answers must agree for each record that any test
        // reads this way.
        EXPECT_EQ(record.hasTextNotUtf8(), bad >= 0);
        out.notUtf8.push_back(bad);
    }
    out.separator = reader.separator();
    EXPECT_EQ(reader.bytesRead(), size);
    return out;
}

Read readAll(const QByteArray& bytes, TextEncoding encoding = TextEncoding::Utf8) {
    // QBuffer works on a QByteArray it does not own and wants a mutable one, so the copy is
    // declared first and outlives it.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return readAll(buffer, bytes.size(), encoding);
}

using Fields = std::vector<std::vector<std::string>>;

struct Case {
    const char* name;
    QByteArray bytes;
    char separator;
    Fields records;
    // The line each record starts on, counted from 1, not the one it ends on.
    std::vector<std::int64_t> lines;
};

class CsvReaderCases : public ::testing::TestWithParam<Case> {};

TEST_P(CsvReaderCases, ReadsFieldsSeparatorAndLines) {
    const Case& c = GetParam();
    const Read r = readAll(c.bytes);
    EXPECT_EQ(r.separator, c.separator);
    EXPECT_EQ(r.records, c.records);
    EXPECT_EQ(r.lines, c.lines);
    for (const std::string& p : r.problems) {
        EXPECT_EQ(p, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CsvReaderCases,
    ::testing::Values(
        Case{"comma_lf", "Artist,Title\nA,B\n", ',', {{"Artist", "Title"}, {"A", "B"}}, {1, 2}},
        Case{"comma_crlf",
             "Artist,Title\r\nA,B\r\n",
             ',',
             {{"Artist", "Title"}, {"A", "B"}},
             {1, 2}},
        Case{"lone_cr", "Artist,Title\rA,B\r", ',', {{"Artist", "Title"}, {"A", "B"}}, {1, 2}},
        Case{"no_final_line_end",
             "Artist,Title\r\nA,B",
             ',',
             {{"Artist", "Title"}, {"A", "B"}},
             {1, 2}},
        Case{"semicolon",
             "Artist;Title;Notes\nA;B;x, y\n",
             ';',
             {{"Artist", "Title", "Notes"}, {"A", "B", "x, y"}},
             {1, 2}},
        Case{"tab",
             "Artist\tTitle\nA;1\tB,2\n",
             '\t',
             {{"Artist", "Title"}, {"A;1", "B,2"}},
             {1, 2}},
        Case{"one_column", "Artist\nA\n", ',', {{"Artist"}, {"A"}}, {1, 2}},
        Case{"separator_in_quoted_header",
             "\"A;B\",C\n1,2\n",
             ',',
             {{"A;B", "C"}, {"1", "2"}},
             {1, 2}},
        Case{"bom",
             "\xEF\xBB\xBF"
             "Artist,Title\nA,B\n",
             ',',
             {{"Artist", "Title"}, {"A", "B"}},
             {1, 2}},
        Case{"bom_semicolon",
             "\xEF\xBB\xBF"
             "Artist;Title\r\nA;B\r\n",
             ';',
             {{"Artist", "Title"}, {"A", "B"}},
             {1, 2}},
        Case{
            "quoted_comma_and_quotes", "N\n\"a, \"\"b\"\"\"\n", ',', {{"N"}, {"a, \"b\""}}, {1, 2}},
        // Line breaks inside quotes are kept exactly and count as lines.
        Case{"quoted_line_breaks",
             "N,M\n\"1\r\n2\n3\r4\",x\nnext,y\n",
             ',',
             {{"N", "M"}, {"1\r\n2\n3\r4", "x"}, {"next", "y"}},
             {1, 2, 6}},
        Case{"quoted_crlf_in_crlf_file",
             "N\r\n\"a\r\nb\"\r\nc\r\n",
             ',',
             {{"N"}, {"a\r\nb"}, {"c"}},
             {1, 2, 4}},
        Case{"empty_and_quoted_empty",
             "A,B,C\n,\"\",\n",
             ',',
             {{"A", "B", "C"}, {"", "", ""}},
             {1, 2}},
        Case{"blank_line", "A\n\nB\n", ',', {{"A"}, {""}, {"B"}}, {1, 2, 3}},
        Case{"quote_inside_unquoted", "F\n12\" LP\n", ',', {{"F"}, {"12\" LP"}}, {1, 2}},
        Case{"spaces_kept", "A,B\n a , b \n", ',', {{"A", "B"}, {" a ", " b "}}, {1, 2}},
        Case{"utf8",
             "A\nBjörk 坂本龍一 فيروز 🎸 \xC2\xA0\xE2\x80\xA8\n",
             ',',
             {{"A"}, {"Björk 坂本龍一 فيروز 🎸 \xC2\xA0\xE2\x80\xA8"}},
             {1, 2}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Both fields of the second record read as empty text; only wasQuoted tells the written "" from
// the missing value, and the record does not count as blank.
TEST(CsvReaderTest, QuotedEmptyIsToldFromNothing) {
    QByteArray bytes = "A,B\n\"\",\n";
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    CsvReader reader(buffer, QStringLiteral("t.csv"));
    CsvRecord record;
    ASSERT_TRUE(reader.next(record));
    ASSERT_TRUE(reader.next(record));
    EXPECT_TRUE(record.wasQuoted(0));
    EXPECT_FALSE(record.wasQuoted(1));
    EXPECT_FALSE(record.isBlank());
}

TEST(CsvReaderTest, BrokenRecordsAreToldAndReadingGoesOn) {
    const Read r = readAll("A,B\n\"x\"y,2\nok,3\n\xC3,4\nfine,\xE2\x82\n\"open,5\nmore\n");
    // An assertion that stops the test, since the lines below index up to record 5.
    ASSERT_EQ(r.records.size(), 6u);
    EXPECT_EQ(r.problems[1], "text follows the closing quote of field 1");
    EXPECT_EQ(r.lines[1], 2);
    EXPECT_EQ(r.problems[2], "");
    EXPECT_EQ(r.records[2], (std::vector<std::string>{"ok", "3"}));
    // Bytes that are not UTF-8 are the row check's to name, by the field they would go to.
    EXPECT_EQ(r.problems[3], "");
    EXPECT_EQ(r.notUtf8, (std::vector<int>{-1, -1, -1, 0, 1, -1}));
    EXPECT_EQ(r.lines[5], 6);
    EXPECT_EQ(r.problems[5], "a quoted field is not closed before the end of the file");
}

TEST(CsvReaderTest, OverlongAndSurrogateUtf8IsRefused) {
    EXPECT_FALSE(isValidUtf8("\xC0\xAF"));         // overlong '/'
    // The three bytes would decode to U+D800, the first of the surrogates.
    EXPECT_FALSE(isValidUtf8("\xED\xA0\x80"));     // a surrogate
    // This would decode to 0x110000, one more than the highest code point.
    EXPECT_FALSE(isValidUtf8("\xF4\x90\x80\x80")); // past U+10FFFF
    EXPECT_TRUE(isValidUtf8("plain ascii text, longer than eight bytes"));
    EXPECT_TRUE(isValidUtf8("\xF0\x9F\x8E\xB8 and more ascii after it"));
}

TEST(CsvReaderTest, RecordsAcrossReadBlocksComeWhole) {
    // Fields and a CRLF split at every place a block of the reader can end.
    QByteArray bytes = "Notes,N\r\n";
    std::vector<std::string> expected;
    for (int i = 0; i < 8000; ++i) {
        // The length runs from 0 to 250 x's and starts over, so record ends drift against any
        // fixed block size. The CRLF and the quote put the delicate bytes inside the field.
        std::string notes = std::string(size_t(i % 251), 'x') + "\r\n\"" + std::to_string(i);
        expected.push_back(notes);
        // Quotes are doubled only in the file's bytes; expected keeps the single one. For i = 2
        // the file holds "xx, a CRLF, then ""2",2.
        QByteArray quoted = QByteArray::fromStdString(notes).replace("\"", "\"\"");
        bytes += "\"" + quoted + "\"," + QByteArray::number(i) + "\r\n";
    }
    // Guards the test itself: with less than 786432 bytes it would no longer span several blocks.
    ASSERT_GT(bytes.size(), 3 * 256 * 1024);
    const Read r = readAll(bytes);
    ASSERT_EQ(r.records.size(), 8001u);
    std::int64_t line = 2;
    for (int i = 0; i < 8000; ++i) {
        EXPECT_EQ(r.records[size_t(i) + 1][0], expected[size_t(i)]) << i;
        EXPECT_EQ(r.lines[size_t(i) + 1], line) << i;
        line += 2;
    }
}

TEST(CsvReaderTest, BrokenUtf16AndEndlessRecordsAreRefusedWhole) {
    // The lengths are given because the text holds NULs, at which a plain literal would be cut.
    // The last case is no encoding error: its quote stays open over 2 MiB, and it must throw,
    // where the short unclosed field above is only reported as a problem.
    for (const QByteArray& bytes : {QByteArray("\xFF\xFE"
                                               "A\0r\0\n",
                                               7), // ends half way through a character
                                    QByteArray("\xFF\xFE"
                                               "A\0\x00\xD8\n\0",
                                               8), // a lone surrogate
                                    QByteArray("\xFF\xFE"
                                               "A\0\x00\xD8",
                                               6), // half a pair at the end
                                    QByteArray("N\n\"") + QByteArray(2 << 20, 'x')}) {
        QByteArray copy = bytes;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        CsvReader reader(buffer, QStringLiteral("bad.csv"));
        CsvRecord record;
        try {
            // Good records may come out before the bad spot, so the reader is called until it
            // throws; reaching the end normally is the failure.
            while (reader.next(record)) {
            }
            ADD_FAILURE() << "not refused";
        } catch (const TransferError& e) {
            EXPECT_TRUE(e.message().contains("\"bad.csv\"")) << e.message().toStdString();
        }
    }
}

// Hands its bytes over one at a time, as a pipe or a slow disk may.
class TrickleDevice : public QIODevice {
public:
    explicit TrickleDevice(QByteArray bytes) : bytes_(std::move(bytes)) {
        // Unbuffered keeps QIODevice's own read buffer from coming between the single bytes and
        // the reader.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }

protected:
    // Gives one byte however many are asked for, and 0 once at_ has reached the end.
    qint64 readData(char* data, qint64 maxSize) override {
        if (maxSize <= 0 || at_ >= bytes_.size()) {
            return 0;
        }
        *data = bytes_[at_++];
        return 1;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray bytes_;
    qsizetype at_ = 0;
};

TEST(CsvReaderTest, AByteOrderMarkHandedOverInPiecesIsStillSkipped) {
    TrickleDevice device("\xEF\xBB\xBF"
                         "Artist;Title\r\nA;\"B\r\nC\"\r\n");
    CsvReader reader(device, QStringLiteral("t.csv"));
    CsvRecord record;
    // The mark takes three reads to arrive. Judged on the first piece alone, it would end up in
    // front of "Artist" in field 0.
    ASSERT_TRUE(reader.next(record));
    EXPECT_EQ(reader.separator(), ';');
    EXPECT_EQ(record.field(0), "Artist");
    ASSERT_TRUE(reader.next(record));
    EXPECT_EQ(record.field(1), "B\r\nC");
    EXPECT_FALSE(reader.next(record));
}

// Other encodings come out as UTF-8, every character kept (a U+FEFF after the mark too); a
// byte-order mark decides over the encoding asked for.
TEST(CsvReaderTest, OtherEncodingsAreReadAsUtf8) {
    struct Case {
        const char* name;
        QByteArray bytes;
        TextEncoding asked;
        TextEncoding read;
        std::vector<std::string> values; // the second record's fields
    };
    // In the utf-16le case the second FF FE is text, so it comes out as EF BB BF, and the units
    // D83C DFB8 join into U+1F3B8, four bytes in UTF-8. In windows-1252 the byte 80 is the euro
    // sign, E2 82 AC.
    const Case cases[] = {
        {"windows-1252",
         "A,B\r\nBj\xF6rk,\x80\x93\x9C\r\n",
         TextEncoding::Windows1252,
         TextEncoding::Windows1252,
         {"Bj\xC3\xB6rk", "\xE2\x82\xAC\xE2\x80\x9C\xC5\x93"}},
        {"latin-1",
         "A,B\nBj\xF6rk,\xA0\n",
         TextEncoding::Latin1,
         TextEncoding::Latin1,
         {"Bj\xC3\xB6rk", "\xC2\xA0"}},
        {"utf-16le",
         QByteArray("\xFF\xFE"
                    "A\0,\0B\0\n\0\xFF\xFE\xF6\0,\0<\xD8\xB8\xDF",
                    20),
         TextEncoding::Utf8,
         TextEncoding::Utf16,
         {"\xEF\xBB\xBF\xC3\xB6", "\xF0\x9F\x8E\xB8"}},
        {"utf-16be",
         QByteArray("\xFE\xFF\0A\0,\0B\0\n\0x\0,\0y", 16),
         TextEncoding::Windows1252,
         TextEncoding::Utf16,
         {"x", "y"}},
        {"utf-8 mark",
         "\xEF\xBB\xBF"
         "A,B\n\xC3\xB6,\xEF\xBB\xBFz\n",
         TextEncoding::Windows1252,
         TextEncoding::Utf8,
         {"\xC3\xB6", "\xEF\xBB\xBFz"}},
    };
    for (const Case& c : cases) {
        QByteArray copy = c.bytes;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        CsvReader reader(buffer, QStringLiteral("t.csv"), c.asked);
        CsvRecord record;
        ASSERT_TRUE(reader.next(record)) << c.name;
        EXPECT_EQ(record.field(0), "A") << c.name;
        ASSERT_TRUE(reader.next(record)) << c.name;
        // The encoding in use is compared, not the one asked for; the two differ in the cases
        // where a mark overrules the caller.
        EXPECT_EQ(reader.encoding(), c.read) << c.name;
        ASSERT_EQ(record.fieldCount(), 2) << c.name;
        for (int f = 0; f < 2; ++f) {
            EXPECT_EQ(record.field(f), QByteArrayView(c.values[size_t(f)])) << c.name << f;
            EXPECT_TRUE(record.isUtf8(f)) << c.name;
        }
        EXPECT_FALSE(reader.next(record)) << c.name;
    }
}

// A decoded file across many blocks, and handed over a byte at a time: records and line
// numbers as in UTF-8.
TEST(CsvReaderTest, DecodedFilesReadAcrossBlocksAndPieces) {
    QByteArray latin = "Artist,Notes\r\n";
    QByteArray utf8 = latin;
    // Builds the same text twice. Each UTF-8 record is two bytes longer, so the two files meet
    // block ends at different places and must still give equal records and lines.
    for (int i = 0; i < 30000; ++i) {
        latin += "Bj\xF6rk " + QByteArray::number(i) + ",\"a\xE9\r\nb\"\r\n";
        utf8 += "Bj\xC3\xB6rk " + QByteArray::number(i) + ",\"a\xC3\xA9\r\nb\"\r\n";
    }
    ASSERT_GT(latin.size(), 2 * 256 * 1024);
    const Read expected = readAll(utf8);
    const Read decoded = readAll(latin, TextEncoding::Windows1252);
    EXPECT_EQ(decoded.records, expected.records);
    EXPECT_EQ(decoded.lines, expected.lines);

    QByteArray utf16 = "\xFF\xFE";
    // Iterating a QString gives UTF-16 units, so the character past U+FFFF yields two, each
    // written low byte first to match the FF FE mark.
    for (const QChar c : QString::fromUtf8("A;B\r\n\xC3\xB6\xF0\x9F\x8E\xB8;\"x\ny\"\r\n")) {
        utf16 += char(c.unicode() & 0xFF);
        utf16 += char(c.unicode() >> 8);
    }
    TrickleDevice trickle(utf16);
    const Read pieces = readAll(trickle, utf16.size());
    EXPECT_EQ(pieces.separator, ';');
    EXPECT_EQ(pieces.records, (Fields{{"A", "B"}, {"\xC3\xB6\xF0\x9F\x8E\xB8", "x\ny"}}));
    EXPECT_EQ(pieces.lines, (std::vector<std::int64_t>{1, 2}));

    // Half a pair met on its own in a read is refused as in one read.
    TrickleDevice lone(QByteArray("\xFE\xFF\0A\xDF\xFF\0B", 8));
    CsvReader reader(lone, QStringLiteral("t.csv"));
    CsvRecord record;
    // The whole loop is the statement under test, as the throw may come on any call. DFFF is a low
    // surrogate with no high one before it.
    EXPECT_THROW(while (reader.next(record)){}, TransferError);
}

TEST(CsvReaderTest, EmptyFileHasNoRecord) {
    EXPECT_TRUE(readAll("").records.empty());
    // A file of nothing but the mark has no record either, yet its three bytes still count as
    // read.
    EXPECT_TRUE(readAll("\xEF\xBB\xBF").records.empty());
}

} // namespace
} // namespace cw
