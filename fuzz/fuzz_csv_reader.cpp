// libFuzzer target for the CSV reader, and the header mapping and row checks behind it.
//
// Input: byte 0 sets how many bytes at most each read of the device hands over (so records
// break across reads at every place, bits 0-3), whether the file is read as Windows-1252
// (bit 4), and whether a header of our own layout (bit 5) or of the online collection export
// (bit 6) comes before it, so short rows, long rows and long values meet a real mapping; the
// rest is the file. Checked:
//   - no crash, no undefined behaviour, nothing thrown but the reader's own refusal;
//   - the same records, fields, quoting, line numbers and problems whether the file comes in
//     one read or in small pieces;
//   - line numbers never go back; a field flagged as UTF-8 is UTF-8, and read as
//     Windows-1252 every field is;
//   - every record read without a problem, written again by the writer and read back, gives
//     the same fields byte for byte;
//   - the header mapping and every row check run on whatever the file holds, and a row they
//     take holds UTF-8 values no longer than their fields, long ones cut at whole characters.

#include "store/catalogue_schema.h"
#include "transfer/csv_columns.h"
#include "transfer/csv_reader.h"
#include "transfer/csv_writer.h"
#include "transfer/row_check.h"
#include "transfer/transfer_error.h"

#include <QBuffer>
#include <QIODevice>
#include <QLocale>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// Hands the bytes over a few at a time.
class ChoppyDevice : public QIODevice {
public:
    ChoppyDevice(QByteArray bytes, int piece) : bytes_(std::move(bytes)), piece_(piece) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 n = std::min<qint64>({maxSize, piece_, bytes_.size() - at_});
        std::memcpy(data, bytes_.constData() + at_, size_t(n));
        at_ += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray bytes_;
    qint64 at_ = 0;
    qint64 piece_;
};

struct Record {
    std::int64_t line;
    std::vector<std::string> fields;
    std::vector<bool> quoted;
    std::string problem;
    bool operator==(const Record&) const = default;
};

struct Result {
    std::vector<Record> records;
    std::optional<std::string> refusal;
    char separator = 0;
    bool operator==(const Result&) const = default;
};

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "csv reader invariant broken: %s\n", what);
    std::abort();
}

// What the checks took: UTF-8 no longer than each field, long values cut to their field.
void checkTaken(const cw::CheckedRow& row, cw::RowVerdict verdict) {
    if (verdict != cw::RowVerdict::Accepted && verdict != cw::RowVerdict::TooLong) {
        return;
    }
    if ((verdict == cw::RowVerdict::TooLong) == row.longValues.empty()) {
        fail("a row too long has no long value, or the other way round");
    }
    for (int f = cw::fieldIndex(cw::Field::Artist); f < cw::kFieldCount; ++f) {
        const cw::FieldDef& def = cw::kFields[size_t(f)];
        if (!row.present[size_t(f)] || def.type != cw::FieldType::Text) {
            continue;
        }
        const QByteArrayView text = row.text[size_t(f)];
        if (!cw::isValidUtf8(text) || cw::utf8Length(text) > def.size) {
            fail("a value taken is not UTF-8 or longer than its field");
        }
    }
    for (const cw::LongValue& v : row.longValues) {
        const int f = cw::fieldIndex(v.field);
        if (v.length <= cw::kFields[size_t(f)].size ||
            cw::utf8Length(row.text[size_t(f)]) != cw::kFields[size_t(f)].size) {
            fail("a long value is not cut to its field's length");
        }
    }
}

Result readAll(QIODevice& device, bool checkRows,
               cw::TextEncoding encoding = cw::TextEncoding::Utf8) {
    Result out;
    cw::CsvReader reader(device, QStringLiteral("fuzz.csv"), encoding);
    cw::CsvRecord record;
    std::optional<cw::RowChecker> checker;
    cw::CheckedRow row;
    try {
        std::int64_t lastLine = 0;
        while (reader.next(record)) {
            Record r{record.line(), {}, {}, record.problem().toStdString()};
            if (r.line <= lastLine) {
                fail("line numbers went back");
            }
            lastLine = r.line;
            for (int f = 0; f < record.fieldCount(); ++f) {
                r.fields.emplace_back(record.field(f).data(), size_t(record.field(f).size()));
                r.quoted.push_back(record.wasQuoted(f));
                if (record.isUtf8(f) != cw::isValidUtf8(record.field(f))) {
                    fail("a field's UTF-8 flag is wrong");
                }
                if (reader.encoding() != cw::TextEncoding::Utf8 && !record.isUtf8(f)) {
                    fail("a decoded field is not UTF-8");
                }
            }
            out.records.push_back(std::move(r));
            if (!checkRows) {
                continue;
            }
            if (!checker) {
                try {
                    checker.emplace(cw::mapColumns(record, QStringLiteral("fuzz.csv")));
                } catch (const cw::TransferError&) {
                    checkRows = false;
                }
            } else {
                QString reason;
                checkTaken(row, checker->check(record, row, reason));
            }
        }
    } catch (const cw::TransferError& e) {
        out.refusal = e.message().toStdString();
    }
    out.separator = reader.separator();
    return out;
}

// The records written by our writer read back as themselves.
void checkRewrite(const Result& read) {
    QByteArray csv = "H1,H2\r\n";
    std::vector<const Record*> written;
    for (const Record& r : read.records) {
        if (!r.problem.empty()) {
            continue;
        }
        for (size_t f = 0; f < r.fields.size(); ++f) {
            cw::appendCsvField(
                csv, QByteArrayView(r.fields[f].data(), qsizetype(r.fields[f].size())), f == 0);
        }
        cw::endCsvRecord(csv);
        written.push_back(&r);
    }
    QBuffer buffer(&csv);
    buffer.open(QIODevice::ReadOnly);
    const Result again = readAll(buffer, false);
    if (again.refusal || again.separator != ',' || again.records.size() != written.size() + 1) {
        fail("the rewritten file does not read back record for record");
    }
    for (size_t i = 0; i < written.size(); ++i) {
        if (again.records[i + 1].fields != written[i]->fields ||
            !again.records[i + 1].problem.empty()) {
            fail("a rewritten record reads back as something else");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const int piece = 1 + (data[0] & 15);
    const auto encoding =
        (data[0] & 16) != 0 ? cw::TextEncoding::Windows1252 : cw::TextEncoding::Utf8;
    QByteArray bytes;
    if ((data[0] & 32) != 0) {
        bytes = "Artist,Title,Label,Music Type,Media Type,Value,Year Recorded,Date Purchased,"
                "Notes\r\n";
    } else if ((data[0] & 64) != 0) {
        bytes = "Catalog#,Artist,Title,Label,Format,Rating,Released,release_id,CollectionFolder,"
                "Date Added,Collection Media Condition,Collection Sleeve Condition,"
                "Collection Notes\n";
    }
    bytes.append(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    QBuffer whole(&bytes);
    whole.open(QIODevice::ReadOnly);
    const Result one = readAll(whole, true, encoding);
    ChoppyDevice choppy(bytes, piece);
    const Result pieces = readAll(choppy, false, encoding);
    if (!(one == pieces)) {
        fail("the file read in pieces gives other records");
    }
    if (!one.refusal) {
        checkRewrite(one);
    }
    return 0;
}
