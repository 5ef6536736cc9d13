/*
 * Holds a plain text editor to a maximum length, counted in UTF-16 units. Typed keys, committed
 * input-method text and pasted or dropped text each arrive through their own override, which
 * measures them against roomFor(). A key that does not fit is refused with a beep, while the other
 * two are cut to the room left.
 */
#include "limited_text_edit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>

namespace cw {

LimitedTextEdit::LimitedTextEdit(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setTabChangesFocus(true);
}

void LimitedTextEdit::setMaxLength(int length) {
    maxLength_ = length;
    // setPlainText() drops the undo history and moves the cursor, so text that already fits is
    // left alone.
    if (toPlainText().size() > length) {
        setPlainText(toPlainText().left(length));
    }
}

// Selected text counts as room because an insertion replaces it: with a limit of 10 and 8 units of
// which 3 are selected, the room is 10 - (8 - 3) = 5. The result is negative when the text is
// already over the limit, hence the max(0, ...) before cutting.
int LimitedTextEdit::roomFor() const {
    const QTextCursor c = textCursor();
    const int selected = c.selectionEnd() - c.selectionStart();
    return maxLength_ - (toPlainText().size() - selected);
}

QString LimitedTextEdit::insertLimited(const QString& text) {
    QString fits = text;
    // Done before measuring, so that a Windows line ending costs one unit and not two.
    fits.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const int room = std::max(0, roomFor());
    if (fits.size() > room) {
        fits.truncate(room);
        // Never leave half of a surrogate pair behind.
        if (!fits.isEmpty() && fits.back().isHighSurrogate()) {
            fits.chop(1);
        }
    }
    textCursor().insertText(fits);
    // Returns what was really inserted, which may be shorter than the text passed in.
    return fits;
}

void LimitedTextEdit::keyPressEvent(QKeyEvent* event) {
    QString typed = event->text();
    const bool isNewline = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isNewline) {
        typed = QStringLiteral("\n");
    }
    // Backspace, arrows and Ctrl or Alt combinations do not count as insertions, so editing and
    // shortcuts still work in a full box.
    const bool inserts = !typed.isEmpty() && (typed.front().isPrint() || isNewline) &&
                         !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (inserts && typed.size() > roomFor()) {
        event->accept();
        QApplication::beep();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void LimitedTextEdit::inputMethodEvent(QInputMethodEvent* event) {
    if (!event->commitString().isEmpty() && event->commitString().size() > roomFor()) {
        // The event is rebuilt with the shortened commit string but the same preedit text,
        // attributes and replacement range.
        QInputMethodEvent trimmed(event->preeditString(), event->attributes());
        trimmed.setCommitString(event->commitString().left(std::max(0, roomFor())),
                                event->replacementStart(), event->replacementLength());
        QPlainTextEdit::inputMethodEvent(&trimmed);
        return;
    }
    QPlainTextEdit::inputMethodEvent(event);
}

void LimitedTextEdit::insertFromMimeData(const QMimeData* source) {
    if (source && source->hasText()) {
        insertLimited(source->text());
    }
}

} // namespace cw
