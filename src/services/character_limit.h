#pragma once

#include <QString>
#include <QValidator>

class QLineEdit;

namespace cw {

// Characters as the user counts them: one a code point, so an emoji is one, not two.
qsizetype characterCount(const QString& text);

// The longest start of text that holds at most `characters` characters, never ending inside
// a surrogate pair.
QString leftCharacters(const QString& text, qsizetype characters);

// An input limit in characters for a one-line box. Qt's own maxLength counts UTF-16 units,
// which would stop a line of emoji at half its length. Every way text gets in (typing, Qt's
// own paste, the Edit menu) passes through it.
// Only what the user adds is held to the limit: a longer value that came from the catalogue
// is shown whole, may be shortened, and grows no further.
class CharacterLimit : public QValidator {
    Q_OBJECT
public:
    // Set on edit, which it watches to know what the user added.
    CharacterLimit(int limit, QLineEdit* edit);
    int limit() const { return limit_; }
    State validate(QString& input, int& pos) const override;

    // Shows text as it is stored, whatever its length.
    static void setStoredText(QLineEdit& edit, const QString& text);

private:
    int limit_;
    QString accepted_; // the box's text before the edit being validated
    bool suspended_ = false;
};

// The limit set on a box (a QLineEdit with CharacterLimit, or a LimitedTextEdit); -1 when
// the box sets none.
int characterLimitOf(const QWidget* box);

} // namespace cw
