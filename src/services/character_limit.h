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

// What a paste or an input method may put into a box: no control characters, which other
// tools show as the value cut short (NUL) or not at all. A several-line box keeps tab and line
// breaks; in a one-line box a line break (CR LF, CR or LF) or a tab becomes one space, so the
// words of a pasted list stay apart.
enum class BoxLines { One, Several };
QString withoutControls(const QString& text, BoxLines lines);

// An input limit in characters for a one-line box. Qt's own maxLength counts UTF-16 units,
// which would stop a line of emoji at half its length. Every way text gets in (typing, Qt's
// own paste, the Edit menu) passes through it.
// Only what the user adds is held to the limit: a longer value that came from the catalogue
// is shown whole, may be shortened, and grows no further. What the user adds also loses its
// control characters (withoutControls); with no limit (-1), that is all it does.
class CharacterLimit : public QValidator {
    Q_OBJECT
public:
    // Set on edit, which it watches to know what the user added.
    CharacterLimit(int limit, QLineEdit* edit);
    int limit() const { return limit_; }
    State validate(QString& input, int& pos) const override;

    // Shows text as it is stored, whatever its length, as setText leaves a box but with the
    // caret at the start, so a value too long for the box shows its beginning: nothing
    // selected, nothing to undo.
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
