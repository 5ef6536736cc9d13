#include "main_window/record_binding.h"

#include "services/character_limit.h"
#include "services/limited_text_edit.h"
#include "store/catalogue_file.h"
#include "store/catalogue_lock.h"
#include "store/catalogue_session.h"
#include "store/field_text.h"
#include "store/sqlite_database.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <algorithm>
#include <unistd.h>

namespace cw {

RecordBinding::RecordBinding(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("Data1"));
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    setFocusPolicy(Qt::NoFocus);
    captionLabel_ = new QLabel(this);
    captionLabel_->setObjectName(QStringLiteral("Data1Caption"));
    readOnlyNotice_ = new QLabel(this);
    readOnlyNotice_->setObjectName(QStringLiteral("Data1ReadOnlyNotice"));
    readOnlyNotice_->hide();
    placeLabels();
}

// The caption on the left, the read-only notice (when shown) on the right. Placed by hand at
// a fixed size: in a layout, every new record number asked the layout to size the band again.
void RecordBinding::placeLabels() {
    constexpr int kMargin = 6;
    const QRect inside = contentsRect().adjusted(kMargin, 0, -kMargin, 0);
    const int noticeWidth =
        readOnlyNotice_->isVisibleTo(this) ? readOnlyNotice_->sizeHint().width() : 0;
    readOnlyNotice_->setGeometry(inside.right() + 1 - noticeWidth, inside.top(), noticeWidth,
                                 inside.height());
    const int captionWidth = inside.width() - (noticeWidth > 0 ? noticeWidth + kMargin : 0);
    captionLabel_->setFixedSize(std::max(0, captionWidth), std::max(0, inside.height()));
    captionLabel_->move(inside.topLeft());
    // Right to left, the caption reads from the right and the notice stands at the left.
    for (QLabel* label : {captionLabel_, readOnlyNotice_}) {
        label->setGeometry(QStyle::visualRect(layoutDirection(), rect(), label->geometry()));
    }
}

void RecordBinding::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    placeLabels();
}

void RecordBinding::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange) {
        placeLabels();
    }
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

RecordSet& RecordBinding::Recordset() {
    if (!rs_) {
        throw DbError(ErrNoCurrentRecord,
                      QStringLiteral("The catalogue \"%1\" is not open.").arg(DatabaseName));
    }
    return *rs_;
}

Database& RecordBinding::connection() {
    Recordset();
    return *db_;
}

QString RecordBinding::closeCatalogue() {
    if (!db_) {
        return {};
    }
    rs_.reset();
    const QString notice = cw::closeCatalogue(*db_);
    db_.reset();
    lock_.reset();
    return notice;
}

void RecordBinding::raiseError(int number, const QString& description) {
    emit Error(number, description);
}

void RecordBinding::open() {
    try {
        auto lock = std::make_unique<CatalogueLock>(DatabaseName);
        auto db = std::make_unique<Database>(openCatalogue(DatabaseName));
        // openCatalogue opens for reading only whatever cannot store a write (a read-only
        // file, or a folder where its journal or log cannot be made).
        readOnlyCatalogue_ = ReadOnly || db->isReadOnly();
        // The window reads a row at a time from a file the system keeps cached: SQLite's own
        // 2 MB page cache would only grow the process as the user pages.
        db->exec("PRAGMA cache_size = -256");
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
        placeLabels();
    }
    show();
    emit Reposition();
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

bool RecordBinding::hasUnstoredRecord() const {
    return rs_ && ((rs_->isNewPending() && hasInput()) || goneEdit_);
}

void RecordBinding::raiseValidate(int action) {
    emit Validate(action);
}

std::array<std::optional<QVariant>, kFieldCount> RecordBinding::changes() const {
    std::array<std::optional<QVariant>, kFieldCount> out;
    for (const Field f : kUserFields) {
        const Bound& b = bound_.at(size_t(fieldIndex(f)));
        if (!b.control) {
            continue;
        }
        const QString text = controlText(b.control);
        if (text != b.shown) {
            out.at(size_t(fieldIndex(f))) = valueFromText(f, text);
        }
    }
    return out;
}

// Turns every changed control into a value first, so a refused one stores nothing and moves
// nothing; then stores the record in one transaction.
bool RecordBinding::writeBack() {
    if (!rs_) {
        return true;
    }
    if (goneEdit_) {
        return settleGoneEdit();
    }
    const bool isNew = rs_->isNewPending();
    if (!rs_->hasCurrent() && !isNew) {
        return true;
    }
    const auto values = changes();
    const bool any = std::any_of(values.begin(), values.end(), [](const auto& v) { return v; });
    if (!any) {
        // An untouched new record is dropped rather than stored empty.
        if (isNew) {
            rs_->CancelUpdate();
        }
        return true;
    }
    refuseIfReadOnly(QStringLiteral("the change cannot be stored"));
    for (const Field f : kUserFields) {
        if (const auto& value = values.at(size_t(fieldIndex(f)))) {
            rs_->setValue(f, *value);
        }
    }
    // The record set keeps the values pending on a failure; drop them so the next try starts
    // from the controls, which still hold the user's input (a new record stays new, but empty).
    const auto rollBack = [&] {
        rs_->CancelUpdate();
        if (isNew) {
            rs_->AddNew();
        }
    };
    try {
        rs_->Update();
    } catch (const DbError& e) {
        rollBack();
        if (e.number() != ErrNotFound || isNew) {
            throw;
        }
        goneEdit_ = true;
    } catch (...) {
        rollBack();
        throw;
    }
    return goneEdit_ ? settleGoneEdit() : true;
}

// The record being edited has been deleted by another program: the user decides.
bool RecordBinding::settleGoneEdit() {
    switch (goneQuestion_ ? goneQuestion_() : GoneChoice::Keep) {
    case GoneChoice::StoreAsNew:
        storeAsNew();
        goneEdit_ = false;
        return true;
    case GoneChoice::Discard:
        goneEdit_ = false;
        return true;
    case GoneChoice::Keep:
        break;
    }
    return false;
}

// The record as the window shows it: the user's changes, and the other fields' values as they
// were stored, of whatever type.
void RecordBinding::storeAsNew() {
    refuseIfReadOnly(QStringLiteral("the change cannot be stored"));
    const auto values = changes();
    rs_->AddNew();
    try {
        for (const Field f : kUserFields) {
            const auto& changed = values.at(size_t(fieldIndex(f)));
            const QVariant& value = changed ? *changed : bound_.at(size_t(fieldIndex(f))).stored;
            if (!value.isNull()) {
                rs_->setValue(f, value);
            }
        }
        rs_->Update();
    } catch (...) {
        rs_->CancelUpdate();
        throw;
    }
}

template <class Move> bool RecordBinding::move(int action, Move&& how) {
    RecordSet& rs = Recordset();
    raiseValidate(action);
    if (!writeBack()) {
        // The user keeps the edit on screen: nothing moves.
        emit Reposition();
        return false;
    }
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
    return true;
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

RecordBinding::KeyMove RecordBinding::moveToKey(std::int64_t key) {
    bool found = false;
    if (!move(ActionBookmark, [&](RecordSet& rs) { found = rs.moveToKey(key); })) {
        return KeyMove::EditKept;
    }
    return found ? KeyMove::Moved : KeyMove::NoSuchRecord;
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
    if (rs.isNewPending() || goneEdit_) {
        rs.CancelUpdate();
        show();
        emit Reposition();
        return;
    }
    refuseIfReadOnly(QStringLiteral("no record can be deleted"));
    rs.CancelUpdate();
    rs.Delete();
    show();
}

bool RecordBinding::close() {
    if (!rs_) {
        return true;
    }
    raiseValidate(ActionClose);
    if (!writeBack()) {
        emit Reposition();
        return false;
    }
    if (rs_->isNewPending()) {
        rs_->CancelUpdate();
    }
    // What was written is now what the controls show.
    show();
    return true;
}

void RecordBinding::requery() {
    if (!rs_) {
        return;
    }
    // Any key is valid, negative ones included: whether a record is current is asked.
    const bool hadCurrent = rs_->hasCurrent();
    const std::int64_t key = rs_->currentKey();
    auto rs = std::make_unique<RecordSet>(*db_);
    if (hadCurrent) {
        rs->moveToKey(key);
    }
    rs_ = std::move(rs);
    show();
    emit Reposition();
}

} // namespace cw
