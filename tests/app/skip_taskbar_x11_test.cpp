// The taskbar states can only be seen on a real X server: start Xvfb (and openbox, when it is
// installed) and run the probe program on it.
#include "x11_session.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace {

TEST(SkipTaskbarX11, OnlyTheSplashStaysOutOfTheTaskbar) {
    using cw::test::X11Session;
    if (const QString missing = X11Session::missingTools({"Xvfb", "xprop", "xwininfo"});
        !missing.isEmpty()) {
        GTEST_SKIP() << "needs Xvfb, xprop and xwininfo; scripts/setup-deps.sh installs them";
    }
    X11Session session;
    QString why;
    ASSERT_TRUE(session.start(why)) << why.toStdString();
    QString out;
    const int status = session.runProbe(QStringLiteral(CW_SKIP_TASKBAR_PROBE), {}, out);
    EXPECT_EQ(status, 0) << out.toStdString()
                         << "openbox: " << session.managerOutput().toStdString();
    if (!session.hasWindowManager()) {
        std::printf("no window manager installed: the states were read back as set\n");
    }
    std::printf("%s", qPrintable(out));
}

} // namespace
