#include "services/character_limit.h"

#include "services/limited_text_edit.h"

#include <QLineEdit>

namespace cw {

qsizetype characterCount(const QString& text) {
    // Every unit counts but the second of a pair; a plain loop over the units, as values of
    // any length pass through here.
    const ushort* units = text.utf16();
    const qsizetype size = text.size();
    qsizetype pairs = 0;
    for (qsizetype i = 1; i < size; ++i) {
        pairs += QChar::isLowSurrogate(units[i]) && QChar::isHighSurrogate(units[i - 1]);
    }
    return size - pairs;
}

QString leftCharacters(const QString& text, qsizetype characters) {
    qsizetype units = 0;
    for (qsizetype seen = 0; units < text.size() && seen < characters; ++seen) {
        const bool pair = text.at(units).isHighSurrogate() && units + 1 < text.size() &&
                          text.at(units + 1).isLowSurrogate();
        units += pair ? 2 : 1;
    }
    return text.left(units);
}

QString withoutControls(const QString& text, BoxLines lines) {
    const bool several = lines == BoxLines::Several;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.category() != QChar::Other_Control) {
            out.append(c);
            continue;
        }
        const bool lineBreak = c == u'\n' || c == u'\r';
        if (several && (lineBreak || c == u'\t')) {
            out.append(c);
        } else if (!several && (lineBreak || c == u'\t')) {
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
                ++i;
            }
            out.append(u' ');
        }
    }
    return out;
}

CharacterLimit::CharacterLimit(int limit, QLineEdit* edit) : QValidator(edit), limit_(limit) {
    edit->setValidator(this);
    connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { accepted_ = text; });
}

void CharacterLimit::setStoredText(QLineEdit& edit, const QString& text) {
    // Consecutive albums often share an artist, label or type: a box already showing the text
    // as it would be left (caret at the start, nothing selected, nothing to undo) is not laid
    // out and repainted again.
    if (edit.text() == text && edit.cursorPosition() == 0 && !edit.hasSelectedText() &&
        !edit.isUndoAvailable() && !edit.isRedoAvailable() && !edit.isModified()) {
        return;
    }
    auto* limit = qobject_cast<CharacterLimit*>(const_cast<QValidator*>(edit.validator()));
    if (limit) {
        limit->suspended_ = true;
    }
    edit.setText(text);
    if (limit) {
        limit->suspended_ = false;
    }
    edit.setCursorPosition(0);
}

// What was just typed or pasted stands before the caret: the excess is dropped from there,
// so a 41st typed character is refused and a long paste puts in what fits. Never more than
// the edit added is dropped, so text that was already too long only shrinks.
QValidator::State CharacterLimit::validate(QString& input, int& pos) const {
    if (suspended_) {
        return Acceptable;
    }
    // What this edit added lies between the parts it kept of the text before it.
    const qsizetype shorter = std::min(input.size(), accepted_.size());
    qsizetype head = 0;
    while (head < shorter && input.at(head) == accepted_.at(head)) {
        ++head;
    }
    qsizetype tail = 0;
    while (tail < shorter - head &&
           input.at(input.size() - 1 - tail) == accepted_.at(accepted_.size() - 1 - tail)) {
        ++tail;
    }
    const qsizetype added = input.size() - head - tail;
    if (added > 0) {
        const QString clean = withoutControls(input.mid(head, added), BoxLines::One);
        if (clean.size() != added) {
            input.replace(head, added, clean);
            if (pos >= head + added) {
                pos -= int(added - clean.size());
            } else if (pos > head + clean.size()) {
                pos = int(head + clean.size());
            }
        }
    }
    if (limit_ < 0) {
        return Acceptable;
    }
    const qsizetype count = characterCount(input);
    qsizetype excess = std::min(count - limit_, count - characterCount(accepted_));
    if (excess <= 0) {
        return Acceptable;
    }
    qsizetype start = pos;
    while (excess > 0 && start > 0) {
        --start;
        if (start > 0 && input.at(start).isLowSurrogate() &&
            input.at(start - 1).isHighSurrogate()) {
            --start;
        }
        --excess;
    }
    input.remove(start, pos - start);
    pos = int(start);
    return Acceptable;
}

int characterLimitOf(const QWidget* box) {
    if (auto* line = qobject_cast<const QLineEdit*>(box)) {
        if (auto* limit = qobject_cast<const CharacterLimit*>(line->validator())) {
            return limit->limit();
        }
        return -1;
    }
    if (auto* text = qobject_cast<const LimitedTextEdit*>(box)) {
        return text->maxLength();
    }
    return -1;
}

} // namespace cw
