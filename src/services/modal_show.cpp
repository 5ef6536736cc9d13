/*
 * Blocks the caller in a local event loop until the window hides or is destroyed, with an event
 * filter and the destroyed signal both ending the loop.
 */
#include "services/modal_show.h"

#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QWidget>

namespace cw {
namespace {

class QuitOnHide : public QObject {
public:
    explicit QuitOnHide(QEventLoop& loop) : loop_(loop) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide) {
            loop_.quit();
        }
        return false;
    }

private:
    QEventLoop& loop_;
};

} // namespace

void showModal(QWidget& window) {
    // The window may be deleted while the loop runs; the guard then turns null.
    QPointer<QWidget> guard(&window);
    const bool wasVisible = window.isVisible();
    if (!wasVisible) {
        window.setWindowModality(Qt::ApplicationModal);
    }
    QEventLoop loop;
    QuitOnHide quitOnHide(loop);
    window.installEventFilter(&quitOnHide);
    QObject::connect(&window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window.show();
    // A quit() sent before exec() has no effect, so a window already hidden must not enter the
    // loop.
    if (guard && guard->isVisible()) {
        loop.exec(QEventLoop::DialogExec);
    }
    if (guard) {
        guard->removeEventFilter(&quitOnHide);
    }
}

} // namespace cw
