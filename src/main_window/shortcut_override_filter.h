#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QAction;
class QWidget;

namespace cw {

// Text boxes claim keys such as Ctrl+C for themselves; the window's menu shortcuts must win
// wherever the focus is, so this filter declines the box's claim for every shortcut of the
// window's actions.
class ShortcutOverrideFilter : public QObject {
    Q_OBJECT
public:
    explicit ShortcutOverrideFilter(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    QList<QPointer<QAction>> actions_; // the window's, found at the first key
};

} // namespace cw
