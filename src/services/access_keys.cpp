#include "services/access_keys.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QShortcutEvent>

namespace cw {
namespace {

// Qt answers a button's own access key with an animated click, which lands 100 ms later; a
// keyboard user pressing Alt+F wants the search now. This takes the key and clicks at once.
class ClickAtOnce : public QObject {
public:
    ClickAtOnce(QAbstractButton& button, QKeySequence key)
        : QObject(&button), button_(button), key_(std::move(key)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &button_ || event->type() != QEvent::Shortcut) {
            return false;
        }
        auto* shortcut = static_cast<QShortcutEvent*>(event);
        // Two buttons with one letter: Qt's own handling moves the focus between them.
        if (shortcut->isAmbiguous() || shortcut->key() != key_) {
            return false;
        }
        press(button_);
        return true;
    }

public:
    static void press(QAbstractButton& button) {
        if (button.isEnabled() && button.isVisible()) {
            button.click();
        }
    }

private:
    QAbstractButton& button_;
    QKeySequence key_;
};

} // namespace

void ensureAccessKey(QAbstractButton& button) {
    if (const QKeySequence own = QKeySequence::mnemonic(button.text()); !own.isEmpty()) {
        button.installEventFilter(new ClickAtOnce(button, own));
        return; // Qt binds the key itself
    }
    const QString text = button.text();
    const qsizetype amp = text.indexOf(QLatin1Char('&'));
    if (amp < 0 || amp + 1 >= text.size() || text.at(amp + 1) == QLatin1Char('&')) {
        return;
    }
    const QKeySequence key(QStringLiteral("Alt+") + text.at(amp + 1).toUpper());
    auto* shortcut = new QShortcut(key, &button);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, &button,
                     [&button] { ClickAtOnce::press(button); });
}

} // namespace cw
