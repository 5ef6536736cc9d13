#pragma once

#include <QPlainTextEdit>

namespace cw {

// A wrapping, several-line text box with an input limit, which QPlainTextEdit lacks: typing
// past the limit is refused, and a paste or an input-method commit inserts only what fits.
//
// Qt's document turns every kind of line break (CR LF, a lone CR, LF, U+2029) into a
// paragraph break, and QPlainTextEdit::toPlainText also turns no-break spaces into spaces and
// U+2028 into LF. So the box remembers the text it was given: text() returns it unchanged
// while the user has not touched it, and after an edit the untouched parts keep their
// characters, what was typed is as typed, and a new line break is written as the given text
// writes its own (CR LF for a text that uses CR LF, say).
class LimitedTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit LimitedTextEdit(QWidget* parent = nullptr);

    int maxLength() const { return maxLength_; }
    void setMaxLength(int length);

    // Shows text as it is stored, whatever its length or characters, as setPlainText leaves the
    // box: the caret at the start, nothing selected, nothing to undo.
    void setStoredText(const QString& text);
    // The text as the box holds it now (see above).
    QString text() const;

    // Replaces the selection with as much of text as fits, less the control characters other
    // than tab and line breaks; returns what went in.
    QString insertLimited(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    int roomFor() const;

    int maxLength_ = 32767;
    QString stored_;   // what setStoredText gave
    QString shownRaw_; // the document's raw text right after it
};

} // namespace cw
