// The message boxes the program shows: wide enough that the window manager shows their title
// whole, however short the prompt.
#include "services/qt_window_services.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace cw {
namespace {

// Shows a box through the real services and measures it while it is up.
int shownWidth(const QString& prompt, int style, const QString& title) {
    int width = -1;
    QTimer::singleShot(0, [&width] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            width = box->width();
            box->done(QMessageBox::Ok);
        }
    });
    QtWindowServices services;
    services.messageBox(prompt, style, title);
    return width;
}

TEST(MessageBox, IsWideEnoughForItsTitle) {
    QFont bold = QApplication::font();
    bold.setBold(true);
    const QFontMetrics titleMetrics(bold);
    struct Case {
        const char* prompt;
        int style;
        const char* title;
    };
    const Case cases[] = {
        {"You are at the first record.", MsgOkOnly, "Cratewise 1.0"},
        {"OK?", MsgExclamation, "Cratewise 1.0 Report Output and a long title"},
        {"Store it?", MsgYesNoCancelQuestion, "Cratewise 1.0"},
    };
    for (const Case& c : cases) {
        const int width = shownWidth(QString::fromUtf8(c.prompt), c.style, c.title);
        ASSERT_GT(width, 0) << c.title;
        // The title and room for the title bar's icon and buttons beside it.
        EXPECT_GE(width, titleMetrics.horizontalAdvance(QString::fromUtf8(c.title)) + 120)
            << c.title;
    }
}

} // namespace
} // namespace cw
