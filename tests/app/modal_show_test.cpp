#include "services/modal_show.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>
#include <gtest/gtest.h>

namespace cw {
namespace {

TEST(ShowModal, WaitsApplicationModalUntilTheWindowIsHidden) {
    QDialog dialog;
    bool modalWhileShown = false;
    QTimer::singleShot(0, &dialog, [&] {
        modalWhileShown = dialog.isVisible() && QApplication::activeModalWidget() == &dialog;
        dialog.hide();
    });
    showModal(dialog);
    EXPECT_TRUE(modalWhileShown);
    EXPECT_FALSE(dialog.isVisible());
}

// Some platforms deliver posted events while a window is being shown; a window hidden then
// must not leave the caller waiting (QDialog::exec would never return here).
class DeliversPostedEventsOnShow : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            QCoreApplication::sendPostedEvents();
        }
        return false;
    }
};

TEST(ShowModal, ReturnsWhenTheWindowIsHiddenWhileItIsBeingShown) {
    QDialog dialog;
    DeliversPostedEventsOnShow platform;
    dialog.installEventFilter(&platform);
    QMetaObject::invokeMethod(
        &dialog, [&] { dialog.hide(); }, Qt::QueuedConnection);
    showModal(dialog);
    EXPECT_FALSE(dialog.isVisible());
}

TEST(ShowModal, ReturnsWhenTheWindowIsDestroyed) {
    auto* dialog = new QDialog;
    QTimer::singleShot(0, dialog, [dialog] { delete dialog; });
    showModal(*dialog); // returns, and touches nothing of the deleted window
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
} // namespace cw
