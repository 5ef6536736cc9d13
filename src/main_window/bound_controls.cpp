// The binding's side of the bound controls: what each shows for a value, what counts as the
// user's change, and which may take input.
#include "main_window/record_binding.h"

#include "services/character_limit.h"
#include "services/limited_text_edit.h"
#include "store/field_text.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>

namespace cw {
namespace {

const QString kCutMark = QStringLiteral("\u2026");

QWidget* editorOf(QWidget* control) {
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        return combo->lineEdit();
    }
    return control;
}

// A box that takes no input looks it, as the pick lists do when disabled: the greyed ground
// and text of the disabled colour group, while it still takes the focus and shows its text.
void setLooksReadOnly(QWidget* box, bool readOnly) {
    if (!readOnly) {
        box->setPalette(QPalette()); // the palette of the window again
        return;
    }
    QPalette greyed = box->parentWidget() ? box->parentWidget()->palette() : box->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        for (const QPalette::ColorRole role : {QPalette::Base, QPalette::Text}) {
            greyed.setColor(group, role, greyed.color(QPalette::Disabled, role));
        }
    }
    box->setPalette(greyed);
}

} // namespace

void RecordBinding::bind(QWidget* control, Field field) {
    Bound& b = bound_.at(size_t(fieldIndex(field)));
    b.control = control;
    b.toolTip = control->toolTip();
    b.description = editorOf(control)->accessibleDescription();
    // What a paste puts into a one-line box loses its control characters; the boxes with an
    // input limit already see to that.
    QLineEdit* line = qobject_cast<QLineEdit*>(editorOf(control));
    if (line && !line->validator()) {
        new CharacterLimit(-1, line);
    }
    editorOf(control)->installEventFilter(this);
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        // Picking an entry replaces a value shown cut, as clearing it does.
        connect(combo, &QComboBox::activated, this, [this, field] {
            Bound& picked = bound_.at(size_t(fieldIndex(field)));
            if (picked.cut) {
                clearCut(picked);
            }
        });
    }
}

bool RecordBinding::isShownCut(Field field) const {
    return bound_.at(size_t(fieldIndex(field))).cut;
}

// Delete or Backspace in a box that shows its value cut empties the box: the one edit that
// makes sense of a value too long to show, and one the user asks for.
bool RecordBinding::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        // A box the user leaves shows the beginning of its value again, as a box does that
        // never had the focus. Not when the menu bar or a menu takes the keys or another
        // window takes over: the caret and the selection are still the user's there (Edit >
        // Copy works on them).
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        auto* line = qobject_cast<QLineEdit*>(watched);
        if (line && reason != Qt::PopupFocusReason && reason != Qt::MenuBarFocusReason &&
            reason != Qt::ActiveWindowFocusReason) {
            line->setCursorPosition(0);
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Delete && key->key() != Qt::Key_Backspace) {
        return false;
    }
    for (Bound& b : bound_) {
        if (b.control && b.cut && editorOf(b.control) == watched) {
            if (!editable_) {
                return false;
            }
            setControlText(b.control, QString());
            clearCut(b);
            return true;
        }
    }
    return false;
}

void RecordBinding::clearCut(Bound& b) {
    b.cut = false;
    b.control->setToolTip(b.toolTip);
    editorOf(b.control)->setAccessibleDescription(b.description);
    setControlsEditable(editable_);
}

void RecordBinding::show() {
    goneEdit_ = false;
    const bool hasRecord = rs_ && rs_->hasCurrent() && !rs_->isNewPending();
    for (const Field f : kAllFields) {
        Bound& b = bound_.at(size_t(fieldIndex(f)));
        if (b.control) {
            showValue(b, f, hasRecord ? rs_->values()[f] : QVariant());
        }
    }
    setControlsEditable(rs_ && !readOnlyCatalogue_ && (rs_->hasCurrent() || rs_->isNewPending()));
}

void RecordBinding::showValue(Bound& b, Field field, const QVariant& value) {
    const QString text = displayText(field, value);
    const qsizetype characters = characterCount(text);
    const bool cut = characters > kShownCharacters;
    setControlText(b.control, cut ? leftCharacters(text, kShownCharacters) + kCutMark : text);
    b.stored = value;
    b.shown = controlText(b.control);
    if (cut) {
        const QString note =
            QStringLiteral("Only the first %1 of this value's %2 characters are "
                           "shown, and it is kept as it is. Press Delete to "
                           "clear it.")
                .arg(QLocale().toString(kShownCharacters), QLocale().toString(characters));
        b.control->setToolTip(note);
        editorOf(b.control)->setAccessibleDescription(note);
    } else if (b.cut) {
        b.control->setToolTip(b.toolTip);
        editorOf(b.control)->setAccessibleDescription(b.description);
    }
    b.cut = cut;
}

void RecordBinding::setControlsEditable(bool editable) {
    editable_ = editable;
    for (const Bound& b : bound_) {
        const bool takesInput = editable && !b.cut;
        if (auto* line = qobject_cast<QLineEdit*>(b.control)) {
            line->setReadOnly(!takesInput);
            setLooksReadOnly(line, !editable);
        } else if (auto* combo = qobject_cast<QComboBox*>(b.control)) {
            combo->lineEdit()->setReadOnly(!takesInput);
            // The list would change the text even when the edit field is read-only.
            combo->setEnabled(editable);
        } else if (auto* box = qobject_cast<LimitedTextEdit*>(b.control)) {
            box->setReadOnly(!takesInput);
            setLooksReadOnly(box, !editable);
        }
    }
}

QString RecordBinding::controlText(const QWidget* control) const {
    if (auto* line = qobject_cast<const QLineEdit*>(control)) {
        return line->text();
    }
    if (auto* combo = qobject_cast<const QComboBox*>(control)) {
        return combo->currentText();
    }
    if (auto* box = qobject_cast<const LimitedTextEdit*>(control)) {
        return box->text();
    }
    return QString();
}

void RecordBinding::setControlText(QWidget* control, const QString& text) {
    if (auto* line = qobject_cast<QLineEdit*>(control)) {
        CharacterLimit::setStoredText(*line, text);
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        CharacterLimit::setStoredText(*combo->lineEdit(), text);
    } else if (auto* box = qobject_cast<LimitedTextEdit*>(control)) {
        box->setStoredText(text);
    }
}

} // namespace cw
