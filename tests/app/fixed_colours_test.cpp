// The splash and the About box paint a fixed yellow, so they draw their text in a fixed dark
// colour: under a dark theme the theme's light text would be unreadable there.
#include "app/frm_info.h"
#include "app/frm_splash.h"
#include "support/recording_window_services.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <gtest/gtest.h>
#include <memory>

namespace cw {
namespace {

QPalette darkTheme() {
    QPalette p;
    const QColor dark(45, 45, 48), light(235, 235, 235);
    for (const auto role : {QPalette::Window, QPalette::Base, QPalette::Button}) {
        p.setColor(role, dark);
    }
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(role, light);
    }
    return p;
}

// The darkest pixel of the label as it paints itself: the core of its glyphs.
int darkestGrey(QLabel& label) {
    const QImage image = label.grab().toImage();
    int darkest = 255;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            darkest = std::min(darkest, qGray(image.pixel(x, y)));
        }
    }
    return darkest;
}

class FixedColoursTest : public ::testing::TestWithParam<bool> {
protected:
    void TearDown() override { QApplication::setPalette(previous_); }
    QPalette previous_ = QApplication::palette();
};

// Param: the theme turns dark before the windows are made (true) or while they are up.
TEST_P(FixedColoursTest, SplashAndAboutTextStaysDarkOnTheirYellowUnderADarkTheme) {
    const bool themeFirst = GetParam();
    if (themeFirst) {
        QApplication::setPalette(darkTheme());
    }
    RecordingWindowServices services;
    QWidget owner;
    frmSplash splash(services, owner, 60000);
    frmInfo about(services, &owner);
    if (!themeFirst) {
        QApplication::setPalette(darkTheme());
        QCoreApplication::sendPostedEvents(); // the change reaches each widget by an event
    }
    std::vector<QLabel*> labels{splash.lblTitle1(), splash.lblTitle3(), splash.lblNotice(),
                                splash.Label1(),    about.lblInfo1(),   about.lblbInfo2(),
                                about.lblInfo3(),   about.Label1(),     about.lblInfo4(),
                                about.Label2()};
    for (QLabel* label : labels) {
        EXPECT_LT(darkestGrey(*label), 80) << label->window()->objectName().toStdString() << "."
                                           << label->objectName().toStdString();
    }
    EXPECT_EQ(splash.palette().color(QPalette::Window), QColor(255, 255, 0));
    EXPECT_EQ(about.palette().color(QPalette::Window), QColor(255, 255, 0));
}

INSTANTIATE_TEST_SUITE_P(ThemeChange, FixedColoursTest, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "BeforeTheWindows" : "WhileShown");
});

} // namespace
} // namespace cw
