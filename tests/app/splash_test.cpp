/*
 * Drives the whole start-up through its splash once, then checks the splash window by itself. The
 * start-up call returns only after the splash has closed, so the first test plants a zero timer
 * beforehand; the splash's own event loop runs it, and what it saw is judged after the call
 * returns. The window tests build the splash directly with a long interval, so its look, its timer
 * settings and the timer's effect are checked without waiting for it.
 */
#include "app/frm_splash.h"
#include "app/memory_status_source.h"
#include "app/startup.h"
#include "main_window/frm_data_ent.h"
#include "services/twips.h"
#include "shell_test_support.h"
#include "support/recording_window_services.h"
#include "support/test_support.h"

#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace cw {
namespace {

using test::quickStart;
using test::statusAtLoad;
using test::topLevel;

// What a probe saw while the splash was up.
struct WhileSplashShows {
    // Each default is the opposite of what the test expects, so a field that look() never filled
    // in cannot pass by accident.
    bool probed = false;
    bool splashVisible = false;
    bool splashModal = false;
    bool mainVisible = true;
    bool mainEnabled = true;
    bool splashVisibleAfterInput = false;
    bool mainVisibleAfterInput = true;
    bool mainEnabledAfterInput = true;
};

// Finds both windows by object name and leaves probed false if either is missing, which tells a
// splash that never appeared from one that misbehaved. The state is read before and after the
// input, to show that the input changed nothing.
void look(WhileSplashShows& seen) {
    auto* splash = qobject_cast<frmSplash*>(topLevel(QStringLiteral("frmSplash")));
    QWidget* main = topLevel(QStringLiteral("frmDataEnt"));
    if (!splash || !main) {
        return;
    }
    seen.probed = true;
    seen.splashVisible = splash->isVisible();
    // A window can be marked modal without being the one that is modal at this moment, so both are
    // asked.
    seen.splashModal = splash->windowModality() == Qt::ApplicationModal &&
                       QApplication::activeModalWidget() == splash;
    seen.mainVisible = main->isVisible();
    seen.mainEnabled = main->isEnabled();

    // Nothing the user does closes the splash sooner or frees the main window.
    for (const Qt::Key key :
         {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_F4, Qt::Key_A}) {
        QTest::keyClick(splash, key);
        QTest::keyClick(splash->lblTitle1(), key);
    }
    QTest::keyClick(splash, Qt::Key_F4, Qt::AltModifier);
    QTest::mouseClick(splash, Qt::LeftButton);
    QTest::mouseDClick(splash, Qt::LeftButton);
    QTest::mouseClick(splash->lblNotice(), Qt::LeftButton);
    QTest::mouseClick(splash->Shape1(), Qt::RightButton);
    splash->close(); // what the window manager's close asks for
    seen.splashVisibleAfterInput = splash->isVisible();
    seen.mainVisibleAfterInput = main->isVisible();
    seen.mainEnabledAfterInput = main->isEnabled();
}

TEST(SplashInTheStartup, HoldsTheMainWindowBackUntilItsTimerClosesIt) {
    test::TempCurrentDir dir;
    RecordingWindowServices services;
    // quickStart keeps only the address of this source, so it is declared before the program and
    // outlives it.
    const FixedMemoryStatusSource source(statusAtLoad(50));
    constexpr int kInterval = 150;
    CratewiseProgram program(services, quickStart(source, kInterval));
    test::ShownWindows shown;

    WhileSplashShows seen;
    QObject probeScope;
    // Queued before start(), this cannot run until an event loop turns, which is the splash's
    // modal one. probeScope is the timer's context: if the test leaves early, its destruction
    // cancels the call before seen goes away.
    QTimer::singleShot(0, &probeScope, [&seen] { look(seen); });
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(program.start());
    const qint64 elapsed = clock.elapsed();

    ASSERT_TRUE(seen.probed) << "the start-up returned without showing the splash";
    EXPECT_TRUE(seen.splashVisible);
    EXPECT_TRUE(seen.splashModal);
    EXPECT_FALSE(seen.mainVisible);
    EXPECT_FALSE(seen.mainEnabled);
    EXPECT_TRUE(seen.splashVisibleAfterInput);
    EXPECT_FALSE(seen.mainVisibleAfterInput);
    EXPECT_FALSE(seen.mainEnabledAfterInput);

    // The modal show returned only once the timer had closed the splash.
    EXPECT_GE(elapsed, kInterval);
    EXPECT_TRUE(program.mainWindow().isVisible());
    EXPECT_TRUE(program.mainWindow().isEnabled());
    // The search covers hidden top-level windows too, so null means the splash was destroyed, not
    // merely hidden.
    EXPECT_EQ(topLevel(QStringLiteral("frmSplash")), nullptr);
    EXPECT_EQ(shown.names,
              QStringList({QStringLiteral("frmSplash"), QStringLiteral("frmDataEnt")}));
    EXPECT_TRUE(services.boxes().isEmpty());
}

TEST(SplashWindow, IsAPlainYellowRectangleWithItsTitleAndThreeLines) {
    RecordingWindowServices services;
    QWidget mainWindow;
    frmSplash splash(services, mainWindow, 60000);

    EXPECT_TRUE(splash.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(splash.windowType(), Qt::SplashScreen);
    EXPECT_EQ(splash.geometry(), QRect(twipsPoint(1815, 3570), twipsSize(9060, 3705)));
    // Equal limits mean the window cannot be resized.
    EXPECT_EQ(splash.minimumSize(), splash.maximumSize());
    EXPECT_EQ(splash.palette().color(QPalette::Window), QColor(255, 255, 0));

    QFrame* shape = splash.Shape1();
    EXPECT_EQ(shape->geometry(), twipsRect(360, 360, 8535, 3030));
    EXPECT_EQ(shape->palette().color(QPalette::Window), QColor(255, 255, 128));
    EXPECT_EQ(shape->frameShape(), QFrame::Box);
    EXPECT_EQ(shape->lineWidth(), 2);

    EXPECT_EQ(splash.lblTitle1()->text(), QStringLiteral("Cratewise Version 1.0"));
    struct Line {
        QLabel* label;
        QRect place;
        const char* family;
        double points;
        Qt::Alignment alignment;
    };
    const Line lines[] = {
        {splash.lblTitle1(), twipsRect(1920, 600, 5445, 735), "Liberation Sans", 20.25,
         Qt::AlignHCenter},
        {splash.lblTitle3(), twipsRect(2040, 1560, 5205, 375), "Liberation Sans", 12,
         Qt::AlignHCenter},
        {splash.lblNotice(), twipsRect(2160, 2040, 5055, 375), "Liberation Sans", 12,
         Qt::AlignLeft},
        {splash.Label1(), twipsRect(3600, 2520, 2535, 375), "Liberation Sans", 12, Qt::AlignLeft},
    };
    // The title, for instance, spans 1920 to 1920 + 5445 = 7365 twips across, inside the
    // rectangle's 360 to 8895.
    for (const Line& l : lines) {
        SCOPED_TRACE(l.label->objectName().toStdString());
        EXPECT_EQ(l.label->geometry(), l.place);
        EXPECT_EQ(l.label->font().family(), QString::fromLatin1(l.family));
        EXPECT_DOUBLE_EQ(l.label->font().pointSizeF(), l.points);
        EXPECT_TRUE(l.label->font().bold());
        // The mask drops the vertical flags, which the label may also carry.
        EXPECT_EQ(l.label->alignment() & Qt::AlignHorizontal_Mask, l.alignment);
        EXPECT_EQ(l.label->palette().color(QPalette::Window), QColor(255, 255, 128));
        EXPECT_FALSE(l.label->text().isEmpty());
        // One line, whole: the text fits the label's width.
        EXPECT_FALSE(l.label->wordWrap());
        EXPECT_LE(l.label->fontMetrics().horizontalAdvance(l.label->text()), l.place.width());
        // On top of the rectangle.
        EXPECT_TRUE(shape->geometry().contains(l.place));
    }

    // The interval is how long the splash is seen: it counts from the show, on a timer that
    // keeps to the millisecond rather than one allowed to drift by 5%.
    EXPECT_FALSE(splash.tmrSplash()->isActive());
    EXPECT_TRUE(splash.tmrSplash()->isSingleShot());
    EXPECT_EQ(splash.tmrSplash()->interval(), 60000);
    EXPECT_EQ(splash.tmrSplash()->timerType(), Qt::PreciseTimer);
    splash.show();
    EXPECT_TRUE(splash.tmrSplash()->isActive());
    // One second of slack below 60000 allows for the time that passes between the show and this
    // reading.
    EXPECT_GT(splash.tmrSplash()->remainingTime(), 59000);
}

TEST(SplashWindow, TheTimerEnablesTheMainWindowAndClosesTheSplash) {
    RecordingWindowServices services;
    QWidget mainWindow;
    // A new widget starts enabled, so it is disabled here to let the later check see the handler's
    // work.
    mainWindow.setEnabled(false);
    frmSplash splash(services, mainWindow, 60000);
    splash.show();
    // Called directly, so the test need not wait out the 60000 ms interval.
    splash.tmrSplash_Timer();
    EXPECT_TRUE(mainWindow.isEnabled());
    EXPECT_FALSE(splash.isVisible());
}

} // namespace
} // namespace cw
