// Reaching the main window again by the window manager's own switching, and the keys after a
// box closes, under openbox and under mutter (the manager GNOME runs): the probe program does
// the work on a private X server.
#include "x11_session.h"

#include <QStandardPaths>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

class WindowSwitchX11 : public ::testing::TestWithParam<const char*> {};

TEST_P(WindowSwitchX11, AltTabReachesTheWindowAndKeysFollowEveryClosedBox) {
    using cw::test::X11Session;
    const QString manager = QString::fromLatin1(GetParam());
    if (const QString missing =
            X11Session::missingTools({"Xvfb", "xprop", "xdotool", "xmessage", manager});
        !missing.isEmpty()) {
        GTEST_SKIP() << "needs " << missing.toStdString() << "; scripts/setup-deps.sh installs it";
    }
    X11Session session;
    QString why;
    ASSERT_TRUE(session.start(why, manager)) << why.toStdString();
    QString out;
    const int status = session.runProbe(QStringLiteral(CW_WINDOW_SWITCH_PROBE), {}, out, 90000);
    EXPECT_EQ(status, 0) << out.toStdString() << manager.toStdString() << ": "
                         << session.managerOutput().toStdString();
    std::printf("%s", qPrintable(out));
}

INSTANTIATE_TEST_SUITE_P(Managers, WindowSwitchX11, ::testing::Values("openbox", "mutter"));

} // namespace
