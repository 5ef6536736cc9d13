#include "services/access_keys.h"

#include <QAbstractButton>
#include <QKeySequence>
#include <QShortcut>

namespace cw {

void ensureAccessKey(QAbstractButton& button) {
    if (!QKeySequence::mnemonic(button.text()).isEmpty()) {
        return; // Qt binds it already
    }
    const QString text = button.text();
    const qsizetype amp = text.indexOf(QLatin1Char('&'));
    if (amp < 0 || amp + 1 >= text.size() || text.at(amp + 1) == QLatin1Char('&')) {
        return;
    }
    const QKeySequence key(QStringLiteral("Alt+") + text.at(amp + 1).toUpper());
    auto* shortcut = new QShortcut(key, &button);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, &button, [&button] {
        if (button.isEnabled() && button.isVisible()) {
            button.animateClick();
        }
    });
}

} // namespace cw
