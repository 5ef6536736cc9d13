#include "main_window/record_binding.h"

#include "services/character_limit.h"
#include "services/limited_text_edit.h"
#include "store/catalogue_file.h"
#include "store/catalogue_lock.h"
#include "store/field_text.h"
#include "store/sqlite_database.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <unistd.h>

namespace cw {

RecordBinding::RecordBinding(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("Data1"));
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 0, 6, 0);
    captionLabel_ = new QLabel(this);
    captionLabel_->setObjectName(QStringLiteral("Data1Caption"));
    layout->addWidget(captionLabel_);
    layout->addStretch();
    readOnlyNotice_ = new QLabel(this);
    readOnlyNotice_->setObjectName(QStringLiteral("Data1ReadOnlyNotice"));
    readOnlyNotice_->hide();
    layout->addWidget(readOnlyNotice_);
}

QString RecordBinding::readOnlyNotice() const {
    return readOnlyCatalogue_ ? readOnlyNotice_->text() : QString();
}

RecordBinding::~RecordBinding() = default;

QString RecordBinding::Caption() const {
    return captionLabel_->text();
}

void RecordBinding::setCaption(const QString& caption) {
    captionLabel_->setText(caption);
}

void RecordBinding::bind(QWidget* control, Field field) {
    bound_.at(size_t(fieldIndex(field))).control = control;
}

RecordSet& RecordBinding::Recordset() {
    if (!rs_) {
        throw DbError(ErrNoCurrentRecord,
                      QStringLiteral("The catalogue \"%1\" is not open.").arg(DatabaseName));
    }
    return *rs_;
}

void RecordBinding::raiseError(int number, const QString& description) {
    int response = 1;
    emit Error(number, description, &response);
}

void RecordBinding::open() {
    try {
        auto lock = std::make_unique<CatalogueLock>(DatabaseName);
        auto db = std::make_unique<Database>(openCatalogue(DatabaseName));
        // openCatalogue opens for reading only whatever cannot store a write (a read-only
        // file, or a folder where its journal or log cannot be made).
        readOnlyCatalogue_ = ReadOnly || db->isReadOnly();
        auto rs = std::make_unique<RecordSet>(*db);
        lock_ = std::move(lock);
        db_ = std::move(db);
        rs_ = std::move(rs);
    } catch (const DbError& e) {
        rs_.reset();
        db_.reset();
        lock_.reset();
        show();
        raiseError(e.number(), e.description());
        return;
    }
    if (readOnlyCatalogue_) {
        readOnlyNotice_->setText(QStringLiteral("Read-only: changes cannot be stored"));
        readOnlyNotice_->setToolTip(
            QStringLiteral("The catalogue \"%1\" or its folder cannot be written, so it is open "
                           "for reading only.")
                .arg(DatabaseName));
        readOnlyNotice_->show();
    }
    show();
    emit Reposition();
}

bool RecordBinding::hasPendingEdit() const {
    if (!rs_) {
        return false;
    }
    return rs_->isNewPending() || hasInput();
}

bool RecordBinding::hasInput() const {
    if (!rs_) {
        return false;
    }
    for (const Bound& b : bound_) {
        if (b.control && controlText(b.control) != b.shown) {
            return true;
        }
    }
    return false;
}

void RecordBinding::raiseValidate(int action) {
    int save = -1;
    emit Validate(action, &save);
}

// Turns every changed control into a value first, so a refused one stores nothing and moves
// nothing; then stores the record in one transaction.
void RecordBinding::writeBack() {
    if (!rs_) {
        return;
    }
    const bool isNew = rs_->isNewPending();
    if (!rs_->hasCurrent() && !isNew) {
        return;
    }
    std::array<std::optional<QVariant>, kFieldCount> changes;
    bool any = false;
    for (const Field f : kUserFields) {
        const Bound& b = bound_.at(size_t(f));
        if (!b.control) {
            continue;
        }
        const QString text = controlText(b.control);
        if (text != b.shown) {
            changes.at(size_t(f)) = valueFromText(Field(f), text);
            any = true;
        }
    }
    if (!any) {
        // An untouched new record is dropped rather than stored empty.
        if (isNew) {
            rs_->CancelUpdate();
        }
        return;
    }
    refuseIfReadOnly(QStringLiteral("the change cannot be stored"));
    for (const Field f : kUserFields) {
        if (changes.at(size_t(f))) {
            rs_->setValue(Field(f), *changes.at(size_t(f)));
        }
    }
    try {
        rs_->Update();
    } catch (...) {
        // The record set keeps the values pending; drop them so the next try starts from the
        // controls, which still hold the user's input (a new record stays new, but empty).
        rs_->CancelUpdate();
        if (isNew) {
            rs_->AddNew();
        }
        throw;
    }
}

template <class Move> void RecordBinding::move(int action, Move&& how) {
    RecordSet& rs = Recordset();
    raiseValidate(action);
    writeBack();
    if (rs.isNewPending()) {
        // Stored by writeBack, or dropped; either way the new record is no longer pending.
        rs.CancelUpdate();
    }
    try {
        how(rs);
    } catch (...) {
        // The write-back is done (or an untouched new record dropped): show the record set as
        // it stands, so no control stays editable with no record behind it.
        show();
        emit Reposition();
        throw;
    }
    show();
    emit Reposition();
}

void RecordBinding::MoveFirst() {
    move(ActionMoveFirst, [](RecordSet& rs) { rs.MoveFirst(); });
}

void RecordBinding::MoveLast() {
    move(ActionMoveLast, [](RecordSet& rs) { rs.MoveLast(); });
}

void RecordBinding::MoveNext() {
    move(ActionMoveNext, [](RecordSet& rs) { rs.MoveNext(); });
}

void RecordBinding::MovePrevious() {
    move(ActionMovePrevious, [](RecordSet& rs) { rs.MovePrevious(); });
}

void RecordBinding::AddNew() {
    refuseIfReadOnly(QStringLiteral("no record can be added"));
    move(ActionAddNew, [](RecordSet& rs) { rs.AddNew(); });
}

void RecordBinding::refuseIfReadOnly(const QString& what) const {
    if (readOnlyCatalogue_) {
        throw DbError(ErrReadOnly,
                      QStringLiteral("The catalogue \"%1\" is open for reading only; %2.")
                          .arg(DatabaseName, what));
    }
}

bool RecordBinding::moveToKey(std::int64_t key) {
    bool found = false;
    move(ActionBookmark, [&](RecordSet& rs) { found = rs.moveToKey(key); });
    return found;
}

void RecordBinding::createRecord() {
    move(ActionAddNew, [this](RecordSet& rs) {
        refuseIfReadOnly(QStringLiteral("no record can be added"));
        rs.AddNew();
        try {
            rs.Update();
        } catch (...) {
            rs.CancelUpdate();
            throw;
        }
    });
}

void RecordBinding::Delete() {
    RecordSet& rs = Recordset();
    raiseValidate(ActionDelete);
    if (rs.isNewPending()) {
        rs.CancelUpdate();
        show();
        emit Reposition();
        return;
    } else {
        refuseIfReadOnly(QStringLiteral("no record can be deleted"));
        rs.CancelUpdate();
        rs.Delete();
    }
    show();
}

void RecordBinding::close() {
    if (!rs_) {
        return;
    }
    raiseValidate(ActionClose);
    writeBack();
    if (rs_->isNewPending()) {
        rs_->CancelUpdate();
    }
    // What was written is now what the controls show.
    show();
}

void RecordBinding::requery() {
    if (!rs_) {
        return;
    }
    const std::int64_t key = rs_->currentKey();
    auto rs = std::make_unique<RecordSet>(*db_);
    if (key >= 0) {
        rs->moveToKey(key);
    }
    rs_ = std::move(rs);
    show();
    emit Reposition();
}

void RecordBinding::show() {
    const bool editable = rs_ && !readOnlyCatalogue_ && (rs_->hasCurrent() || rs_->isNewPending());
    for (int f = 0; f < kFieldCount; ++f) {
        Bound& b = bound_.at(size_t(f));
        if (!b.control) {
            continue;
        }
        const QString text = rs_ && rs_->hasCurrent() && !rs_->isNewPending()
                                 ? displayText(Field(f), rs_->values()[Field(f)])
                                 : QString();
        setControlText(b.control, text);
        b.shown = text;
    }
    setControlsEditable(editable);
}

void RecordBinding::setControlsEditable(bool editable) {
    for (const Bound& b : bound_) {
        if (auto* line = qobject_cast<QLineEdit*>(b.control)) {
            line->setReadOnly(!editable);
        } else if (auto* combo = qobject_cast<QComboBox*>(b.control)) {
            combo->lineEdit()->setReadOnly(!editable);
            // The list would change the text even when the edit field is read-only.
            combo->setEnabled(editable);
        } else if (auto* box = qobject_cast<LimitedTextEdit*>(b.control)) {
            box->setReadOnly(!editable);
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
        combo->setEditText(text);
    } else if (auto* box = qobject_cast<LimitedTextEdit*>(control)) {
        box->setPlainText(text);
    }
}

} // namespace cw
