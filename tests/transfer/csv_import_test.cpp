// Import: the header mappings, the checks with their line numbers, duplicates, all or nothing,
// cancel.
#include "store/catalogue_file.h"
#include "store/field_text.h"
#include "store/type_lists.h"
#include "support/test_support.h"
#include "transfer/csv_import.h"
#include "transfer/online_collection.h"
#include "transfer/transfer_error.h"
#include "transfer_fixture.h"

#include <QStringDecoder>

namespace cw {
namespace {

// Drives the importer end to end: each test hands over CSV bytes, the helpers write them to a real
// file, open the catalogue and run importCsvFile, and the test then compares the returned summary
// with the rows read back through albums(). The catalogue lives as long as one test, so a test
// that imports several times sees the rows of its earlier imports as duplicates unless it deletes
// them first. A problem with the whole file arrives as a TransferError, while a problem with one
// row arrives as an entry in the summary.
class CsvImportTest : public test::TransferFixture {
protected:
    // Stores by default, where a plain ImportOptions only checks. It fills the options and hands
    // over to the overload below, which does the work.
    ImportSummary import(const QByteArray& csv, bool store = true, bool storeWhenRefused = false,
                         const TransferProgress& progress = {}) {
        ImportOptions options;
        options.store = store;
        options.storeWhenRefused = storeWhenRefused;
        return import(csv, options, progress);
    }
    // Every call overwrites the same in.csv and uses a connection local to the call, so nothing of
    // one import carries over to the next except what was stored in the catalogue.
    ImportSummary import(const QByteArray& csv, const ImportOptions& options,
                         const TransferProgress& progress = {}) {
        const QString path = writeFile(QStringLiteral("in.csv"), csv);
        Database db = openCatalogue(catalogue_);
        return importCsvFile(db, path, options, progress);
    }
    // Options that store but leave storeWhenRefused at its default, so a single refused row still
    // keeps the whole file out.
    static ImportOptions storing(bool shortenLong = false,
                                 TextEncoding encoding = TextEncoding::Utf8) {
        ImportOptions options;
        options.store = true;
        options.shortenLong = shortenLong;
        options.encoding = encoding;
        return options;
    }
    // Gives the message when the file as a whole is refused, or the empty text when importCsvFile
    // returns. Rows refused one by one do not throw, so they give the empty text too. The import
    // does store, which is why callers check afterwards that the catalogue is still empty.
    QString refusal(const QByteArray& csv) {
        try {
            import(csv);
        } catch (const TransferError& e) {
            return e.message();
        }
        return QString();
    }
};

// One row for each rule of the mapping. A number in brackets is dropped from every artist, so
// "Artist A (3), Artist B (12)" becomes "Artist A, Artist B", but of several labels only the first
// is kept. The year is the start of Released, even in 1972-00-00, and the time after Date Added is
// cut off whether a space or a T comes before it.
TEST_F(CsvImportTest, OnlineCollectionExportIsMapped) {
    const ImportSummary s = import(
        "Catalog#,Artist,Title,Label,Format,Rating,Released,release_id,CollectionFolder,"
        "Date Added,Collection Media Condition,Collection Sleeve Condition,Collection Notes\n"
        "LP-001,Laufey (2),Bewitched,\"AWAL, Laufey\",\"LP, Album\",5,2023,27000001,"
        "Uncategorized,2023-01-15 10:22:33,Mint (M),Near Mint (NM or M-),First pressing\n"
        "TPLP 71,Björk,Post,One Little Indian,\"CD, Album\",4,1995-06-13,100,Uncategorized,"
        "2019-04-22 03:47:29,,,\n"
        "ILPS 9184,Nick Drake,Pink Moon,Island,\"Cass, Album\",,1972-00-00,101,Tapes,"
        "2020-02-29 00:00:00,,,\"Has \"\"hiss\"\",\nstill fine\"\n"
        "none,\"Artist A (3), Artist B (12)\",X,L,8-Track Cartridge,,1977,103,,2021-07-02,,,\n"
        "none,Z,Y,L,\"File, MP3\",,,104,,2021-07-03 12:00:00,,,\n"
        "none,Q,W,L,\"Box Set, 2x7\"\"\",,,105,,2021-07-04T08:00:00,,,\n"
        "none,R,S,L,\"Reel-To-Reel, Album\",,,106,,,,,\n"
        "none,T,U,L,\"MiniDisc\",,,107,,,,,\n"
        "none,V,W,L,\"DAT\",,,108,,,,,\n"
        "none,X,Y,L,\"SACD\",,,109,,,,,\n"
        "none,X,Z,L,,,,110,,,,,\n");
    EXPECT_EQ(s.layout, CsvLayout::OnlineCollection);
    // The first reason is printed on failure because the count alone would not say which rule
    // refused the row. The test for an empty list is needed as the message is built from element
    // 0.
    EXPECT_EQ(s.refused, 0) << (s.refusedRows.empty() ? "" : s.refusedRows[0].reason.toStdString());
    EXPECT_EQ(s.accepted, 11);
    // Columns with no field to go to are reported in the order of the header, not silently
    // dropped.
    EXPECT_EQ(s.ignoredColumns,
              QStringList({"Catalog#", "Rating", "release_id", "CollectionFolder",
                           "Collection Media Condition", "Collection Sleeve Condition"}));
    // albums() gives Artist, Title, Label, media type, music type, value, year, purchase date and
    // notes, in key order. This is not the column order of the catalogue's own CSV header, which
    // has the music type before the media type.
    EXPECT_EQ(albums(catalogue_),
              QStringList({
                  "'Laufey'|'Bewitched'|'AWAL'|'Vinyl'|NULL|NULL|2023|'2023-01-15'|"
                  "'First pressing'",
                  "'Björk'|'Post'|'One Little Indian'|'Compact Disc'|NULL|NULL|1995|"
                  "'2019-04-22'|NULL",
                  "'Nick Drake'|'Pink Moon'|'Island'|'Cassette'|NULL|NULL|1972|'2020-02-29'|"
                  "'Has \"hiss\",\nstill fine'",
                  "'Artist A, Artist B'|'X'|'L'|'Eight Track'|NULL|NULL|1977|'2021-07-02'|NULL",
                  "'Z'|'Y'|'L'|'Other'|NULL|NULL|NULL|'2021-07-03'|NULL",
                  "'Q'|'W'|'L'|'Vinyl'|NULL|NULL|NULL|'2021-07-04'|NULL",
                  "'R'|'S'|'L'|'Reel-To-Reel'|NULL|NULL|NULL|NULL|NULL",
                  "'T'|'U'|'L'|'MiniDisc'|NULL|NULL|NULL|NULL|NULL",
                  "'V'|'W'|'L'|'DAT'|NULL|NULL|NULL|NULL|NULL",
                  "'X'|'Y'|'L'|'Compact Disc'|NULL|NULL|NULL|NULL|NULL",
                  "'X'|'Z'|'L'|NULL|NULL|NULL|NULL|NULL|NULL",
              }));
}

// Whatever the export calls a format, the result must be a value the pick list offers. The list
// includes lower case, a leading count and bare sizes such as 7", since these reach the mapping as
// they are written.
TEST(OnlineCollectionTest, EveryFormatBecomesAMediaTypeOfThePickList) {
    for (const char* format :
         {"Vinyl", "LP", "12\"", "7\"", "10\"", "CD", "CDr", "SACD", "Cass", "MiniDisc", "DAT",
          "8-Track Cartridge", "Reel-To-Reel", "File", "Box Set", "lp, album", "3 x CD"}) {
        EXPECT_TRUE(mediaTypes().contains(onlineMediaType(QString::fromUtf8(format)))) << format;
    }
    // The count before the format is skipped and the description after the comma is ignored. A
    // blank format gives the empty text, not "Other", and so ends up as NULL in the catalogue.
    EXPECT_EQ(onlineMediaType(QStringLiteral("3 x CD, Album")), "Compact Disc");
    EXPECT_EQ(onlineMediaType(QStringLiteral(" ")), QString());
}

// Column names match in lower or upper case, with spaces, underscores or nothing between the
// words, and through other words for the same field: album is Title, Genre is Music Type, price is
// Value, Comments is Notes. The date 12/16/1996 is read month first and stored as 1996-12-16.
TEST_F(CsvImportTest, AnyHeaderNamingFieldsIsMappedWithCaseAndSpacingIgnored) {
    const ImportSummary s = import("ARTIST;album;record_label;Genre;Format;price;year recorded;"
                                   "DatePurchased;Comments;Rating\n"
                                   "Can;Tago Mago;United Artists;Krautrock;Vinyl;$30;1971;"
                                   "12/16/1996;gatefold;5\n");
    EXPECT_EQ(s.layout, CsvLayout::Other);
    // The separator is found from the file itself; no option names it.
    EXPECT_EQ(s.separator, ';');
    EXPECT_EQ(s.ignoredColumns, QStringList({"Rating"}));
    EXPECT_EQ(albums(catalogue_), QStringList({"'Can'|'Tago Mago'|'United Artists'|'Vinyl'|"
                                               "'Krautrock'|'$30'|1971|'1996-12-16'|'gatefold'"}));
}

TEST_F(CsvImportTest, HeaderThatNamesNoFieldOrOneTwiceIsRefused) {
    QString message = refusal("Name,Rating\nx,1\n");
    EXPECT_TRUE(message.contains("in.csv")) << message.toStdString();
    EXPECT_TRUE(message.contains("names none of the fields")) << message.toStdString();
    // Year and Year Recorded are two names for one field, so the importer could not tell which
    // column to store. The message gives the field's own name, not the words of the header.
    message = refusal("Year,Artist,Year Recorded\n1,2,3\n");
    EXPECT_TRUE(message.contains("names Year Recorded twice")) << message.toStdString();
    message = refusal("");
    EXPECT_TRUE(message.contains("is empty")) << message.toStdString();
    // A refused header stops the import before any row is stored, although refusal() asks for
    // storing.
    EXPECT_TRUE(albums(catalogue_).isEmpty());
}

// A refused header of a megabyte of names is said in a few words: a dozen names at most, each
// cut, and how many more there are.
TEST_F(CsvImportTest, ARefusedHeaderIsNamedInAFewWords) {
    // The header has 1000 names of 1000 characters each: this one and the 999 the loop adds.
    const QByteArray longName(1000, 'x');
    QByteArray noField = longName;
    for (int c = 1; c < 1000; ++c) {
        noField += "," + longName;
    }
    struct Case {
        const char* name;
        QByteArray header;
        const char* said;
    };
    // The second case depends on underscores being ignored in column names: 5000 of them before
    // ARTIST still name the Artist field. The message must then give the short field name and not
    // repeat the long header text.
    const Case cases[] = {
        {"no field named", noField, "; it reads: xxx"},
        {"a field named twice", "Artist," + QByteArray(5000, '_') + "ARTIST", "names Artist twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString message = refusal(c.header + "\n1,2\n");
        EXPECT_TRUE(message.contains(c.said)) << message.left(300).toStdString();
        EXPECT_LT(message.size(), 1000) << message.left(300).toStdString();
    }
    // Twelve names are shown, so 1000 - 12 = 988 remain, and each shown name is cut to 60
    // characters and an ellipsis. The file has no rows here: the header is judged without them.
    EXPECT_TRUE(
        refusal(noField + "\n").endsWith(QString(60, 'x') + QChar(0x2026) + " and 988 more."));
}

TEST_F(CsvImportTest, RefusedRowsAreListedWithTheirLinesAndNothingIsStored) {
    test::execSql(catalogue_, "INSERT INTO Alblums (Artist) VALUES ('Already here')");
    const QByteArray csv = "Artist,Title,Value,Year Recorded,Date Purchased,Notes\r\n"
                           "Fine,One,,,,\"two\r\nline notes\"\r\n" + // lines 2-3
                           QByteArray(41, 'a') +
                           ",T,,,,\r\n" +                    // line 4: too long only
                           "Y,T,,19x6,,\r\n"                 // 5
                           "Y,T,,40000,,\r\n"                // 6
                           "D,T,,,2023-02-30,\r\n"           // 7
                           "V,T,123456789,,,\r\n"            // 8: too long only
                           "too,many,,,,,x\r\n"              // 9
                           "\"stray\"quote,T,,,,\r\n"        // 10
                           "Fine,Two,,1999,1999-01-31,\r\n"; // 11
    const ImportSummary s = import(csv);
    EXPECT_FALSE(s.stored);
    EXPECT_EQ(s.accepted, 2);
    // Rows whose only fault is a value that is too long are counted apart from the refused ones,
    // because shortening can still save them. Here 5 refused and 2 long rows make 7 in all.
    EXPECT_EQ(s.refused, 5);
    EXPECT_EQ(s.longRows, 2);
    EXPECT_EQ(s.refusedInAll(), 7);
    std::vector<std::int64_t> lines;
    for (const RefusedRow& r : s.refusedRows) {
        lines.push_back(r.line);
    }
    EXPECT_EQ(lines, (std::vector<std::int64_t>{5, 6, 7, 9, 10}));
    ASSERT_EQ(s.refusedRows.size(), 5u);
    EXPECT_TRUE(s.refusedRows[0].reason.contains("Year Recorded accepts a whole number"));
    EXPECT_TRUE(s.refusedRows[0].reason.contains("\"19x6\""));
    // 40000 is a whole number but above 32767, the highest year the field takes.
    EXPECT_TRUE(s.refusedRows[1].reason.contains("Year Recorded"));
    EXPECT_TRUE(s.refusedRows[2].reason.contains("Date Purchased accepts a date"));
    EXPECT_EQ(s.refusedRows[3].reason,
              "it has 7 fields where the first line has 6, and field 7 is not empty");
    EXPECT_TRUE(s.refusedRows[4].reason.contains("closing quote"));
    ASSERT_EQ(s.longRowsListed.size(), 2u);
    EXPECT_EQ(s.longRowsListed[0].line, 4);
    // The quoted value is itself cut after 40 characters, so the 41 letters end in an ellipsis,
    // while the 9 digits below are short enough to be shown whole. Passing false selects the
    // wording for a value that was refused, true the one for a value that is shortened.
    EXPECT_EQ(longValuesText(s.longRowsListed[0].values, false),
              "Artist accepts up to 40 characters; this one has 41 (\"" + QString(40, 'a') +
                  QChar(0x2026) + "\")");
    EXPECT_EQ(longValuesText(s.longRowsListed[1].values, false),
              "Value accepts up to 8 characters; this one has 9 (\"123456789\")");
    // Only the row put in at the start is there: two good rows are not stored while others are
    // refused.
    EXPECT_EQ(albums(catalogue_).size(), 1);

    // Storing the accepted rows anyway takes the two good ones, in one go.
    const ImportSummary skipped = import(csv, true, true);
    EXPECT_TRUE(skipped.stored);
    EXPECT_EQ(albums(catalogue_),
              QStringList({"'Already here'|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL",
                           "'Fine'|'One'|NULL|NULL|NULL|NULL|NULL|NULL|'two\r\nline notes'",
                           "'Fine'|'Two'|NULL|NULL|NULL|NULL|1999|'1999-01-31'|NULL"}));
}

TEST_F(CsvImportTest, OnlyTheFirstHundredRefusalsAreListedAllAreCounted) {
    QByteArray csv = "Artist,Year\n";
    for (int i = 0; i < 150; ++i) {
        csv += "A,not a year\n";
    }
    const ImportSummary s = import(csv, false);
    EXPECT_EQ(s.refused, 150);
    ASSERT_EQ(s.refusedRows.size(), 100u);
    EXPECT_EQ(s.refusedRows.back().line, 101);
}

TEST_F(CsvImportTest, DuplicatesAreThoseAlreadyInTheCatalogueComparedAsFindCompares) {
    // A missing label is stored once as NULL and once as an empty text, to show that both match an
    // empty field in the file.
    test::execSql(catalogue_, "INSERT INTO Alblums (Artist, Title, Label) VALUES "
                              "('Björk', 'Post', 'One Little Indian'), "
                              "('Nick Drake', 'Pink Moon', NULL), ('Σίσυφος', 'Ωδή', '')");
    // Artist, Title and Label decide, with case folded; a different media type does not make a new
    // album. The trailing space in "Nick Drake " does, as this layout keeps values untrimmed. Rows
    // are compared with the catalogue as it was before the import, so the last two are both
    // accepted although they match each other.
    const ImportSummary s = import("Artist,Title,Label,Media Type\n"
                                   "BJÖRK,post,ONE LITTLE INDIAN,CD\n" // duplicate
                                   "Bjork,Post,One Little Indian,CD\n" // accents count
                                   "Nick Drake,Pink Moon,,LP\n"        // none and empty alike
                                   "Nick Drake ,Pink Moon,,LP\n"       // whole field
                                   "ΣΊΣΥΦΟΣ,ωδή,,LP\n"                 // every letter folded
                                   "New,Album,X,LP\n"
                                   "new,ALBUM,x,CD\n"); // the file's own repeats are kept
    EXPECT_EQ(s.duplicates, 3);
    EXPECT_EQ(s.accepted, 4);
    EXPECT_TRUE(s.stored);
    // The 3 albums from the start and the 4 accepted rows.
    EXPECT_EQ(albums(catalogue_).size(), 7);
}

TEST_F(CsvImportTest, SeparatorsByteOrderMarkAndLineEndsReadAlike) {
    // The line break inside the quoted note stays CR LF even in the variants whose rows end in a
    // bare LF: only the ends between rows are interchangeable.
    const QStringList expected{"'Can'|'Ege Bamyasi'|NULL|NULL|NULL|NULL|1972|NULL|'a, b; c'",
                               "'Neu!'|'Neu! 75'|NULL|NULL|NULL|NULL|NULL|NULL|'x\r\ny'"};
    // The variants cover LF and CR LF, a last row without a line end, a byte order mark with
    // semicolons, and tabs with a blank line at the end. The mark is a literal of its own because
    // the A of Artist would otherwise be read as part of the hex escape.
    const QByteArray variants[] = {
        "Artist,Title,Year,Notes\nCan,Ege Bamyasi,1972,\"a, b; c\"\nNeu!,Neu! 75,,\"x\r\ny\"\n",
        "Artist,Title,Year,Notes\r\nCan,Ege Bamyasi,1972,\"a, b; c\"\r\nNeu!,Neu! 75,,\"x\r\ny\"",
        "\xEF\xBB\xBF"
        "Artist;Title;Year;Notes\r\nCan;Ege Bamyasi;1972;\"a, b; c\"\r\n"
        "Neu!;Neu! 75;;\"x\r\ny\"\r\n",
        "Artist\tTitle\tYear\tNotes\nCan\tEge Bamyasi\t1972\t\"a, b; c\"\n"
        "Neu!\tNeu! 75\t\t\"x\r\ny\"\n\n",
    };
    for (const QByteArray& csv : variants) {
        // Without this the second variant would find the first one's albums and count its rows as
        // duplicates.
        test::execSql(catalogue_, "DELETE FROM Alblums");
        const ImportSummary s = import(csv);
        EXPECT_EQ(s.refused, 0) << csv.toStdString();
        EXPECT_EQ(albums(catalogue_), expected) << csv.toStdString();
    }
}

TEST_F(CsvImportTest, TextThatIsNotUtf8IsRefusedWithItsLine) {
    const ImportSummary s = import("Artist,Title\nBj\xF6rk,Post\nFine,Row\n");
    ASSERT_EQ(s.refusedRows.size(), 1u);
    EXPECT_EQ(s.refusedRows[0].line, 2);
    EXPECT_TRUE(s.refusedRows[0].reason.startsWith("Artist is not UTF-8"));
    EXPECT_TRUE(albums(catalogue_).isEmpty());
}

TEST_F(CsvImportTest, CheckOnlyStoresNothing) {
    // A check counts what would be accepted just as a storing import does, so its summary can be
    // shown before anything is written.
    const ImportSummary s = import("Artist\nA\nB\n", false);
    EXPECT_EQ(s.accepted, 2);
    EXPECT_FALSE(s.stored);
    EXPECT_TRUE(albums(catalogue_).isEmpty());
}

TEST_F(CsvImportTest, CancelWhileReadingOrStoringLeavesTheCatalogueAsItWas) {
    test::execSql(catalogue_, "INSERT INTO Alblums (Artist) VALUES ('Before')");
    QByteArray csv = "Artist,Title\n";
    // Enough rows that checking them is long work, with progress to report before it ends.
    for (int i = 0; i < 20000; ++i) {
        csv += "Artist " + QByteArray::number(i) + ",Title\n";
    }
    for (const TransferStage when :
         {TransferStage::ReadingCatalogue, TransferStage::CheckingRows}) {
        // A new token for each stage, so the second import does not start out cancelled.
        CancelToken token;
        TransferProgress progress;
        progress.cancel = &token;
        bool seen = false;
        progress.report = [&](TransferStage stage, std::int64_t done, std::int64_t) {
            // While the catalogue is read the first report is enough, even with nothing done yet,
            // as there is just one album to read. While rows are checked it waits for done > 0, so
            // the cancel arrives with part of the file already behind it.
            if (stage == when && (done > 0 || when == TransferStage::ReadingCatalogue)) {
                seen = true;
                token.cancel();
            }
        };
        const ImportSummary s = import(csv, true, false, progress);
        // Tells a stage that was never reported apart from a cancel that was not obeyed.
        EXPECT_TRUE(seen);
        EXPECT_TRUE(s.cancelled);
        EXPECT_FALSE(s.stored);
        EXPECT_EQ(albums(catalogue_).size(), 1);
    }
}

// The collection export as people have published it: rows without their last, empty column,
// padded names, the database's 0 for an unknown year, numbered labels.
TEST_F(CsvImportTest, OnlineExportAsPublishedImportsWhole) {
    const QByteArray header =
        "Catalog#,Artist,Title,Label,Format,Rating,Released,release_id,CollectionFolder,"
        "Date Added,Collection Media Condition,Collection Sleeve Condition,Collection Notes";
    // The first three rows have 12 fields where the header has 13: the empty Collection Notes is
    // left off together with its separator. Such a row is taken as if the field were there and
    // empty.
    const QList<QByteArray> rows = {
        "4AD0237,The National ,High Violet ,4AD ,\"CD, Album\",,2010,1,U,2020-01-01 00:00:00,,",
        "HR-1,Laufey (2),Bewitched,\"Human Records (2), AWAL (3)\",LP,,0,2,U,2021-02-03 10:00:00,,",
        "X,  Can  ,Tago Mago,United Artists Records (12) ,LP,,,3,U,,,",
        "Y,Faust,IV,Virgin,LP,,1973-00-00,4,U,2022-03-04 05:06:07,M,M,gatefold",
    };
    // The first album is the one put in beforehand. Its media type and year stay NULL although the
    // file has both: a duplicate is skipped, not merged into the album it matches. The year 0
    // becomes NULL too.
    const QStringList expected = {
        "'The National'|'High Violet'|'4AD'|NULL|NULL|NULL|NULL|NULL|NULL",
        "'Laufey'|'Bewitched'|'Human Records'|'Vinyl'|NULL|NULL|NULL|'2021-02-03'|NULL",
        "'Can'|'Tago Mago'|'United Artists Records'|'Vinyl'|NULL|NULL|NULL|NULL|NULL",
        "'Faust'|'IV'|'Virgin'|'Vinyl'|NULL|NULL|1973|'2022-03-04'|'gatefold'",
    };
    for (const char* bom : {"", "\xEF\xBB\xBF"}) {
        for (const char* end : {"\n", "\r\n"}) {
            // The catalogue holds the names without spaces while the file has "The National ",
            // "High Violet " and "4AD ". The row is a duplicate only if values are trimmed before
            // they are compared.
            test::execSql(catalogue_, "DELETE FROM Alblums; INSERT INTO Alblums (Artist, Title, "
                                      "Label) VALUES ('The National', 'High Violet', '4AD')");
            QByteArray csv = bom + header + end;
            for (const QByteArray& row : rows) {
                csv += row + end;
            }
            const ImportSummary s = import(csv, storing());
            const std::string variant =
                std::string(*bom ? "BOM " : "") + (*end == '\r' ? "CRLF" : "LF");
            EXPECT_EQ(s.refusedInAll(), 0) << variant;
            EXPECT_EQ(s.duplicates, 1) << variant; // trimmed, as stored
            EXPECT_EQ(albums(catalogue_), expected) << variant;
        }
    }
}

// Other layouts keep every value as it is; a whole number written with a zero fraction is a
// year everywhere.
TEST_F(CsvImportTest, RowsAsSpreadsheetsWriteThem) {
    struct Case {
        QByteArray csv;
        QStringList stored;
        std::int64_t emptyRows;
    };
    // Values of "Can " keep their space here, unlike in the online layout. A row of empty fields
    // is skipped and counted, whether the fields are bare or quoted; in the first case that makes
    // two separator rows and one blank line. Under the catalogue's full header the same kind of
    // row is kept, so an album with no values survives an export and import.
    const Case cases[] = {
        // Blank and separator-only rows skipped; short rows and empty extra fields taken.
        {"Artist,Title,Year\n,,\nCan ,Tago Mago,1971.0\n\n,,\nFaust,IV\nNeu!,Neu!,-5.00,,\n",
         {"'Can '|'Tago Mago'|NULL|NULL|NULL|NULL|1971|NULL|NULL",
          "'Faust'|'IV'|NULL|NULL|NULL|NULL|NULL|NULL|NULL",
          "'Neu!'|'Neu!'|NULL|NULL|NULL|NULL|-5|NULL|NULL"},
         3},
        {"Artist;Year\r\n\"\";\"\"\r\nA;\"2001.000\"\r\n",
         {"'A'|NULL|NULL|NULL|NULL|NULL|2001|NULL|NULL"},
         1},
        // Our own export: a row of separators alone is an album with no value.
        {"Artist,Title,Label,Music Type,Media Type,Value,Year Recorded,Date Purchased,Notes\r\n"
         ",,,,,,,,\r\nA,,,,,,1969.0,,\r\n",
         {"NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL",
          "'A'|NULL|NULL|NULL|NULL|NULL|1969|NULL|NULL"},
         0},
        {"Catalog#,Artist,Title,Label,Format,Rating,Released,release_id\nX,A,T,L,,,1969.0,1\n",
         {"'A'|'T'|'L'|NULL|NULL|NULL|1969|NULL|NULL"},
         0},
    };
    for (const Case& c : cases) {
        test::execSql(catalogue_, "DELETE FROM Alblums");
        const ImportSummary s = import(c.csv, storing());
        EXPECT_EQ(s.refusedInAll(), 0) << c.csv.toStdString();
        EXPECT_EQ(s.emptyRows, c.emptyRows) << c.csv.toStdString();
        EXPECT_EQ(albums(catalogue_), c.stored) << c.csv.toStdString();
    }
    // A fraction is dropped only when it is all zeros with digits on both sides of the point. A
    // half, a missing side and an exponent are refused, with the text quoted as it was written.
    for (const QByteArray year : {"1969.5", "1969.", ".0", "1e3.0"}) {
        const ImportSummary s = import("Artist,Year\nA," + year + "\n", false);
        ASSERT_EQ(s.refusedRows.size(), 1u) << year.toStdString();
        EXPECT_EQ(s.refusedRows[0].reason,
                  "Year Recorded accepts a whole number from -32768 to 32767, not \"" +
                      QString::fromUtf8(year) + "\"");
    }
}

// Rows with no Artist, Title and Label are the same album only when every field is.
TEST_F(CsvImportTest, AlbumsWithoutArtistTitleAndLabelAreComparedWhole) {
    test::execSql(catalogue_,
                  "INSERT INTO Alblums (MediaType, YearRecorded) VALUES ('Vinyl', 1970);"
                  "INSERT INTO Alblums (Notes) VALUES ('Found in the attic')");
    // With all three naming fields empty, comparing only those would make every such row a
    // duplicate of the others. Comparing the rest as well, case folded, leaves two duplicates: the
    // Vinyl of 1970 and the attic note.
    const ImportSummary s = import("Artist,Title,Label,Media Type,Year,Notes\n"
                                   ",,,VINYL,1970,\n"           // the same
                                   ",,,Vinyl,1971,\n"           // another year
                                   ",,,,,found in the attic\n"  // the same
                                   ",,,,,Found on the stairs\n" // other notes
                                   "\"\",\"\",,CD,,\n",         // empty texts are no value
                                   storing());
    EXPECT_EQ(s.duplicates, 2);
    EXPECT_EQ(s.accepted, 3);
    // Two albums from the start and three accepted.
    EXPECT_EQ(albums(catalogue_).size(), 5);
}

TEST_F(CsvImportTest, LongValuesAreShortenedOnlyWhenAskedAndWholeCharactersOnly) {
    const QByteArray title = "Teach The Youth: Barrington Levy & Friends At Joe Gibbs 1980+85";
    // 39 letters and a guitar: cut after the guitar, never inside it.
    const QByteArray guitar = QByteArray(39, 'g') + "\xF0\x9F\x8E\xB8" + "tail";
    const QByteArray csv = "Artist,Title,Year\nBarrington Levy," + title + ",1981\n" + "Band," +
                           guitar + ",1999\n" + "Bad," + title + ",soon\n" + "Fine,Short,2000\n";
    const ImportSummary refused = import(csv, storing());
    EXPECT_FALSE(refused.stored);
    EXPECT_EQ(refused.longRows, 2);
    EXPECT_EQ(refused.longRowsNew, 2);
    // Counted even though shortening is off: it says how many values would be cut. The long title
    // in the row with the bad year is not among them.
    EXPECT_EQ(refused.shortenedValues, 2);
    EXPECT_EQ(refused.refused, 1); // a long title and a bad year: refused for the year
    EXPECT_TRUE(refused.refusedRows[0].reason.startsWith("Year Recorded"));
    ASSERT_EQ(refused.longRowsListed.size(), 2u);
    EXPECT_EQ(longValuesText(refused.longRowsListed[1].values, true),
              QString::fromUtf8("Title shortened from 44 to 40 characters (\"" + guitar.left(43) +
                                "\xE2\x80\xA6\")"));
    EXPECT_TRUE(albums(catalogue_).isEmpty());

    ImportOptions shorten = storing(true);
    // Shortening cannot mend the year "soon", so that row is still refused and the others are
    // stored only with this set.
    shorten.storeWhenRefused = true;
    const ImportSummary s = import(csv, shorten);
    EXPECT_TRUE(s.stored);
    EXPECT_EQ(s.accepted, 3);
    EXPECT_EQ(s.shortenedValues, 2);
    EXPECT_EQ(albums(catalogue_),
              QStringList({"'Barrington Levy'|'" + QString::fromUtf8(title.left(40)) +
                               "'|NULL|NULL|NULL|NULL|1981|NULL|NULL",
                           "'Band'|'" + QString::fromUtf8(guitar.left(43)) +
                               "'|NULL|NULL|NULL|NULL|1999|NULL|NULL",
                           "'Fine'|'Short'|NULL|NULL|NULL|NULL|2000|NULL|NULL"}));
}

// Every character of a value is kept, a U+FEFF at its start included, at, below and above
// each field's length in characters and in bytes.
TEST_F(CsvImportTest, ValuesAroundTheirLimitKeepEveryCharacter) {
    // One character in a QString but three bytes in UTF-8, so a length taken in bytes and one
    // taken in characters differ for every value that starts with it.
    const QString bom(QChar(0xFEFF));
    QStringList values;
    for (const Field f : kUserFields) {
        const int size = fieldDef(f).size;
        if (fieldDef(f).type != FieldType::Text) {
            continue;
        }
        // At the limit in characters (more in bytes), below it, at it in bytes, over it.
        for (const QString& value : {bom + QString(size - 1, 'x'), bom + QString(size - 2, 'y'),
                                     QString(size, 'z'), bom + QString(size, 'w')}) {
            values << value;
        }
    }
    // A file of four rows for each field.
    int at = 0;
    // Must go through the fields in the same order and skip the same ones as the loop above,
    // because values is a flat list and at points to the four that belong to this field.
    for (const Field f : kUserFields) {
        if (fieldDef(f).type != FieldType::Text) {
            continue;
        }
        test::execSql(catalogue_, "DELETE FROM Alblums");
        // The file has one column and starts with the field's name, so each U+FEFF stands at the
        // start of a row, not of the file. There it is text to keep, not a byte order mark to
        // drop.
        QByteArray csv = fieldCaption(f).toUtf8() + "\n";
        for (int form = 0; form < 4; ++form) {
            csv += values[at + form].toUtf8() + "\n";
        }
        const ImportSummary s = import(csv, storing(true));
        // Only the fourth value is over the limit. The first is exactly at it in characters,
        // although two bytes longer than that.
        EXPECT_EQ(s.longRows, 1) << fieldCaption(f).toStdString();
        Database db = Database::open(catalogue_, Database::Mode::ReadOnly);
        // A column name cannot be bound as a parameter, so it is put into the SQL text. Ordering
        // by the key gives the rows in the order of the file.
        Statement read = db.prepare(
            ("SELECT " + QByteArray(fieldDef(f).name) + " FROM Alblums ORDER BY Alblum_ID")
                .constData());
        QStringList stored;
        while (read.step()) {
            const QByteArrayView v = read.columnUtf8(0);
            // QString::fromUtf8 and a decoder without this flag would drop a U+FEFF at the start
            // and make a correct value look damaged. The decoder remembers whether it is at the
            // start, so each value gets its own.
            QStringDecoder exact(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
            stored << exact.decode(v);
        }
        const int size = fieldDef(f).size;
        // Cut to size characters, the last value keeps the U+FEFF as one of them and loses one w.
        // With a size of 40 that is the mark and 39 letters.
        EXPECT_EQ(stored, QStringList({values[at], values[at + 1], values[at + 2],
                                       bom + QString(size - 1, 'w')}))
            << fieldCaption(f).toStdString();
        at += 4;
    }
}

TEST_F(CsvImportTest, AFileNotInUtf8IsReadAsWindows1252WhenAsked) {
    const QByteArray csv =
        "Artist,Title,Rating\nBj\xF6rk,Post,\xB5\nCan,Caf\xE9 \x80\x93,1\nPlain,Text,2\n";
    const ImportSummary asUtf8 = import(csv, storing());
    EXPECT_TRUE(asUtf8.notUtf8);
    EXPECT_EQ(asUtf8.notUtf8Rows, 2);
    // The example shows the text as Windows-1252 would read it, so a user can judge whether that
    // is the right encoding.
    EXPECT_EQ(asUtf8.notUtf8Example, QString::fromUtf8("line 2: \"Bj\xC3\xB6rk\""));
    // "Plain,Text" does not count: pure ASCII is the same in both encodings. Only valid UTF-8
    // beyond ASCII counts, as that is what would change.
    EXPECT_EQ(asUtf8.utf8Rows, 0);
    // A file of UTF-8 with one broken byte: reading it as Windows-1252 would change the rest.
    const ImportSummary mixed =
        import("Artist\nBj\xC3\xB6rk\nSigur R\xC3\xB3s\nBj\xF6rk\nCan\n", false);
    EXPECT_TRUE(mixed.notUtf8);
    // Björk and Sigur Rós; the broken row and the plain "Can" are left out.
    EXPECT_EQ(mixed.utf8Rows, 2);
    EXPECT_EQ(
        utf8RowsWarning(mixed.utf8Rows),
        "Careful: 2 other rows are UTF-8 text, which would change when read as Windows-1252.");
    ASSERT_EQ(asUtf8.refusedRows.size(), 2u);
    EXPECT_EQ(asUtf8.refusedRows[0].reason,
              "Artist is not UTF-8 text (is the file saved in another encoding?)");
    EXPECT_EQ(asUtf8.refusedRows[1].reason,
              "Title is not UTF-8 text (is the file saved in another encoding?)");
    EXPECT_TRUE(albums(catalogue_).isEmpty());

    // Each byte is now one character: F6 is ö, E9 is é, 80 is the euro sign and 93 an opening
    // quotation mark. They are stored as UTF-8.
    const ImportSummary s = import(csv, storing(false, TextEncoding::Windows1252));
    EXPECT_FALSE(s.notUtf8);
    EXPECT_EQ(s.encoding, TextEncoding::Windows1252);
    EXPECT_EQ(albums(catalogue_),
              QStringList(
                  {QString::fromUtf8("'Bj\xC3\xB6rk'|'Post'|NULL|NULL|NULL|NULL|NULL|NULL|NULL"),
                   QString::fromUtf8("'Can'|'Caf\xC3\xA9 \xE2\x82\xAC\xE2\x80\x9C'|NULL|NULL|NULL|"
                                     "NULL|NULL|NULL|NULL"),
                   "'Plain'|'Text'|NULL|NULL|NULL|NULL|NULL|NULL|NULL"}));
}

TEST_F(CsvImportTest, FileChangedSinceItWasCheckedStoresNothing) {
    const QString path = writeFile(QStringLiteral("in.csv"), "Artist\nA\n");
    Database db = openCatalogue(catalogue_);
    ImportOptions check;
    // The default options only check, and the summary carries a hash of the file that was checked.
    const ImportSummary first = importCsvFile(db, path, check);
    // The new content has the same length as the old, so comparing sizes would not notice the
    // change.
    writeFile(QStringLiteral("in.csv"), "Artist\nB\n");
    ImportOptions store;
    store.store = true;
    store.expectedFileHash = first.fileHash;
    EXPECT_THROW(importCsvFile(db, path, store), TransferError);
    EXPECT_TRUE(albums(catalogue_).isEmpty());
    // With the old content back the same options store the file, although it has been written
    // twice since the check: the content counts, not the time of writing.
    writeFile(QStringLiteral("in.csv"), "Artist\nA\n");
    EXPECT_TRUE(importCsvFile(db, path, store).stored);
}

TEST_F(CsvImportTest, AFolderOrAMissingFileIsRefusedByName) {
    Database db = openCatalogue(catalogue_);
    // A folder exists under its name but cannot be read as a file. Both must be refused with the
    // full path in the message, and not pass as an empty file.
    for (const QString& path : {dir_.path(), file(QStringLiteral("missing.csv"))}) {
        try {
            importCsvFile(db, path, {});
            ADD_FAILURE() << "not refused";
        } catch (const TransferError& e) {
            EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
        }
    }
}

} // namespace
} // namespace cw
