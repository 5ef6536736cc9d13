/*
 * Answers assistive technology's requests for a widget's text by calling a supplied function each
 * time, so no copy can go stale. Change events are raised separately, from old and new text the
 * caller passes in.
 */
#include "services/text_accessible.h"

#include <QWidget>
#include <algorithm>

namespace cw {

TextAccessible::TextAccessible(QWidget* widget, QAccessible::Role role,
                               std::function<QString()> text)
    : QAccessibleWidget(widget, role), text_(std::move(text)) {}

void* TextAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) {
        // The cast moves the pointer to the second base; a bare this, returned as void*, would be
        // used with the wrong vtable.
        return static_cast<QAccessibleTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

QString TextAccessible::text(QAccessible::Text t) const {
    switch (t) {
    case QAccessible::Value:
    case QAccessible::Description:
        return text_();
    default:
        return QAccessibleWidget::text(t);
    }
}

void TextAccessible::selection(int, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = 0;
}

QString TextAccessible::text(int startOffset, int endOffset) const {
    const QString all = text_();
    const int start = std::clamp(startOffset, 0, int(all.size()));
    // A negative end means the end of the text, and an end before start is raised to it: on
    // "hello", (1, -1) gives "ello" and (4, 2) gives nothing.
    const int end = endOffset < 0 ? int(all.size()) : std::clamp(endOffset, start, int(all.size()));
    return all.mid(start, end - start);
}

int TextAccessible::characterCount() const {
    return int(text_().size());
}

QString TextAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    // One run without attributes over the whole text.
    *startOffset = 0;
    *endOffset = std::max(characterCount(), offset);
    return QString();
}

void announceTextChange(QWidget* widget, const QString& before, const QString& after) {
    if (!QAccessible::isActive() || before == after) {
        return;
    }
    // Position 0 with both full strings reports the whole text as replaced, not the differing
    // part.
    QAccessibleTextUpdateEvent update(widget, 0, before, after);
    QAccessible::updateAccessibility(&update);
    QAccessibleValueChangeEvent value(widget, after);
    QAccessible::updateAccessibility(&value);
}

} // namespace cw
