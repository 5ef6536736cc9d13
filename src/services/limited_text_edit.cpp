/*
 * Keeps a text box within its limit by stepping in before Qt's editor inserts anything. Typed
 * keys, input-method commits and pasted data each have their own override, and all of them measure
 * against roomFor(). setStoredText records both the given text and the document's raw form of it;
 * text() later compares that raw form with the present one to carry the user's edit back onto the
 * stored text.
 */
#include "services/limited_text_edit.h"

#include "services/character_limit.h"
#include "services/paragraph_text.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextCursor>

namespace cw {

LimitedTextEdit::LimitedTextEdit(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setTabChangesFocus(true);
}

void LimitedTextEdit::setMaxLength(int length) {
    maxLength_ = length;
    if (characterCount(toPlainText()) > length) {
        setPlainText(leftCharacters(toPlainText(), length));
    }
}

void LimitedTextEdit::setStoredText(const QString& text) {
    // As for the one-line boxes: the same notes, untouched, at their start, are left as shown.
    const QTextCursor caret = textCursor();
    if (text == stored_ && document()->toRawText() == shownRaw_ && caret.position() == 0 &&
        !caret.hasSelection() && !document()->isUndoAvailable() && !document()->isRedoAvailable() &&
        verticalScrollBar()->value() == 0 && horizontalScrollBar()->value() == 0) {
        return;
    }
    setPlainText(text);
    stored_ = text;
    // Read back after setPlainText, so it holds the text as the document keeps it, with its breaks
    // already converted.
    shownRaw_ = document()->toRawText();
}

QString LimitedTextEdit::text() const {
    return withEditApplied(stored_, shownRaw_, document()->toRawText());
}

// The selection counts as free, since an insertion replaces it: with a limit of 10, 8 characters
// and 3 of them selected, 5 fit. The result is negative when a stored text exceeds the limit (14
// characters, none selected: -4), so callers that cut text to this length raise it to 0 first.
int LimitedTextEdit::roomFor() const {
    const QTextCursor c = textCursor();
    QString selected = c.selectedText();
    return maxLength_ - int(characterCount(toPlainText()) - characterCount(selected));
}

QString LimitedTextEdit::insertLimited(const QString& text) {
    QString fits = withoutControls(text, BoxLines::Several);
    // A break counts as one character in toPlainText, so it must count as one here: with room for
    // 3, "a", CR LF, "b" goes in whole.
    fits.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    fits = leftCharacters(fits, std::max(0, roomFor()));
    textCursor().insertText(fits);
    return fits;
}

void LimitedTextEdit::keyPressEvent(QKeyEvent* event) {
    QString typed = event->text();
    const bool isNewline = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isNewline) {
        typed = QStringLiteral("\n");
    }
    // What Qt's text edit inserts: any text that is not a control character (a character
    // outside the basic plane, a joiner or a private-use one too), unless Ctrl is held.
    const char32_t first = typed.isEmpty() ? 0 : typed.toUcs4().front();
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool inserts =
        !typed.isEmpty() && (isNewline || QChar::category(first) != QChar::Other_Control) &&
        mods != Qt::ControlModifier && mods != (Qt::ControlModifier | Qt::ShiftModifier);
    if (inserts && characterCount(typed) > roomFor()) {
        // Accepted although refused, so that the key does not travel on to the parent widget.
        event->accept();
        QApplication::beep();
        return;
    }
    if (isNewline && (mods & Qt::ShiftModifier)) {
        // Qt would put in U+2028, which other tools may not show as a break: Shift+Enter
        // breaks the line as Enter does.
        QKeyEvent plain(event->type(), event->key(), mods & ~Qt::ShiftModifier, event->text(),
                        event->isAutoRepeat(), ushort(event->count()));
        QPlainTextEdit::keyPressEvent(&plain);
        event->setAccepted(plain.isAccepted());
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void LimitedTextEdit::inputMethodEvent(QInputMethodEvent* event) {
    const QString commit = withoutControls(event->commitString(), BoxLines::Several);
    if (commit != event->commitString() || characterCount(commit) > roomFor()) {
        // The preedit text and its attributes are passed on unchanged, so a composition in
        // progress is not disturbed; only the commit is cleaned and cut.
        QInputMethodEvent trimmed(event->preeditString(), event->attributes());
        trimmed.setCommitString(leftCharacters(commit, std::max(0, roomFor())),
                                event->replacementStart(), event->replacementLength());
        QPlainTextEdit::inputMethodEvent(&trimmed);
        return;
    }
    QPlainTextEdit::inputMethodEvent(event);
}

// Data without text is ignored, so nothing gets in past insertLimited.
void LimitedTextEdit::insertFromMimeData(const QMimeData* source) {
    if (source && source->hasText()) {
        insertLimited(source->text());
    }
}

} // namespace cw
