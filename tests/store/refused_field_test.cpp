// Which field a refused write is about, on catalogues with named CHECK constraints and on those
// made before the constraints were named, whatever the engine's message says.
#include "store/catalogue_file.h"
#include "store/record_set.h"
#include "store/record_sql.h"
#include "store/record_values.h"
#include "support/test_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace cw::test {
namespace {

// The table as catalogues were made before their CHECK constraints were named.
constexpr char kUnnamedChecks[] = R"sql(
PRAGMA application_id = 1129793073;
PRAGMA user_version = 1;
CREATE TABLE Alblums (
    Alblum_ID     INTEGER PRIMARY KEY AUTOINCREMENT,
    Artist        VARCHAR(40)  CHECK (length(Artist) <= 40),
    Title         VARCHAR(40)  CHECK (length(Title) <= 40),
    Label         VARCHAR(40)  CHECK (length(Label) <= 40),
    MediaType     VARCHAR(20)  CHECK (length(MediaType) <= 20),
    MusicType     VARCHAR(20)  CHECK (length(MusicType) <= 20),
    Value         VARCHAR(8)   CHECK (length(Value) <= 8),
    YearRecorded  SMALLINT     CHECK (YearRecorded IS NULL OR
                                      (typeof(YearRecorded) = 'integer' AND
                                       YearRecorded BETWEEN -32768 AND 32767)),
    DatePurchased DATE         CHECK (DatePurchased IS NULL OR
                                      (typeof(DatePurchased) = 'text' AND
                                       date(DatePurchased, '+0 days') IS DatePurchased)),
    Notes         VARCHAR(255) CHECK (length(Notes) <= 255)
);
CREATE UNIQUE INDEX "Alblum_ID" ON Alblums (Alblum_ID);
)sql";

// The expected text is not kept here, since fieldAccepts gives it from the field.
struct Refusal {
    Field field;
    QVariant value;
};

// Lengths are one over the limit: 41 for 40, 21 for 20, 9 for 8, 256 for 255. 1996.5 stays a real
// and fails the typeof test. For 1996-02-30, adding 0 days makes date() return 1996-03-01, which
// differs from the text given and so fails the comparison.
const Refusal kRefusals[] = {
    {Field::Artist, QString(41, QLatin1Char('a'))},
    {Field::Label, QString(41, QChar(0x00E9))},
    {Field::MediaType, QString(21, QLatin1Char('m'))},
    {Field::Value, QStringLiteral("123456789")},
    {Field::YearRecorded, qint64(40000)},
    {Field::YearRecorded, 1996.5},
    {Field::DatePurchased, QStringLiteral("1996-02-30")},
    {Field::Notes, QString(256, 'n')},
};

// The parameter picks the catalogue: true for one from createCatalogueFile, whose constraints are
// named, false for the table above. Every test runs on both.
class RefusedFieldTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        path = dir.filePath(QStringLiteral("Cratewise Data.cwf"));
        if (GetParam()) {
            createCatalogueFile(path);
        } else {
            execSql(path, kUnnamedChecks);
        }
        // The one record the edits below work on; the counts of 1 later show that nothing was
        // added to it or lost.
        execSql(path, "INSERT INTO Alblums (Artist) VALUES ('Kept')");
    }
    QTemporaryDir dir;
    QString path;
};

TEST_P(RefusedFieldTest, TheRefusedFieldIsNamed) {
    Database db = openCatalogue(path);
    RecordSet rs(db);
    for (const Refusal& r : kRefusals) {
        SCOPED_TRACE(fieldIndex(r.field));
        // A second field that fits is part of the same write, so naming just the first field
        // changed would be wrong.
        rs.setValue(Field::Title, QStringLiteral("fits"));
        rs.setValue(r.field, r.value);
        try {
            rs.Update();
            ADD_FAILURE() << "stored";
        } catch (const DbError& e) {
            EXPECT_EQ(e.number(), ErrFieldRefused) << e.what();
            EXPECT_TRUE(e.description().contains(fieldAccepts(r.field))) << e.what();
        }
        // A refused edit stays pending, so without this the bad value would go into the next
        // round's Update and could be the one reported.
        rs.CancelUpdate();
    }
    EXPECT_EQ(db.queryInt("SELECT count(*) FROM Alblums"), 1);
}

// A message in other words (another language, another SQLite) still gives the field; the
// values tried alone leave nothing behind.
TEST_P(RefusedFieldTest, TheFieldDoesNotHangOnTheMessagesWording) {
    Database db = openCatalogue(path);
    for (const Refusal& r : kRefusals) {
        SCOPED_TRACE(fieldIndex(r.field));
        FieldValues values;
        values[Field::Title] = QStringLiteral("fits");
        values[r.field] = r.value;
        // One bit for each field being written, at its index: for indexes 2 and 6 the mask would
        // be 4 + 64 = 68.
        const std::uint32_t mask = (1u << fieldIndex(Field::Title)) | (1u << fieldIndex(r.field));
        // The message holds no field or constraint name, so the answer has to come from trying the
        // values against the table.
        EXPECT_EQ(refusedField(db, SQLITE_CONSTRAINT_CHECK, QStringLiteral("Prüfung verletzt"),
                               mask, values.values),
                  fieldIndex(r.field));
    }
    // When the single value written is acceptable, no field can be blamed and the result is -1.
    FieldValues fits;
    fits[Field::Title] = QStringLiteral("fits");
    EXPECT_EQ(refusedField(db, SQLITE_CONSTRAINT_CHECK, QString(), 1u << fieldIndex(Field::Title),
                           fits.values),
              -1);
    EXPECT_EQ(db.queryInt("SELECT count(*) FROM Alblums"), 1);
    db.exec("BEGIN IMMEDIATE"); // no transaction was left open
    db.exec("ROLLBACK");
}

// A catalogue made before is opened and written as it is: its schema is never rewritten.
TEST_P(RefusedFieldTest, OlderCataloguesKeepTheirSchema) {
    // Opens a new read-only connection on each call, so it reads what the file holds and not what
    // an earlier connection remembered. The definitions of all tables and indexes are joined into
    // one string to compare.
    const auto schemaOf = [this] {
        Database db = Database::open(path, Database::Mode::ReadOnly);
        Statement s = db.prepare("SELECT group_concat(sql, ';') FROM sqlite_schema");
        return s.step() ? s.columnText(0) : QString();
    };
    const QString schema = schemaOf();
    {
        // The block closes the writing connection before the schema is read again.
        Database db = openCatalogue(path);
        RecordSet rs(db);
        rs.setValue(Field::Artist, QStringLiteral("Changed"));
        rs.Update();
    }
    EXPECT_EQ(schemaOf(), schema);
    Database db = Database::open(path, Database::Mode::ReadOnly);
    EXPECT_EQ(db.queryInt("PRAGMA user_version"), 1);
}

// Bool runs the suite with false and true; the function turns these into readable test name
// endings, which must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(NamedOrMadeBefore, RefusedFieldTest, ::testing::Bool(),
                         [](const auto& info) {
                             return info.param ? "NamedChecks" : "UnnamedChecks";
                         });

} // namespace
} // namespace cw::test
