// The command line's --import and --export, run in a folder of their own as a user would.
#include "app/command_line.h"
#include "store/catalogue_file.h"
#include "store/catalogue_lock.h"
#include "support/test_support.h"
#include "transfer/transfer_command.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTextStream>
#include <gtest/gtest.h>

namespace cw {
namespace {

// Puts arguments through the real parser and the transfer command against a catalogue in a
// temporary current folder, then checks the exit status, the exact text on each stream and the
// rows left on disk. Most tests call run(), which works inside the test process and captures both
// streams as strings. The last two start the built command as a process, because what it prints
// depends on whether its output is a pipe or a terminal. Runs within one test share the folder, so
// a later run sees the catalogue an earlier one left, unless the test removes it.
struct Outcome {
    // The tests expect 0, 1 or 2, so a status that was left unset matches none of them.
    int status = -1;
    QString out;
    QString err;
};

class TransferCommandTest : public ::testing::Test {
protected:
    // The streams append to the strings inside o through pointers, so o is declared before them
    // and outlives them. A command line the parser refuses never reaches runTransferCommand; it
    // comes back as status 1 with the message in err and nothing in out.
    Outcome run(const QStringList& args) {
        Outcome o;
        QTextStream out(&o.out);
        QTextStream err(&o.err);
        // The program's one parser reads the arguments, as the program does.
        const CommandLine command = parseCommandLine(args);
        if (command.action != CommandLine::Action::Transfer) {
            // As the program prints a refusal.
            o.status = 1;
            o.err = QStringLiteral("cratewise: %1\n").arg(command.error);
            return o;
        }
        o.status = runTransferCommand(command.transfer, out, err);
        return o;
    }
    // No argument names the catalogue: the command finds it under this name in the current folder,
    // and its summary line prints the same name.
    QString catalogue() const { return folder.file(QStringLiteral("Cratewise Data.cwf")); }
    void write(const QString& name, const QByteArray& bytes) {
        test::writeAll(folder.file(name), bytes);
    }
    // Opens a connection of its own for each count, so it sees only what an import has committed
    // to the file. Where the catalogue may not exist, the caller checks for the file first.
    std::int64_t stored() const {
        Database db = Database::open(catalogue(), Database::Mode::ReadOnly);
        return db.queryInt("SELECT count(*) FROM Alblums");
    }

    // Made anew for each test, since GoogleTest constructs a fixture object per test. Relative
    // names such as a.csv in the arguments resolve against this folder.
    test::TempCurrentDir folder;
};

TEST_F(TransferCommandTest, ImportMakesTheCatalogueAndSaysWhatItDidInOneLine) {
    write("a.csv", "Artist,Title\nCan,Tago Mago\nNeu!,Neu!\n");
    const Outcome o = run({"--import", "a.csv"});
    EXPECT_EQ(o.status, 0) << o.err.toStdString();
    EXPECT_EQ(o.out, "Imported 2 albums from \"a.csv\" into \"Cratewise Data.cwf\".\n");
    EXPECT_EQ(o.err, ""); // no progress line when err is not a terminal
    EXPECT_EQ(stored(), 2);

    // The same file again: both albums are found in the catalogue, so nothing is added, and that
    // still counts as success with status 0.
    const Outcome again = run({"--import", "a.csv"});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out, "Nothing to import from \"a.csv\"; 2 albums already in the catalogue "
                         "skipped.\n");
    EXPECT_EQ(stored(), 2);
}

TEST_F(TransferCommandTest, RefusedRowsStoreNothingAndExitTwoUnlessSkipped) {
    write("a.csv", "Artist,Year,Rating\nCan,1971,5\nNeu!,soon,4\nFaust,1e3,3\n");
    const Outcome refused = run({"--import", "a.csv"});
    EXPECT_EQ(refused.status, 2);
    // The rows and the summary that refers to them on one stream.
    EXPECT_TRUE(refused.out.startsWith("\"a.csv\" line 3: Year Recorded accepts a whole number"))
        << refused.out.toStdString();
    EXPECT_TRUE(refused.out.contains("\"a.csv\" line 4: ")) << refused.out.toStdString();
    EXPECT_TRUE(refused.out.endsWith(
        "\nNothing imported from \"a.csv\": 2 rows refused (listed above); 1 album would be "
        "imported with --skip-refused; columns not imported: Rating.\n"))
        << refused.out.toStdString();
    EXPECT_EQ(refused.err, "");
    // The catalogue made for the import went again: the folder is as it was.
    EXPECT_FALSE(QFile::exists(catalogue()));

    // With --skip-refused the two bad rows no longer make the status 2, but the dry run must still
    // leave no catalogue behind.
    const Outcome dry = run({"--import", "a.csv", "--dry-run", "--skip-refused"});
    EXPECT_EQ(dry.status, 0);
    EXPECT_TRUE(dry.out.contains("\nChecked \"a.csv\": 1 album would be imported; 2 rows refused "
                                 "skipped (listed above)"))
        << dry.out.toStdString();
    EXPECT_TRUE(dry.out.endsWith("nothing was stored (dry run).\n"));
    EXPECT_FALSE(QFile::exists(catalogue()));

    // The same options without --dry-run store the one good row and create the catalogue.
    const Outcome skipped = run({"--import", "a.csv", "--skip-refused"});
    EXPECT_EQ(skipped.status, 0);
    EXPECT_TRUE(skipped.out.contains("\nImported 1 album from \"a.csv\""));
    EXPECT_EQ(stored(), 1);
}

TEST_F(TransferCommandTest, ACatalogueInUseIsRefusedWithTheProgramsMessage) {
    createCatalogueFile(catalogue());
    write("a.csv", "Artist\nCan\n");
    // Held until the test ends, so import and export both meet the lock. The count after the loop
    // is read while it is still held, through a plain database connection that does not ask for
    // the lock.
    CatalogueLock held(catalogue());
    for (const QStringList& args :
         {QStringList{"--import", "a.csv"}, QStringList{"--export", "b.csv"}}) {
        const Outcome o = run(args);
        EXPECT_EQ(o.status, 1);
        EXPECT_TRUE(
            o.err.startsWith(QStringLiteral("cratewise: The catalogue \"%1\" is in use by a "
                                            "Cratewise that cannot be asked from here")
                                 .arg(catalogue())))
            << o.err.toStdString();
        EXPECT_EQ(o.out, "");
    }
    EXPECT_EQ(stored(), 0);
    EXPECT_FALSE(QFile::exists(folder.file("b.csv")));
}

TEST_F(TransferCommandTest, ExportWritesTheCatalogueAndRefusesToOverwriteIt) {
    // The line break inside the quoted Notes must survive import and export. The exported row has
    // nine fields, so seven empty ones stand between Can and the notes; rows end in CR LF while
    // the break within the field stays LF.
    write("a.csv", "Artist,Notes\nCan,\"x\ny\"\n");
    ASSERT_EQ(run({"--import", "a.csv"}).status, 0);
    const Outcome o = run({"--export", "b.csv"});
    EXPECT_EQ(o.status, 0) << o.err.toStdString();
    EXPECT_EQ(o.out, "Exported 1 album to \"b.csv\".\n");
    EXPECT_EQ(test::readAll(folder.file("b.csv")),
              "Artist,Title,Label,Music Type,Media Type,Value,Year Recorded,Date Purchased,"
              "Notes\r\nCan,,,,,,,,\"x\ny\"\r\n");

    // Comparing bytes shows that the refusal comes before the target is opened for writing, which
    // would already have emptied the catalogue.
    const QByteArray before = test::readAll(catalogue());
    const Outcome self = run({"--export", "Cratewise Data.cwf"});
    EXPECT_EQ(self.status, 1);
    EXPECT_TRUE(self.err.contains("it is the catalogue itself")) << self.err.toStdString();
    EXPECT_EQ(test::readAll(catalogue()), before);

    const Outcome nowhere = run({"--export", "no such folder/b.csv"});
    EXPECT_EQ(nowhere.status, 1);
    EXPECT_TRUE(nowhere.err.startsWith("cratewise: Cannot write \"no such folder/b.csv\": "))
        << nowhere.err.toStdString();
}

TEST_F(TransferCommandTest, AHeaderOfMoreThanAThousandColumnsIsRefused) {
    // 1001 is the first count over the limit of 1000; 600000 is far beyond it and must give the
    // same message with the full count.
    for (const int columns : {1001, 600000}) {
        SCOPED_TRACE(columns);
        // Unnamed columns, as a spreadsheet saves a row of empty cells.
        const QByteArray header = "Artist" + QByteArray(columns - 1, ',');
        write("wide.csv", header + "\nHarmonia\n");
        const Outcome o = run({"--import", "wide.csv"});
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.err, QStringLiteral(
                             "cratewise: The first line of \"wide.csv\" has %1 columns; Cratewise "
                             "imports files of at most 1000 columns. Keep the columns "
                             "of the albums' fields and import it again.\n")
                             .arg(columns));
        EXPECT_FALSE(QFile::exists(catalogue()));
    }
}

TEST_F(TransferCommandTest, ExportWithoutACatalogueAndBadArgumentsExitOne) {
    EXPECT_EQ(run({"--export", "b.csv"}).status, 1);
    EXPECT_FALSE(QFile::exists(catalogue()));
    // In turn: an option without its file name, an import option given to an export, both
    // directions at once, and an unknown option.
    for (const QStringList& args :
         {QStringList{"--import"}, QStringList{"--export", "b.csv", "--dry-run"},
          QStringList{"--import", "a.csv", "--export", "b.csv"},
          QStringList{"--import", "a.csv", "--force"}}) {
        const Outcome o = run(args);
        EXPECT_EQ(o.status, 1) << args.join(' ').toStdString();
        // The program's parser refuses them, with the words its own table test checks.
        EXPECT_FALSE(o.err.isEmpty()) << args.join(' ').toStdString();
    }
    const Outcome missing = run({"--import", "missing.csv"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.err.startsWith("cratewise: Cannot import \"missing.csv\""))
        << missing.err.toStdString();
    EXPECT_FALSE(QFile::exists(catalogue()));
}

// Files as collectors have them, through the command line as a new user would run it.
TEST_F(TransferCommandTest, FilesAsCollectorsHaveThemImportWhole) {
    // The byte order mark is a literal of its own because a hex escape takes every hex digit that
    // follows, so "\xBF" would swallow the C of "Catalog#". The rows hold 12 fields under 13
    // headings, a comma inside quotes and a release year of 0, and must all import.
    const QByteArray online =
        "\xEF\xBB\xBF"
        "Catalog#,Artist,Title,Label,Format,Rating,Released,release_id,CollectionFolder,"
        "Date Added,Collection Media Condition,Collection Sleeve Condition,Collection Notes\r\n"
        "4AD0237,The National ,High Violet ,4AD ,\"CD, Album\",,2010,1,U,2020-01-01 00:00:00,,\r\n"
        "HR-1,Laufey (2),Bewitched,Human Records (2),LP,,0,2,U,2021-02-03 10:00:00,,\r\n";
    // The first title has 63 characters, 23 more than the field's 40; the second row is there to
    // show that it imports beside a shortened one.
    const QByteArray longTitle =
        "Artist,Title\nBarrington Levy,Teach The Youth: Barrington Levy & Friends At Joe Gibbs "
        "1980+85\nCan,Tago Mago\n";
    struct Case {
        QByteArray csv;
        QStringList args;
        int status;
        QStringList says; // parts of what is printed on stdout
        // 0 also stands for a run that left no catalogue file.
        std::int64_t stored;
    };
    // Byte F6 is not valid UTF-8 here but is ö in Windows-1252, so the file is refused with a hint
    // until --encoding names it. In the last case two rows of bare commas and one blank line make
    // the 3 empty rows, and the year 1971.0 is accepted as a whole number.
    const Case cases[] = {
        {online, {}, 0, {"Imported 2 albums from \"a.csv\""}, 2},
        {"Artist;Title;Year\r\nBj\xF6rk;Post;1995\r\n",
         {},
         2,
         {"\"a.csv\" line 2: Artist is not UTF-8 text",
          "\nThis file is not UTF-8; it reads as Windows-1252 (Western European) (line 2: "
          "\"Bj\xC3\xB6rk\"). To read it so, import it with --encoding windows-1252.\n"},
         0},
        {"Artist;Title;Year\r\nBj\xF6rk;Post;1995\r\n",
         {"--encoding", "windows-1252"},
         0,
         {"Imported 1 album", "read as Windows-1252 (Western European)"},
         1},
        {longTitle,
         {},
         2,
         {"\"a.csv\" line 2: Title accepts up to 40 characters; this one has 63 (\"Teach",
          "1 row refused (listed above), all only for values longer than their field "
          "(--shorten-long imports it shortened)"},
         0},
        {longTitle,
         {"--shorten-long"},
         0,
         {"\"a.csv\" line 2: Title shortened from 63 to 40 characters (\"Teach",
          "Imported 2 albums from \"a.csv\" into \"Cratewise Data.cwf\"; 1 value shortened "
          "(listed above)."},
         2},
        {"Artist,Title,Year\n,,\nCan,Tago Mago,1971.0\n,,\n\nNeu!,Neu!,1972\n",
         {},
         0,
         {"Imported 2 albums from \"a.csv\" into \"Cratewise Data.cwf\"; 3 empty rows skipped."},
         2},
    };
    // A copy that can grow: the six cases above plus three variants of the online export. mid(3)
    // drops the three bytes of the mark.
    std::vector<Case> all(std::begin(cases), std::end(cases));
    // The online export also without its mark and with LF line ends.
    for (const QByteArray& variant : {online.mid(3), QByteArray(online).replace("\r\n", "\n"),
                                      online.mid(3).replace("\r\n", "\n")}) {
        all.push_back({variant, {}, 0, {"Imported 2 albums from \"a.csv\""}, 2});
    }
    for (const Case& c : all) {
        // Without this, albums from the case before would be skipped as already stored and the
        // counts would be wrong.
        QFile::remove(catalogue());
        write("a.csv", c.csv);
        const Outcome o = run(QStringList{"--import", "a.csv"} + c.args);
        const std::string what = (c.csv.left(20) + " " + c.args.join(' ').toUtf8()).toStdString();
        EXPECT_EQ(o.status, c.status) << what << o.out.toStdString() << o.err.toStdString();
        for (const QString& part : c.says) {
            EXPECT_TRUE(o.out.contains(part)) << what << ": " << o.out.toStdString();
        }
        // Refused rows and the encoding hint go to stdout, so err stays empty even when the status
        // is 2.
        EXPECT_EQ(o.err, "") << what;
        EXPECT_EQ(QFile::exists(catalogue()) ? stored() : 0, c.stored) << what;
    }
}

TEST_F(TransferCommandTest, RowsPastTheListedOnesAreCountedInWords) {
    // The first 100 refused rows are listed, so 101 leaves one over and 102 leaves two, which
    // covers the singular and the plural wording.
    for (const int bad : {101, 102}) {
        QByteArray csv = "Artist,Year\n";
        for (int i = 0; i < bad; ++i) {
            csv += "A,soon\n";
        }
        write("a.csv", csv);
        const Outcome o = run({"--import", "a.csv", "--dry-run"});
        EXPECT_TRUE(o.out.contains(bad == 101 ? "\n... and 1 more row refused.\n"
                                              : "\n... and 2 more rows refused.\n"))
            << o.out.toStdString();
    }
}

TEST_F(TransferCommandTest, ExportForASpreadsheetProtectsFormulas) {
    createCatalogueFile(catalogue());
    // Written by SQL so the values reach the catalogue without passing through the import. The
    // first row's fields begin with =, +, @, - and a tab, and the second row's notes with a
    // carriage return; "a=b" has its sign in the middle and must stay unprotected.
    test::execSql(catalogue(),
                  "INSERT INTO Alblums (Artist, Title, Label, Value, YearRecorded, "
                  "Notes) VALUES ('=HYPERLINK(\"x\")', '+1', '@SUM(A1)', '-5', -12, "
                  "char(9) || 'tab'), ('a=b', 'x', NULL, NULL, NULL, char(13) || 'r')");
    ASSERT_EQ(run({"--export", "plain.csv"}).status, 0);
    EXPECT_EQ(test::readAll(folder.file("plain.csv")),
              "Artist,Title,Label,Music Type,Media Type,Value,Year Recorded,Date Purchased,"
              "Notes\r\n\"=HYPERLINK(\"\"x\"\")\",+1,@SUM(A1),,,-5,-12,,\ttab\r\n"
              "a=b,x,,,,,,,\"\rr\"\r\n");
    // Each field that begins with one of those characters gets an apostrophe in front, negative
    // numbers included. In a quoted field it goes inside the quotes, before the carriage return
    // for example.
    const Outcome o = run({"--export", "sheet.csv", "--for-spreadsheet"});
    EXPECT_EQ(o.status, 0) << o.err.toStdString();
    EXPECT_EQ(test::readAll(folder.file("sheet.csv")),
              "Artist,Title,Label,Music Type,Media Type,Value,Year Recorded,Date Purchased,"
              "Notes\r\n\"'=HYPERLINK(\"\"x\"\")\",'+1,'@SUM(A1),,,'-5,'-12,,'\ttab\r\n"
              "a=b,x,,,,,,,\"'\rr\"\r\n");
    // Two options that belong to the other direction, and an encoding name that is not known.
    for (const QStringList& args : {QStringList{"--import", "a.csv", "--for-spreadsheet"},
                                    QStringList{"--export", "b.csv", "--shorten-long"},
                                    QStringList{"--import", "a.csv", "--encoding", "ebcdic"}}) {
        const Outcome refused = run(args);
        EXPECT_EQ(refused.status, 1) << args.join(' ').toStdString();
        EXPECT_TRUE(refused.err.startsWith("cratewise: ")) << refused.err.toStdString();
    }
}

// The command as its own process with no display, its output piped: no progress line.
TEST_F(TransferCommandTest, RunsWithoutADisplayAndPrintsNoProgressWhenPiped) {
    QByteArray csv = "Artist,Title\n";
    for (int i = 0; i < 5000; ++i) {
        csv += "Artist " + QByteArray::number(i) + ",Title\n";
    }
    write("a.csv", csv);
    QProcess cli;
    cli.setWorkingDirectory(folder.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // A platform named here, such as offscreen, could hide that the command needs a display.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    cli.setProcessEnvironment(env);
    cli.start(QStringLiteral(CW_TRANSFER_CLI), {"--import", "a.csv"});
    // False on a timeout or a failed start, so the exit code and output below are read only from a
    // finished process.
    ASSERT_TRUE(cli.waitForFinished(30000));
    EXPECT_EQ(cli.exitCode(), 0);
    EXPECT_EQ(cli.readAllStandardOutput(),
              "Imported 5000 albums from \"a.csv\" into \"Cratewise Data.cwf\".\n");
    EXPECT_EQ(cli.readAllStandardError(), "");
}

// On a terminal (a pseudo-terminal made by script(1)) a progress line shows and is cleared.
TEST_F(TransferCommandTest, ShowsAProgressLineOnATerminal) {
    QByteArray csv = "Artist,Title\n";
    for (int i = 0; i < 20000; ++i) {
        csv += "Artist " + QByteArray::number(i) + ",Title\n";
    }
    write("a.csv", csv);
    QProcess cli;
    cli.setWorkingDirectory(folder.path());
    // -q drops script's own messages, -e passes on the command's exit status so that exitCode()
    // below checks the import, and -c hands the line to a shell, hence the quotes around the path.
    // The typescript goes to /dev/null.
    cli.start(QStringLiteral("script"),
              {"-qec", QStringLiteral("'%1' --import a.csv").arg(QStringLiteral(CW_TRANSFER_CLI)),
               "/dev/null"});
    if (!cli.waitForStarted(10000)) {
        GTEST_SKIP() << "script(1) is not installed";
    }
    ASSERT_TRUE(cli.waitForFinished(30000));
    EXPECT_EQ(cli.exitCode(), 0);
    const QByteArray shown = cli.readAllStandardOutput();
    // "\r\033[K" goes back to the first column and erases the line. The summary starts with it
    // too, so no progress text remains beside it.
    EXPECT_TRUE(shown.contains("\r\033[KImporting \"a.csv\": 0%")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("\r\033[KImported 20000 albums from \"a.csv\""))
        << shown.toStdString();
}

} // namespace
} // namespace cw
