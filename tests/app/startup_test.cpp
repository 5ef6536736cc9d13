/*
 * Drives CratewiseProgram from construction through start() and checks whether a main window comes
 * up or the start-up ends with one message box. Each start-up test first enters a temporary
 * current folder, then hands the program a recording services object and a memory status source of
 * its own, so boxes and memory load are under the test's control. When start() succeeds, the tests
 * go on to the catalogue file, the record shown and the keyboard focus. The services and the
 * source are declared before the program, so they outlive it.
 */
#include "app/memory_status_source.h"
#include "app/startup.h"
#include "main_window/frm_data_ent.h"
#include "main_window/record_binding.h"
#include "shell_test_support.h"
#include "store/catalogue_file.h"
#include "support/recording_window_services.h"
#include "support/test_support.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace cw {
namespace {

using test::quickStart;
using test::statusAtLoad;

// A memory load in percent and the exact prompt it must give; the prompt states the free share,
// 100 minus the load, so 75 gives 25%.
struct LowMemoryCase {
    std::uint32_t load;
    const char* prompt;
};

TEST(StartupMemoryCheck, LowMemoryEndsTheProgramBeforeAnythingIsShownOrCreated) {
    // 75 is the lowest load that must be refused, as the next test lets 74 through; 100 checks
    // that the free share goes down to 0%.
    const LowMemoryCase cases[] = {
        {75, "Available System Wide Memory Resources are 25%"},
        {100, "Available System Wide Memory Resources are 0%"},
    };
    for (const LowMemoryCase& c : cases) {
        SCOPED_TRACE(c.load);
        test::TempCurrentDir dir;
        RecordingWindowServices services;
        const FixedMemoryStatusSource source(statusAtLoad(c.load));
        // Set up before the program, so that windows shown while it is constructed or started can
        // be recorded too.
        test::ShownWindows shown;
        CratewiseProgram program(services, quickStart(source));

        EXPECT_FALSE(program.start());
        EXPECT_TRUE(program.ended());
        EXPECT_NE(program.exitStatus(), 0);
        // This must be an ASSERT: the at(0) calls below need an entry to read.
        ASSERT_EQ(services.boxes().size(), 1);
        EXPECT_EQ(services.boxes().at(0).prompt, QString::fromLatin1(c.prompt));
        EXPECT_EQ(services.boxes().at(0).style, 48);
        EXPECT_EQ(services.boxes().at(0).title, QStringLiteral("Low Memory"));
        // Neither the splash nor the main window was shown; the catalogue was not touched.
        EXPECT_TRUE(shown.names.isEmpty()) << shown.names.join(u',').toStdString();
        // The main window must be reachable through mainWindow() even after a refused start.
        EXPECT_FALSE(program.mainWindow().isVisible());
        EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("Cratewise Data.cwf"))));
        // The program ends without entering its event loop.
        EXPECT_EQ(program.exec(), program.exitStatus());
    }
}

TEST(StartupMemoryCheck, EnoughFreeMemoryGoesOnToAUsableMainWindow) {
    test::TempCurrentDir dir;
    RecordingWindowServices services;
    // 26% free, one point inside the limit.
    const FixedMemoryStatusSource source(statusAtLoad(74));
    CratewiseProgram program(services, quickStart(source));

    ASSERT_TRUE(program.start());
    EXPECT_FALSE(program.ended());
    EXPECT_TRUE(services.boxes().isEmpty());
    EXPECT_TRUE(program.mainWindow().isVisible());
    EXPECT_TRUE(program.mainWindow().isEnabled());
    EXPECT_TRUE(QFileInfo::exists(dir.file(QStringLiteral("Cratewise Data.cwf"))));
}

// Stands in for a system whose memory status cannot be read: read() throws, and start() has to
// turn that into a box and a false result instead of letting the exception out.
class UnreadableStatus : public MemoryStatusSource {
public:
    MemoryStatus read() const override {
        throw MemoryStatusError("Cratewise cannot read the memory status from /proc/meminfo: "
                                "Permission denied.");
    }
};

TEST(StartupMemoryCheck, AnUnreadableMemoryStatusIsReportedAndEndsTheProgram) {
    test::TempCurrentDir dir;
    RecordingWindowServices services;
    const UnreadableStatus source;
    test::ShownWindows shown;
    CratewiseProgram program(services, quickStart(source));

    EXPECT_FALSE(program.start());
    EXPECT_NE(program.exitStatus(), 0);
    ASSERT_EQ(services.boxes().size(), 1);
    // Only the path is looked for, so the wording around it can change without breaking the test.
    EXPECT_TRUE(services.boxes().at(0).prompt.contains(QStringLiteral("/proc/meminfo")));
    EXPECT_TRUE(shown.names.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("Cratewise Data.cwf"))));
}

TEST(StartupInput, TheWindowTakesInputInArtistOnceTheSplashHasGone) {
    test::TempCurrentDir dir;
    const QString path = dir.file(QStringLiteral("Cratewise Data.cwf"));
    createCatalogueFile(path);
    // The row must be there before the program starts, since the wait below needs a first record
    // to show.
    test::execSql(path, "INSERT INTO Alblums (Artist, Title) VALUES ('Nick Drake', 'Pink Moon')");
    RecordingWindowServices services;
    const FixedMemoryStatusSource source(statusAtLoad(50));
    CratewiseProgram program(services, quickStart(source));
    ASSERT_TRUE(program.start());
    frmDataEnt& window = program.mainWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.Data1()->Caption() == "Record: 1"; }, 5000));

    EXPECT_TRUE(QTest::qWaitForWindowActive(&window, 5000));
    // The window's own focus widget is set even while the window is inactive; the application's is
    // set only when the window really has the keyboard, so both are checked.
    EXPECT_EQ(window.focusWidget(), window.txtFields(1));
    EXPECT_EQ(QApplication::focusWidget(), window.txtFields(1));
    // The first keys typed go to Artist.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    // End has put the caret after the stored name, so the result is "Nick Drake!" wherever the
    // caret stood before.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("!"));
    EXPECT_EQ(window.lineField(1)->text(), QStringLiteral("Nick Drake!"));
}

// Checks default-constructed options, which the other tests replace with their own source.
TEST(StartupOptions, TheProductWaitsFourSecondsOnTheSystemsOwnMemoryStatus) {
    const StartupOptions product;
    EXPECT_EQ(product.splashIntervalMs, 4000);
    EXPECT_EQ(product.memorySource, nullptr);
}

} // namespace
} // namespace cw

namespace cw {
namespace {

// cratewise FILE.cwf: that catalogue, made there when it is new, is the one path the window
// and everything it opens use; the current folder is left alone.
TEST(StartupCatalogue, TheCatalogueGivenIsTheOneTheWindowUses) {
    for (const bool exists : {true, false}) {
        SCOPED_TRACE(exists ? "an existing catalogue" : "a new catalogue");
        test::TempCurrentDir current;
        // A folder apart from the current one, so a catalogue wrongly made under the default name
        // in the current folder would be noticed.
        QTemporaryDir elsewhere;
        const QString path = elsewhere.filePath(QStringLiteral("Mine.cwf"));
        if (exists) {
            createCatalogueFile(path);
            test::execSql(path, "INSERT INTO Alblums (Artist) VALUES ('Vashti Bunyan')");
        }
        RecordingWindowServices services;
        const FixedMemoryStatusSource source(statusAtLoad(50));
        StartupOptions options = quickStart(source);
        options.cataloguePath = path;
        CratewiseProgram program(services, options);
        ASSERT_TRUE(program.start());
        frmDataEnt& window = program.mainWindow();
        EXPECT_EQ(window.cataloguePath(), path);
        // A new catalogue has no row inserted, so there is no record to wait for.
        if (exists) {
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return window.Data1()->Caption() == "Record: 1"; }, 5000));
            EXPECT_EQ(window.lineField(1)->text(), QStringLiteral("Vashti Bunyan"));
        }
        EXPECT_TRUE(QFileInfo::exists(path));
        EXPECT_FALSE(QFileInfo::exists(current.file(QStringLiteral("Cratewise Data.cwf"))));
        // The streamed text is evaluated only on failure, when the list has an entry, so front()
        // is never called on an empty list.
        EXPECT_TRUE(services.boxes().empty()) << services.boxes().front().prompt.toStdString();
    }
}

} // namespace
} // namespace cw
