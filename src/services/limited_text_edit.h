#pragma once

#include <QPlainTextEdit>

namespace cw {

// A wrapping, several-line text box with an input limit, which QPlainTextEdit lacks: typing
// past the limit is refused, and a paste or an input-method commit inserts only what fits.
class LimitedTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit LimitedTextEdit(QWidget* parent = nullptr);

    int maxLength() const { return maxLength_; }
    void setMaxLength(int length);

    // The whole text with plain line breaks.
    QString text() const { return toPlainText(); }

    // Replaces the selection with as much of text as fits; returns what went in.
    QString insertLimited(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    int roomFor() const;

    int maxLength_ = 32767;
};

} // namespace cw
