#include "main_window/shortcut_override_filter.h"

#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWidget>
#include <utility>

namespace cw {

ShortcutOverrideFilter::ShortcutOverrideFilter(QWidget* window)
    : QObject(window), window_(window) {}

bool ShortcutOverrideFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride) {
        return QObject::eventFilter(watched, event);
    }
    auto* key = static_cast<QKeyEvent*>(event);
    const QKeySequence pressed(key->keyCombination());
    // The window makes its menus once, before any key reaches a box; looking them up again on
    // every key walked the whole window, a good part of a move.
    if (actions_.isEmpty()) {
        const auto found = window_->findChildren<QAction*>();
        for (QAction* action : found) {
            actions_.append(action);
        }
    }
    for (const QPointer<QAction>& action : std::as_const(actions_)) {
        if (action && action->isEnabled() && !action->shortcut().isEmpty() &&
            action->shortcut().matches(pressed) == QKeySequence::ExactMatch) {
            // Left unaccepted, the event goes to the shortcut map and runs the menu command.
            event->ignore();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace cw
