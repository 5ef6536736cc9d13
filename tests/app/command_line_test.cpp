// The command line is answered from argv before any window or file is made, and a start with
// no display says so in one line. The real executable is run as a user would run it.
#include "app/command_line.h"
#include "app/display_check.h"
#include "support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace cw;
using Action = CommandLine::Action;

namespace {

TEST(CommandLineParse, EachFormIsReadFromTheArgumentsAlone) {
    test::TempCurrentDir folder;
    test::writeAll(folder.file("old.db"), "");
    struct Case {
        QStringList args;
        Action action;
        const char* error; // a part of the message, for Refuse
        QStringList qt;    // what Qt is handed
    };
    const Case cases[] = {
        {{}, Action::OpenWindow, "", {}},
        {{"--version"}, Action::ShowVersion, "", {}},
        {{"-version"}, Action::ShowVersion, "", {}},
        {{"--help"}, Action::ShowHelp, "", {}},
        {{"-h"}, Action::ShowHelp, "", {}},
        {{"--version", "-help"}, Action::ShowHelp, "", {}},
        {{"--help", "--frob"}, Action::Refuse, "frob", {}},
        // Every option of ours with one dash or two, its value after '=' or on its own.
        {{"--import", "a.csv"}, Action::Transfer, "", {}},
        {{"-import", "a.csv"}, Action::Transfer, "", {}},
        {{"--import=a.csv", "--dry-run", "--skip-refused"}, Action::Transfer, "", {}},
        {{"-import=a.csv", "-dry-run"}, Action::Transfer, "", {}},
        {{"--import", "a.csv", "--shorten-long", "--encoding", "windows-1252"},
         Action::Transfer,
         "",
         {}},
        {{"--export", "out.csv"}, Action::Transfer, "", {}},
        {{"--export=out.csv", "--for-spreadsheet", "mine.cwf"}, Action::Transfer, "", {}},
        {{"--frob"}, Action::Refuse, "Unknown option 'frob'", {}},
        {{"-frob=1"}, Action::Refuse, "Unknown option 'frob'", {}},
        {{"--import"}, Action::Refuse, "--import", {}},
        {{"--import", ""}, Action::Refuse, "file name", {}},
        {{"--import="}, Action::Refuse, "file name", {}},
        {{"--dry-run=yes", "--import", "a.csv"}, Action::Refuse, "takes no value", {}},
        {{"--import", "a.csv", "--export", "b.csv"}, Action::Refuse, "together", {}},
        {{"--import", "a.csv", "--import", "b.csv"}, Action::Refuse, "more than once", {}},
        {{"--export", "b.csv", "--dry-run"}, Action::Refuse, "--dry-run goes with --import", {}},
        {{"--skip-refused"}, Action::Refuse, "--skip-refused goes with --import", {}},
        {{"--import", "a.csv", "--for-spreadsheet"},
         Action::Refuse,
         "--for-spreadsheet goes with --export",
         {}},
        {{"--export", "b.csv", "--encoding=latin-1"},
         Action::Refuse,
         "--encoding goes with --import",
         {}},
        // A catalogue to open; one at a time, and a name that is not one is not made.
        {{"mine.cwf"}, Action::OpenWindow, "", {}},
        {{"--", "-odd name.cwf"}, Action::OpenWindow, "", {}},
        {{"old.db"}, Action::OpenWindow, "", {}},
        {{"a.cwf", "b.cwf"}, Action::Refuse, "one catalogue at a time", {}},
        {{"albums.csv"}, Action::Refuse, "there is no catalogue 'albums.csv'", {}},
        // Qt's standard options are handed to Qt, in the form Qt reads.
        {{"-platform", "offscreen"}, Action::OpenWindow, "", {"-platform", "offscreen"}},
        {{"--platform=offscreen"}, Action::OpenWindow, "", {"-platform", "offscreen"}},
        {{"-style", "Fusion", "-reverse", "mine.cwf"},
         Action::OpenWindow,
         "",
         {"-style", "Fusion", "-reverse"}},
        {{"-session", "1a2b3c_4", "-name", "crates", "-display", ":1"},
         Action::OpenWindow,
         "",
         {"-session", "1a2b3c_4", "-name", "crates", "-display", ":1"}},
        {{"-style=Fusion", "--import", "a.csv"}, Action::Transfer, "", {"-style", "Fusion"}},
        {{"-platform"}, Action::Refuse, "--platform needs a value", {}},
        {{"-reverse=1"}, Action::Refuse, "--reverse takes no value", {}},
    };
    for (const Case& c : cases) {
        const CommandLine parsed = parseCommandLine(c.args);
        EXPECT_EQ(int(parsed.action), int(c.action)) << c.args.join(' ').toStdString();
        EXPECT_TRUE(parsed.error.contains(QString::fromUtf8(c.error)))
            << c.args.join(' ').toStdString() << ": " << parsed.error.toStdString();
        EXPECT_EQ(parsed.qtArguments, c.qt) << c.args.join(' ').toStdString();
    }
    using Kind = TransferRequest::Kind;
    const CommandLine import = parseCommandLine(
        {"--import", "a b.csv", "-dry-run", "--encoding=windows-1252", "--shorten-long"});
    EXPECT_EQ(int(import.transfer.kind), int(Kind::Import));
    EXPECT_EQ(import.transfer.file, "a b.csv");
    EXPECT_TRUE(import.transfer.dryRun);
    EXPECT_FALSE(import.transfer.skipRefused);
    EXPECT_TRUE(import.transfer.shortenLong);
    EXPECT_EQ(import.transfer.encoding, "windows-1252");
    EXPECT_EQ(import.transfer.catalogue, folder.file("Cratewise Data.cwf"));

    // The catalogue named is the one path, made absolute at the start, for the import too.
    const CommandLine exported =
        parseCommandLine({"--export", "b.csv", "-for-spreadsheet", "sub/mine.cwf"});
    EXPECT_EQ(int(exported.transfer.kind), int(Kind::Export));
    EXPECT_TRUE(exported.transfer.forSpreadsheet);
    EXPECT_EQ(exported.catalogue, QDir(folder.path()).absoluteFilePath("sub/mine.cwf"));
    EXPECT_EQ(exported.transfer.catalogue, exported.catalogue);
    EXPECT_EQ(parseCommandLine({}).catalogue, folder.file("Cratewise Data.cwf"));
}

TEST(CommandLineParse, TheHelpFitsEightyColumnsAndNamesEveryOption) {
    const QString help = helpText();
    for (const QString& line : help.split('\n')) {
        EXPECT_LE(line.size(), 80) << line.toStdString();
    }
    for (const TransferOption& o : transferOptions()) {
        EXPECT_TRUE(help.contains(QStringLiteral("--%1").arg(QLatin1String(o.name)))) << o.name;
    }
    EXPECT_TRUE(help.contains("[FILE.cwf]"));
}

TEST(DisplayCheck, NamesWhatIsMissingOnlyWhereX11HasNoDisplay) {
    auto env = [](const char* display, const char* wayland, const char* platform) {
        return DisplayEnvironment{display, wayland, platform};
    };
    const QString line = "cratewise: no display found (DISPLAY is not set); run it on a desktop, "
                         "or install Debian's xvfb package and run it under a virtual X server: "
                         "xvfb-run -a cratewise";
    EXPECT_EQ(missingDisplay(env("", "", "")), line);
    EXPECT_EQ(missingDisplay(env("", "", "xcb")), line);
    EXPECT_EQ(missingDisplay(env("", "wayland-0", "xcb")), line);
    EXPECT_EQ(missingDisplay(env("", "", "xcb:nomitshm")), line);
    EXPECT_EQ(*missingDisplay(env("", "", ""), "make run"),
              "cratewise: no display found (DISPLAY is not set); run it on a desktop, or install "
              "Debian's xvfb package and run it under a virtual X server: xvfb-run -a make run");

    EXPECT_FALSE(missingDisplay(env(":7", "", "")));
    EXPECT_FALSE(missingDisplay(env(":7", "", "xcb")));
    // Other platforms are Qt's to judge; a Wayland session may do without X11.
    EXPECT_FALSE(missingDisplay(env("", "", "offscreen")));
    EXPECT_FALSE(missingDisplay(env("", "", "minimal")));
    EXPECT_FALSE(missingDisplay(env("", "", "wayland;xcb")));
    EXPECT_FALSE(missingDisplay(env("", "wayland-0", "")));
}

// The built program, run in an empty folder with the given environment changes.
struct ProgramRun {
    int status = -1;
    QString out, err;
    bool catalogueMade = false;
};

ProgramRun runProgram(const QStringList& args, const QStringList& unset,
                      const QList<std::pair<QString, QString>>& set = {},
                      const QList<std::pair<QString, QByteArray>>& files = {}) {
    QTemporaryDir folder;
    for (const auto& [name, bytes] : files) {
        test::writeAll(folder.filePath(name), bytes);
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& name : unset) {
        env.remove(name);
    }
    for (const auto& [name, value] : set) {
        env.insert(name, value);
    }
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(folder.path());
    p.start(qEnvironmentVariable("CW_BUILD_BIN") + QStringLiteral("/cratewise"), args);
    ProgramRun r;
    if (!p.waitForStarted(10000)) {
        r.err = QStringLiteral("did not start");
        return r;
    }
    // A window left open would never end: that is a failure here, not a wait.
    if (!p.waitForFinished(15000)) {
        p.kill();
        p.waitForFinished(5000);
        r.err = QStringLiteral("still running after 15 s");
        return r;
    }
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    r.catalogueMade = QFileInfo::exists(folder.filePath(QStringLiteral("Cratewise Data.cwf")));
    return r;
}

const QStringList kNoDisplay{"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};

TEST(CommandLineProgram, VersionAndHelpAnswerWithNoDisplayAndMakeNoFile) {
    ProgramRun version = runProgram({"--version"}, kNoDisplay);
    EXPECT_EQ(version.status, 0) << version.err.toStdString();
    EXPECT_EQ(version.out, "Cratewise 1.0\n");
    EXPECT_EQ(version.err, "");
    EXPECT_FALSE(version.catalogueMade);

    ProgramRun help = runProgram({"--help"}, kNoDisplay);
    EXPECT_EQ(help.status, 0) << help.err.toStdString();
    for (const char* part : {"--version", "--help", "--import FILE.csv", "--dry-run",
                             "--skip-refused", "--shorten-long", "--encoding NAME",
                             "--export FILE.csv", "--for-spreadsheet", "Cratewise Data.cwf"}) {
        EXPECT_TRUE(help.out.contains(QLatin1String(part))) << part;
    }
    EXPECT_FALSE(help.catalogueMade);
}

TEST(CommandLineProgram, StartingLoadsNoPrintingSystem) {
    // The dynamic loader lists what the program needs to start, without running it.
    ProgramRun r = runProgram({}, {}, {{"LD_TRACE_LOADED_OBJECTS", "1"}});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("libQt6Widgets")) << r.out.toStdString();
    // CUPS and what it pulls in are loaded on the first print.
    for (const char* library : {"libcups", "libgnutls", "libkrb5", "libavahi"}) {
        EXPECT_FALSE(r.out.contains(QLatin1String(library))) << library;
    }
}

TEST(CommandLineProgram, AnUnknownOptionIsRefusedWithoutOpeningTheWindow) {
    // A display is there (offscreen), so only the refusal keeps the window shut.
    ProgramRun r = runProgram({"--frobnicate"}, {}, {{"QT_QPA_PLATFORM", "offscreen"}});
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.startsWith("cratewise: Unknown option 'frobnicate'.")) << r.err.toStdString();
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(r.catalogueMade);

    ProgramRun import = runProgram({"--import", "missing.csv"}, kNoDisplay);
    EXPECT_EQ(import.status, 1) << import.err.toStdString();
    EXPECT_FALSE(import.catalogueMade);
}

TEST(CommandLineProgram, QtsOptionsReachQt) {
    // With no display at all, the platform named on the command line is the one Qt tries,
    // and -session (a session restore's relaunch) is not refused on the way.
    QTemporaryDir runtime;
    for (const QStringList& args :
         {QStringList{"-platform", "wayland"}, QStringList{"--platform=wayland", "-reverse"},
          QStringList{"-session", "1a2b3c", "-name", "crates", "-platform", "wayland"}}) {
        ProgramRun r = runProgram(args, kNoDisplay, {{"XDG_RUNTIME_DIR", runtime.path()}});
        EXPECT_EQ(r.status, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith("cratewise: no display could be opened ("))
            << args.join(' ').toStdString() << ": " << r.err.toStdString();
        EXPECT_FALSE(r.catalogueMade);
    }
}

TEST(CommandLineProgram, ImportRunsWithNoDisplay) {
    ProgramRun r = runProgram({"--import", "albums.csv"}, kNoDisplay, {},
                              {{"albums.csv", "Artist,Title\nCan,Tago Mago\n"}});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Imported 1 album")) << r.out.toStdString();
    EXPECT_TRUE(r.catalogueMade);
}

// The program itself hands the import's own options on: a spreadsheet's Windows-1252 file
// with a long title, an empty row and a short row.
TEST(CommandLineProgram, ImportTakesItsEncodingAndShorteningOptions) {
    const QByteArray csv = "Artist;Title;Year\r\nBj\xF6rk;Vespertine;2001.0\r\n;;\r\n"
                           "Barrington Levy;Teach The Youth: Barrington Levy & Friends At Joe "
                           "Gibbs 1980+85;1981\r\nSigur R\xF3s\r\n";
    ProgramRun r =
        runProgram({"--import", "albums.csv", "--encoding", "windows-1252", "--shorten-long"},
                   kNoDisplay, {}, {{"albums.csv", csv}});
    EXPECT_EQ(r.status, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.endsWith("Imported 3 albums from \"albums.csv\" into \"Cratewise Data.cwf\"; "
                               "1 value shortened (listed above); 1 empty row skipped; read as "
                               "Windows-1252 (Western European).\n"))
        << r.out.toStdString();
    EXPECT_EQ(r.err, "");

    ProgramRun refused = runProgram({"--import", "albums.csv", "--encoding", "klingon"}, kNoDisplay,
                                    {}, {{"albums.csv", csv}});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(
        refused.err.startsWith("cratewise: --encoding takes windows-1252, latin-1 or utf-8"))
        << refused.err.toStdString();
    EXPECT_FALSE(refused.catalogueMade);
}

TEST(CommandLineProgram, NoDisplayEndsWithOneLineAndStatusOne) {
    struct Case {
        QStringList unset;
        QList<std::pair<QString, QString>> set;
        const char* says;
    };
    QTemporaryDir runtime;
    const Case cases[] = {
        {kNoDisplay, {}, "cratewise: no display found (DISPLAY is not set); "},
        // An X server that does not answer (no server has this number here).
        {kNoDisplay, {{"DISPLAY", ":4711"}}, "cratewise: no X server answers at DISPLAY=:4711; "},
        // A platform the check leaves to Qt: its abort becomes the same kind of line.
        {kNoDisplay,
         {{"QT_QPA_PLATFORM", "wayland"}, {"XDG_RUNTIME_DIR", runtime.path()}},
         "cratewise: no display could be opened ("},
    };
    for (const Case& c : cases) {
        ProgramRun r = runProgram({}, c.unset, c.set);
        EXPECT_EQ(r.status, 1) << c.says << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith(QLatin1String(c.says))) << r.err.toStdString();
        EXPECT_TRUE(r.err.endsWith("xvfb-run -a cratewise\n")) << r.err.toStdString();
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
        EXPECT_FALSE(r.catalogueMade) << c.says;
    }
}

} // namespace
