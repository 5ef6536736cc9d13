/*
 * An event filter on the application sees each window being hidden and, when that window was the
 * active one, activates the modal window still showing or else the registered owner. The one
 * current filter is kept in a static guarded pointer; the owner is its parent, so destroying the
 * owner deletes the filter and turns the pointer null, which shownOwnerWindow then reports as no
 * owner.
 */
#include "services/owner_activation.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace cw {
namespace {

class OwnerActivation : public QObject {
public:
    explicit OwnerActivation(QWidget& owner) : QObject(&owner), owner_(&owner) {}

    QWidget* owner() const { return owner_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Hide || !watched->isWidgetType()) {
            return false;
        }
        auto* closing = static_cast<QWidget*>(watched);
        if (!closing->isWindow() || closing == owner_ || isTransientPopup(*closing) ||
            QApplication::activeWindow() != closing) {
            return false;
        }
        // The window being hidden may still be reported as the active modal one, so it is ruled
        // out here.
        QWidget* next = QApplication::activeModalWidget();
        if (!next || next == closing || !next->isVisible()) {
            next = owner_;
        }
        if (next && next->isVisible() && next->isEnabled()) {
            next->activateWindow();
        }
        // False lets the hide event go on to its widget.
        return false;
    }

private:
    static bool isTransientPopup(const QWidget& w) {
        const Qt::WindowType type = w.windowType();
        return type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen;
    }

    QPointer<QWidget> owner_;
};

QPointer<OwnerActivation>& current() {
    static QPointer<OwnerActivation> activation;
    return activation;
}

} // namespace

void reactivateOwnerWhenWindowsClose(QWidget& owner) {
    if (OwnerActivation* previous = current()) {
        QApplication::instance()->removeEventFilter(previous);
        delete previous;
    }
    auto* activation = new OwnerActivation(owner);
    QApplication::instance()->installEventFilter(activation);
    current() = activation;
}

QWidget* shownOwnerWindow() {
    OwnerActivation* activation = current();
    QWidget* owner = activation ? activation->owner() : nullptr;
    return owner && owner->isVisible() ? owner : nullptr;
}

} // namespace cw
