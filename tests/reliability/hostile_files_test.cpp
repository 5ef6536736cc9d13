#include "window/window_fixture.h"

#include "services/character_limit.h"

using namespace cw;
using cw::test::WindowFixture;

namespace {

class HostileFilesTest : public WindowFixture {};

TEST_F(HostileFilesTest, DamagedOrForeignFilesAreRefusedAndLeftAsTheyWere) {
    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
        const char* reason;
    };
    const Case cases[] = {
        {"random pages behind a SQLite header",
         [](const QString& p) {
             createCatalogueFile(p);
             QByteArray bytes = test::readAll(p);
             for (qsizetype i = 100; i < bytes.size(); ++i) {
                 bytes[i] = char((i * 2654435761u) >> 13);
             }
             test::writeAll(p, bytes);
         },
         ""},
        {"missing columns",
         [](const QString& p) {
             createCatalogueFile(p);
             test::execSql(p, "ALTER TABLE Alblums DROP COLUMN Label");
         },
         "no field Label"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        c.make(path);
        const QByteArray before = test::readAll(path);
        services.clearLog();
        frmDataEnt w(services, path);
        EXPECT_FALSE(w.Form_Load());
        ASSERT_EQ(services.boxes().size(), 1);
        EXPECT_TRUE(services.boxes()[0].prompt.contains(path));
        EXPECT_TRUE(services.boxes()[0].prompt.contains(QString::fromLatin1(c.reason)));
        EXPECT_EQ(test::readAll(path), before);
    }
}

TEST_F(HostileFilesTest, ExtraColumnsAreKeptAndTheRecordsWork) {
    makeCatalogue({"'Nick Drake', 'Pink Moon', NULL, NULL, NULL, NULL, 1972, NULL, NULL"});
    test::execSql(path, "ALTER TABLE Alblums ADD COLUMN Rating INTEGER; "
                        "UPDATE Alblums SET Rating = 5");
    startWindow();
    EXPECT_TRUE(services.boxes().isEmpty());
    EXPECT_EQ(text(1), "Nick Drake");
    type(field(2), "Bryter Layter");
    key(Qt::Key_F2);
    EXPECT_EQ(stored("SELECT Title || '|' || Rating FROM Alblums"), "Bryter Layter|5");
}

TEST_F(HostileFilesTest, ValuesOfTheWrongTypeShowAsTheyAreAndCanBeCorrected) {
    makeCatalogue();
    // Another tool that ignores the catalogue's rules.
    test::execSql(path, "PRAGMA ignore_check_constraints = ON; "
                        "INSERT INTO Alblums (Artist, Title, YearRecorded, DatePurchased, Value) "
                        "VALUES (42, 'Odd', 'nineteen', '1996-02-30', 'far too long for it')");
    const QByteArray untouched = test::storedContent(path);
    startWindow();
    EXPECT_EQ(test::storedContent(path), untouched) << "opening wrote";
    EXPECT_TRUE(services.boxes().isEmpty());
    EXPECT_EQ(text(1), "42");
    EXPECT_EQ(text(7), "nineteen");
    EXPECT_EQ(text(8), "1996-02-30");
    EXPECT_EQ(text(6), "far too long for it"); // whole, though longer than the box takes

    // Moving on without an edit writes nothing.
    key(Qt::Key_F2);
    EXPECT_EQ(test::storedContent(path), untouched) << "F2 wrote";
    key(Qt::Key_F3);
    EXPECT_EQ(test::storedContent(path), untouched)
        << stored("SELECT "
                  "Artist||'|'||Title||'|'||ifnull(Value,'-')||'|'||ifnull(MediaType,'-')||ifnull("
                  "MusicType,'-')||ifnull(Notes,'-')")
               .toStdString();

    // An over-long value may shrink but not grow.
    field(6)->setFocus();
    field(6)->end(false);
    QTest::keyClicks(field(6), "!");
    EXPECT_EQ(text(6), "far too long for it");
    QTest::keyClick(field(6), Qt::Key_Backspace);
    EXPECT_EQ(text(6), "far too long for i");
    CharacterLimit::setStoredText(*field(6), QStringLiteral("far too long for it"));

    type(field(7), "1996");
    type(field(8), "12/16/1996");
    key(Qt::Key_F2);
    EXPECT_TRUE(services.boxes().isEmpty()) << services.boxes().value(0).prompt.toStdString();
    EXPECT_EQ(stored("SELECT typeof(YearRecorded) || YearRecorded || '|' || DatePurchased || "
                     "'|' || Artist FROM Alblums"),
              "integer1996|1996-12-16|42");
}

} // namespace
