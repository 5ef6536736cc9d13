// Export, then import into an empty catalogue: every album comes back field for field, and the
// second export is byte for byte the first. The catalogue is written by the sqlite3 program.
#include "store/catalogue_file.h"
#include "transfer/csv_export.h"
#include "transfer/csv_import.h"
#include "transfer_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace cw {
namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own. SetUp has already
// made an empty catalogue at catalogue_.
class CsvRoundTripTest : public test::TransferFixture {};

// Ten rows, a count the tests below rely on. They cover NULL beside empty text, all three kinds of
// line break, several scripts, padding, and years at both 16-bit limits, -32768 and 32767. The
// longest note repeats the four characters quote, comma, CR, LF 80 times, 320 in all, and is cut
// to 255. As 255 is 63 times 4 plus 3, it ends in a lone CR inside a quoted field.
const QByteArray kNastyAlbums = R"sql(
INSERT INTO Alblums (Artist, Title, Label, MediaType, MusicType, Value, YearRecorded,
                     DatePurchased, Notes) VALUES
 ('Guns N'' Roses', 'Use "Your" Illusion, I', 'Geffen', 'Compact Disc', 'Hard Rock', '$12.99',
  1991, '1996-12-16', 'Line one' || char(13, 10) || 'line two' || char(10) || 'three' ||
  char(13) || 'four'),
 ('Björk', 'Homogenic', 'One Little Indian', NULL, NULL, NULL, NULL, NULL, NULL),
 ('坂本龍一', '戦場のメリークリスマス', 'ミディ', 'Vinyl', 'Soundtracks', '¥3000', 1983,
  '2001-02-28', '初回盤'),
 ('فيروز', 'وحدن', 'Relax-In', 'Cassette', 'Folk', NULL, 1979, NULL, 'نص من اليمين'),
 ('No' || char(160) || 'Break', 'Line' || char(8232) || 'Separator', 'Emoji 🎸🎶', NULL, NULL,
  NULL, -32768, '0001-01-01', '🎸' || char(13)),
 (printf('%.40c', 'A'), replace(printf('%.40c', 'x'), 'x', 'é'),
  replace(printf('%.40c', 'x'), 'x', '龍'), printf('%.20c', 'm'), replace(printf('%.20c', 'x'),
  'x', 'ü'), '12345678', 32767, '9999-12-31',
  substr(replace(printf('%.80c', 'x'), 'x', '",' || char(13, 10)), 1, 255)),
 ('', '', '', '', '', '', NULL, NULL, ''),
 (NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
 (' padded ', '"', ',', '""', '''', ';', 0, '2024-02-29', char(9) || 'tab' || char(9)),
 ('Björk', 'Homogenic', 'One Little Indian', 'Compact Disc', NULL, NULL, NULL, NULL,
  'the second copy');
)sql";

TEST_F(CsvRoundTripTest, EveryAlbumComesBackFieldForFieldAndByteForByte) {
    // Another tool left the catalogue in WAL mode.
    sqliteCli(catalogue_, "PRAGMA journal_mode = WAL;" + kNastyAlbums);
    // Taken before the first export, so the later comparison is with what sqlite3 stored and not
    // with anything the export may have touched.
    const QStringList before = albums(catalogue_);
    ASSERT_EQ(before.size(), 10);

    const QString csv = file(QStringLiteral("albums.csv"));
    {
        // The block ends this connection's life before the exported file is examined.
        Database db = openCatalogue(catalogue_);
        const ExportSummary out = exportCsvFile(db, csv);
        EXPECT_EQ(out.albums, 10);
    }
    QFile exported(csv);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    const QByteArray first = exported.readAll();
    EXPECT_TRUE(first.startsWith("Artist,Title,Label,Music Type,Media Type,Value,Year Recorded,"
                                 "Date Purchased,Notes\r\n"));
    // The artist holds an apostrophe but no comma, double quote or line break, so it must stand
    // bare.
    EXPECT_TRUE(first.contains("\r\n\"Guns N' Roses\"") == false); // quoted only where needed
    // The title has both a comma and double quotes, so it is wrapped and its inner quotes doubled.
    // Music type comes before media type here, the reverse of the INSERT. The match ends inside
    // the notes field, whose own line break follows "Line one".
    EXPECT_TRUE(first.contains("\r\nGuns N' Roses,\"Use \"\"Your\"\" Illusion, I\",Geffen,Hard "
                               "Rock,Compact Disc,$12.99,1991,1996-12-16,\"Line one\r\n"));
    // Empty text is written as a pair of quotes and NULL as nothing at all, which is how the
    // import can tell them apart. The first row has NULL only for year and date; the second is
    // nine NULLs, hence eight commas.
    EXPECT_TRUE(first.contains("\r\n\"\",\"\",\"\",\"\",\"\",\"\",,,\"\"\r\n,,,,,,,,\r\n"));

    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("other")));
    // The same file name as catalogue_, so it needs a folder of its own.
    const QString second = file(QStringLiteral("other/Cratewise Data.cwf"));
    createCatalogueFile(second);
    {
        Database db = openCatalogue(second);
        ImportOptions options;
        options.store = true;
        const ImportSummary in = importCsvFile(db, csv, options);
        EXPECT_EQ(in.layout, CsvLayout::Cratewise);
        // Both "Homogenic" rows are accepted. They share artist, title and label but differ in
        // media type and notes, so those three fields alone do not make a duplicate.
        EXPECT_EQ(in.accepted, 10);
        EXPECT_EQ(in.duplicates, 0);
        EXPECT_EQ(in.refused, 0);
        EXPECT_TRUE(in.stored);
        EXPECT_TRUE(in.ignoredColumns.isEmpty());
    }
    // albums() leaves out the key but sorts by it, so the order of the rows must survive while the
    // key values may differ.
    EXPECT_EQ(albums(second), before);

    const QString again = file(QStringLiteral("again.csv"));
    {
        Database db = openCatalogue(second);
        exportCsvFile(db, again);
    }
    QFile reExported(again);
    ASSERT_TRUE(reExported.open(QIODevice::ReadOnly));
    EXPECT_EQ(reExported.readAll(), first);
}

TEST_F(CsvRoundTripTest, ImportingTheSameExportAgainSkipsEveryAlbum) {
    sqliteCli(catalogue_, kNastyAlbums);
    const QString csv = file(QStringLiteral("albums.csv"));
    Database db = openCatalogue(catalogue_);
    exportCsvFile(db, csv);
    ImportOptions options;
    options.store = true;
    const ImportSummary in = importCsvFile(db, csv, options);
    // Even the row of NULLs and the row of empty texts are recognised as already present.
    EXPECT_EQ(in.duplicates, 10);
    EXPECT_EQ(in.accepted, 0);
    // Stays false although store was requested, because no row was left to add.
    EXPECT_FALSE(in.stored);
    EXPECT_EQ(albums(catalogue_).size(), 10);
}

} // namespace
} // namespace cw

namespace cw {
namespace {

class CsvExportTest : public test::TransferFixture {
protected:
    // The base SetUp must come first, since it creates the file that catalogue_ names. The
    // recursive query then counts from 1 to 5000 and adds the artists A1 to A5000.
    void SetUp() override {
        TransferFixture::SetUp();
        sqliteCli(catalogue_, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                              "WHERE i < 5000) INSERT INTO Alblums (Artist) SELECT 'A' || i "
                              "FROM n;");
    }
};

TEST_F(CsvExportTest, CancelledExportLeavesTheOldFileAndNoOther) {
    const QString target = writeFile(QStringLiteral("albums.csv"), "old\n");
    // progress keeps a pointer to this token and the callback a reference, so it is declared
    // before both.
    CancelToken token;
    TransferProgress progress;
    progress.cancel = &token;
    progress.report = [&](TransferStage, std::int64_t done, std::int64_t) {
        // 2048 lies well inside the 5000 albums, so the cancel arrives with rows still to write.
        // Comparing with >= works whatever the step between reports.
        if (done >= 2048) {
            token.cancel();
        }
    };
    Database db = openCatalogue(catalogue_);
    EXPECT_TRUE(exportCsvFile(db, target, progress).cancelled);
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "old\n");
    // QDir::Hidden is needed for a leftover whose name starts with a dot to show up. The
    // catalogue's .cwf name matches neither pattern.
    EXPECT_EQ(QDir(dir_.path()).entryList({"*.csv*", ".*.part"}, QDir::Files | QDir::Hidden),
              QStringList{"albums.csv"});
}

TEST_F(CsvExportTest, ALinkedTargetIsReplacedWhereTheLinkPoints) {
    const QString real = writeFile(QStringLiteral("real.csv"), "old\n");
    const QString link = file(QStringLiteral("link.csv"));
    ASSERT_TRUE(QFile::link(real, link));
    Database db = openCatalogue(catalogue_);
    EXPECT_EQ(exportCsvFile(db, link).albums, 5000);
    // Replacing the link itself would also give a good link.csv, so the test checks that the link
    // survives and then reads the real file directly.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    QFile written(real);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().startsWith("Artist,Title,"));
}

} // namespace
} // namespace cw
