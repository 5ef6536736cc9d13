#pragma once

#include <QString>
#include <QValidator>

namespace cw {

// Characters as the user counts them: one a code point, so an emoji is one, not two.
qsizetype characterCount(const QString& text);

// The longest start of text that holds at most `characters` characters, never ending inside
// a surrogate pair.
QString leftCharacters(const QString& text, qsizetype characters);

// An input limit in characters for a one-line box. Qt's own maxLength counts UTF-16 units,
// which would stop a line of emoji at half its length. Every way text gets in (typing, Qt's
// own paste, the Edit menu) passes through it.
class CharacterLimit : public QValidator {
    Q_OBJECT
public:
    CharacterLimit(int limit, QObject* parent) : QValidator(parent), limit_(limit) {}
    int limit() const { return limit_; }
    State validate(QString& input, int& pos) const override;

private:
    int limit_;
};

// The limit set on a box (a QLineEdit with CharacterLimit, or a LimitedTextEdit); -1 when
// the box sets none.
int characterLimitOf(const QWidget* box);

} // namespace cw
