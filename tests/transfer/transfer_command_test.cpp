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

struct Outcome {
    int status = -1;
    QString out;
    QString err;
};

class TransferCommandTest : public ::testing::Test {
protected:
    Outcome run(const QStringList& args) {
        Outcome o;
        QTextStream out(&o.out);
        QTextStream err(&o.err);
        // The program's one parser reads the arguments, as the program does.
        const CommandLine command = parseCommandLine(args);
        if (command.action != CommandLine::Action::Transfer) {
            o.status = 1;
            o.err = command.error;
            return o;
        }
        o.status = runTransferCommand(command.transfer, out, err);
        return o;
    }
    QString catalogue() const { return folder.file(QStringLiteral("Cratewise Data.cwf")); }
    void write(const QString& name, const QByteArray& bytes) {
        test::writeAll(folder.file(name), bytes);
    }
    std::int64_t stored() const {
        Database db = Database::open(catalogue(), Database::Mode::ReadOnly);
        return db.queryInt("SELECT count(*) FROM Alblums");
    }

    test::TempCurrentDir folder;
};

TEST_F(TransferCommandTest, ImportMakesTheCatalogueAndSaysWhatItDidInOneLine) {
    write("a.csv", "Artist,Title\nCan,Tago Mago\nNeu!,Neu!\n");
    const Outcome o = run({"--import", "a.csv"});
    EXPECT_EQ(o.status, 0) << o.err.toStdString();
    EXPECT_EQ(o.out, "Imported 2 albums from \"a.csv\" into \"Cratewise Data.cwf\".\n");
    EXPECT_EQ(o.err, ""); // no progress line when err is not a terminal
    EXPECT_EQ(stored(), 2);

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
    EXPECT_TRUE(refused.err.startsWith("\"a.csv\" line 3: Year Recorded accepts a whole number"))
        << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains("\"a.csv\" line 4: ")) << refused.err.toStdString();
    EXPECT_EQ(refused.out, "Nothing imported from \"a.csv\": 2 rows refused (listed above); 1 "
                           "album would be imported with --skip-refused; columns not imported: "
                           "Rating.\n");
    // The catalogue made for the import went again: the folder is as it was.
    EXPECT_FALSE(QFile::exists(catalogue()));

    const Outcome dry = run({"--import", "a.csv", "--dry-run", "--skip-refused"});
    EXPECT_EQ(dry.status, 0);
    EXPECT_TRUE(dry.out.startsWith("Checked \"a.csv\": 1 album would be imported; 2 rows refused "
                                   "skipped"))
        << dry.out.toStdString();
    EXPECT_TRUE(dry.out.endsWith("nothing was stored (dry run).\n"));
    EXPECT_FALSE(QFile::exists(catalogue()));

    const Outcome skipped = run({"--import", "a.csv", "--skip-refused"});
    EXPECT_EQ(skipped.status, 0);
    EXPECT_TRUE(skipped.out.startsWith("Imported 1 album from \"a.csv\""));
    EXPECT_EQ(stored(), 1);
}

TEST_F(TransferCommandTest, ACatalogueInUseIsRefusedWithTheProgramsMessage) {
    createCatalogueFile(catalogue());
    write("a.csv", "Artist\nCan\n");
    CatalogueLock held(catalogue());
    for (const QStringList& args :
         {QStringList{"--import", "a.csv"}, QStringList{"--export", "b.csv"}}) {
        const Outcome o = run(args);
        EXPECT_EQ(o.status, 1);
        EXPECT_TRUE(o.err.startsWith(QStringLiteral("The catalogue \"%1\" is in use by a "
                                                    "Cratewise that cannot be asked from here")
                                         .arg(catalogue())))
            << o.err.toStdString();
        EXPECT_EQ(o.out, "");
    }
    EXPECT_EQ(stored(), 0);
    EXPECT_FALSE(QFile::exists(folder.file("b.csv")));
}

TEST_F(TransferCommandTest, ExportWritesTheCatalogueAndRefusesToOverwriteIt) {
    write("a.csv", "Artist,Notes\nCan,\"x\ny\"\n");
    ASSERT_EQ(run({"--import", "a.csv"}).status, 0);
    const Outcome o = run({"--export", "b.csv"});
    EXPECT_EQ(o.status, 0) << o.err.toStdString();
    EXPECT_EQ(o.out, "Exported 1 album to \"b.csv\".\n");
    EXPECT_EQ(test::readAll(folder.file("b.csv")),
              "Artist,Title,Label,Music Type,Media Type,Value,Year Recorded,Date Purchased,"
              "Notes\r\nCan,,,,,,,,\"x\ny\"\r\n");

    const QByteArray before = test::readAll(catalogue());
    const Outcome self = run({"--export", "Cratewise Data.cwf"});
    EXPECT_EQ(self.status, 1);
    EXPECT_TRUE(self.err.contains("it is the catalogue itself")) << self.err.toStdString();
    EXPECT_EQ(test::readAll(catalogue()), before);

    const Outcome nowhere = run({"--export", "no such folder/b.csv"});
    EXPECT_EQ(nowhere.status, 1);
    EXPECT_TRUE(nowhere.err.startsWith("Cannot write \"no such folder/b.csv\": "))
        << nowhere.err.toStdString();
}

TEST_F(TransferCommandTest, ExportWithoutACatalogueAndBadArgumentsExitOne) {
    EXPECT_EQ(run({"--export", "b.csv"}).status, 1);
    EXPECT_FALSE(QFile::exists(catalogue()));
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
    EXPECT_TRUE(missing.err.contains("\"missing.csv\"")) << missing.err.toStdString();
    EXPECT_FALSE(QFile::exists(catalogue()));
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
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    cli.setProcessEnvironment(env);
    cli.start(QStringLiteral(CW_TRANSFER_CLI), {"--import", "a.csv"});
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
    cli.start(QStringLiteral("script"),
              {"-qec", QStringLiteral("'%1' --import a.csv").arg(QStringLiteral(CW_TRANSFER_CLI)),
               "/dev/null"});
    if (!cli.waitForStarted(10000)) {
        GTEST_SKIP() << "script(1) is not installed";
    }
    ASSERT_TRUE(cli.waitForFinished(30000));
    EXPECT_EQ(cli.exitCode(), 0);
    const QByteArray shown = cli.readAllStandardOutput();
    EXPECT_TRUE(shown.contains("\r\033[KImporting \"a.csv\": 0%")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("\r\033[KImported 20000 albums from \"a.csv\""))
        << shown.toStdString();
}

} // namespace
} // namespace cw
