// Which window is active and where the keys go can only be seen on a real X server with a
// window manager: start Xvfb and openbox and run the probe program there.
#include "x11_session.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace {

TEST(StartupFocusX11, AfterTheSplashTheMainWindowIsActiveAndArtistTakesTheKeys) {
    using cw::test::X11Session;
    if (const QString missing = X11Session::missingTools({"Xvfb", "xprop", "xdotool"});
        !missing.isEmpty()) {
        GTEST_SKIP() << "needs " << missing.toStdString() << "; scripts/setup-deps.sh installs it";
    }
    X11Session session;
    QString why;
    ASSERT_TRUE(session.start(why)) << why.toStdString();
    QString out;
    const int status = session.runProbe(QStringLiteral(CW_STARTUP_FOCUS_PROBE), {}, out);
    EXPECT_EQ(status, 0) << out.toStdString()
                         << "openbox: " << session.managerOutput().toStdString();
    if (!session.hasWindowManager()) {
        std::printf("no window manager installed: only the X server's focus was checked\n");
    }
    std::printf("%s", qPrintable(out));
}

} // namespace
