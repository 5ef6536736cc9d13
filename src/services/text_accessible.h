#pragma once

#include <QAccessibleWidget>
#include <QString>
#include <functional>

class QWidget;

namespace cw {

// What a screen reader reads of a widget that paints its text itself, or that is named for
// what it is rather than for what it shows: the name stays the widget's accessible name, and
// the text (Value, Description and a text interface, so AT-SPI's Text reaches it) comes from
// `text`, read whenever the reader asks.
class TextAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    TextAccessible(QWidget* widget, QAccessible::Role role, std::function<QString()> text);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text t) const override;

    // QAccessibleTextInterface: read-only text without a caret; no selection can be made.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    std::function<QString()> text_;
};

// Tells assistive technology that what `widget` shows changed from `before` to `after`.
// Does nothing while no reader listens, so callers may call it on every change.
void announceTextChange(QWidget* widget, const QString& before, const QString& after);

} // namespace cw
