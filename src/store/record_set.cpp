#include "store/record_set.h"

#include "store/keyset_loader.h"
#include "store/parallel_find.h"
#include "store/record_sql.h"
#include "store/record_values.h"
#include "store/sqlite_database.h"

#include <QByteArray>
#include <algorithm>
#include <memory>
#include <sqlite3.h>
#include <unordered_map>
#include <utility>

namespace cw {
namespace {

// A prepared statement owned by the record set, kept for its whole life.
class Prepared {
public:
    Prepared() = default;
    explicit Prepared(sqlite3_stmt* stmt) : stmt_(stmt) {}
    Prepared(Prepared&& other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)) {}
    Prepared& operator=(Prepared&& other) noexcept {
        std::swap(stmt_, other.stmt_);
        return *this;
    }
    Prepared(const Prepared&) = delete;
    Prepared& operator=(const Prepared&) = delete;
    ~Prepared() { sqlite3_finalize(stmt_); }
    sqlite3_stmt* get() const { return stmt_; }
    explicit operator bool() const { return stmt_ != nullptr; }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// Resets a statement when a use of it ends, however it ends, so no read transaction stays
// open between calls.
class InUse {
public:
    explicit InUse(sqlite3_stmt* stmt) : stmt_(stmt) {}
    InUse(const InUse&) = delete;
    InUse& operator=(const InUse&) = delete;
    ~InUse() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }

private:
    sqlite3_stmt* stmt_;
};

constexpr std::uint32_t kInsertFlag = 1u << 31;
constexpr std::size_t kMaxWriteStatements = 64;

} // namespace

struct RecordSet::Impl {
    explicit Impl(Database& database) : db(database) {}

    Database& db;
    std::vector<std::int64_t> keys; // ascending, as stored
    std::int64_t pos = -1;          // -1 (BOF) .. keys.size() (EOF)
    bool deletedHere = false;       // the record at pos was deleted; none is current
    bool newPending = false;
    bool editPending = false;
    std::uint32_t setMask = 0; // fields given by setValue since AddNew or the edit began
    bool noMatch = false;
    FieldValues stored; // the current record as stored
    FieldValues shown;  // stored, or the pending record as it will be stored
    Prepared fetch;
    Prepared remove;
    std::array<Prepared, kFieldCount> find;
    std::unordered_map<std::uint32_t, Prepared> writes;

    std::int64_t count() const { return std::int64_t(keys.size()); }
    bool atCurrent() const { return !deletedHere && !newPending && pos >= 0 && pos < count(); }

    Prepared prepare(const QByteArray& sql) const {
        sqlite3_stmt* stmt = nullptr;
        const int rc = sqlite3_prepare_v3(db.handle(), sql.constData(), int(sql.size()),
                                          SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(stmt);
            db.fail(rc, QStringLiteral("Cannot read"));
        }
        return Prepared(stmt);
    }

    [[noreturn]] void noCurrent() const {
        throw DbError(ErrNoCurrentRecord,
                      QStringLiteral("No current record in \"%1\".").arg(db.path()));
    }

    // False when no row has the key (deleted meanwhile by another connection).
    bool fetchRow(std::int64_t key, FieldValues& out) {
        sqlite3_stmt* s = fetch.get();
        InUse use(s);
        sqlite3_bind_int64(s, 1, key);
        const int rc = sqlite3_step(s);
        if (rc == SQLITE_ROW) {
            for (int f = 0; f < kFieldCount; ++f) {
                out[Field(f)] = columnValue(s, f);
            }
            return true;
        }
        if (rc != SQLITE_DONE) {
            db.fail(rc, QStringLiteral("Cannot read"));
        }
        out = FieldValues{};
        return false;
    }

    void dropPending() {
        newPending = false;
        editPending = false;
        setMask = 0;
        shown = stored;
    }

    // Makes the record at index current. A record deleted meanwhile by another connection
    // leaves the keyset; with step +1 or -1 the move goes on to the next record in that
    // direction that still exists (settling outside when none is left), with step 0 it ends
    // there. False when no record became current.
    bool moveTo(std::int64_t index, int step) {
        while (index >= 0 && index < count()) {
            FieldValues row;
            if (fetchRow(keys[size_t(index)], row)) {
                pos = index;
                deletedHere = false;
                stored = std::move(row);
                dropPending();
                return true;
            }
            forget(index);
            if (step == 0) {
                return false;
            }
            index += step < 0 ? -1 : 0;
        }
        settleOutside(step < 0 ? -1 : count());
        return false;
    }

    // Drops the key at index, gone from the file; the current record stays current, and when
    // it is the one gone, none is, as after Delete.
    void forget(std::int64_t index) {
        keys.erase(keys.begin() + index);
        if (index < pos) {
            --pos;
        } else if (index == pos && !deletedHere) {
            deletedHere = true;
            stored = FieldValues{};
            dropPending();
        }
    }

    // Before the first (index -1) or after the last (index count()).
    void settleOutside(std::int64_t index) {
        pos = index;
        deletedHere = false;
        stored = FieldValues{};
        dropPending();
    }

    // The index of key in the keyset; a key stored meanwhile by another connection joins at
    // its place. -1 when no record has the key.
    std::int64_t indexOf(std::int64_t key) {
        const auto at = std::lower_bound(keys.begin(), keys.end(), key);
        const auto index = std::int64_t(at - keys.begin());
        if (at != keys.end() && *at == key) {
            return index;
        }
        FieldValues probe;
        if (!fetchRow(key, probe)) {
            return -1;
        }
        keys.insert(at, key);
        if (index <= pos) {
            ++pos;
        }
        return index;
    }

    sqlite3_stmt* writeStatement(std::uint32_t mask, bool insert) {
        const std::uint32_t id = mask | (insert ? kInsertFlag : 0u);
        auto found = writes.find(id);
        if (found != writes.end()) {
            return found->second.get();
        }
        if (writes.size() >= kMaxWriteStatements) {
            writes.clear();
        }
        const QByteArray sql = insert ? insertSql(mask) : updateSql(mask);
        return writes.emplace(id, prepare(sql)).first->second.get();
    }

    [[noreturn]] void refuseWrite(int rc, const QString& message) const {
        // A refusal of the commit gate (the catalogue moved away) is the adapter's to word.
        if ((rc & 0xff) == SQLITE_CONSTRAINT && rc != SQLITE_CONSTRAINT_COMMITHOOK) {
            const int field = refusedField(db, rc, message, setMask, shown.values);
            if (field > 0) {
                throw DbError(ErrFieldRefused,
                              QStringLiteral("The record cannot be stored in \"%1\": %2.")
                                  .arg(db.path(), fieldAccepts(Field(field))));
            }
            throw DbError(rc, QStringLiteral("The record cannot be stored in \"%1\": %2.")
                                  .arg(db.path(), message));
        }
        db.fail(rc, QStringLiteral("Cannot write to"));
    }

    void store() {
        sqlite3_stmt* s = writeStatement(setMask, newPending);
        {
            InUse use(s);
            for (int f = 1; f < kFieldCount; ++f) {
                if (setMask & (1u << f)) {
                    const int rc = bindValue(s, f, shown[Field(f)]);
                    if (rc != SQLITE_OK) {
                        db.fail(rc, QStringLiteral("Cannot write to"));
                    }
                }
            }
            if (!newPending && setMask != 0) {
                sqlite3_bind_int64(s, kKeyParameter, keys[size_t(pos)]);
            }
            const int rc = sqlite3_step(s);
            if (rc != SQLITE_DONE) {
                refuseWrite(rc, QString::fromUtf8(sqlite3_errmsg(db.handle())));
            }
        }
        if (newPending) {
            const std::int64_t key = sqlite3_last_insert_rowid(db.handle());
            // AUTOINCREMENT hands out a number above every one ever used, so the new key
            // sorts last.
            if (keys.empty() || key > keys.back()) {
                keys.push_back(key);
            } else {
                keys.insert(std::lower_bound(keys.begin(), keys.end(), key), key);
            }
            const auto index =
                std::int64_t(std::lower_bound(keys.begin(), keys.end(), key) - keys.begin());
            newPending = false;
            setMask = 0;
            moveTo(index, 0);
            return;
        }
        if (sqlite3_changes(db.handle()) == 0) {
            // Triggers are off, so no change means no row.
            forget(pos);
            throw DbError(ErrNotFound,
                          QStringLiteral("The record cannot be stored in \"%1\": another "
                                         "program has deleted it meanwhile.")
                              .arg(db.path()));
        }
        moveTo(pos, 0);
    }

    std::int64_t findFirstKey(Field field, const QString& term) {
        if (!find[size_t(fieldIndex(field))]) {
            find[size_t(fieldIndex(field))] = prepare(findFirstSql(field));
        }
        const QByteArray utf8 = term.toUtf8();
        if (const auto key = findFirstKeyInParallel(db, field, utf8, keys)) {
            return *key;
        }
        sqlite3_stmt* s = find[size_t(fieldIndex(field))].get();
        InUse use(s);
        sqlite3_bind_text64(s, 1, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_STATIC,
                            SQLITE_UTF8);
        const int rc = sqlite3_step(s);
        if (rc == SQLITE_ROW) {
            return sqlite3_column_int64(s, 0);
        }
        if (rc != SQLITE_DONE) {
            db.fail(rc, QStringLiteral("Cannot search"));
        }
        return -1;
    }
};

RecordSet::RecordSet(Database& db) {
    auto impl = std::make_unique<Impl>(db);
    impl->fetch = impl->prepare(selectRowSql());
    impl->remove = impl->prepare("DELETE FROM Alblums WHERE Alblum_ID = ?1");
    impl->keys = loadKeyset(db);
    if (impl->keys.empty()) {
        impl->settleOutside(-1);
    } else {
        impl->moveTo(0, +1);
    }
    d = impl.release();
}

RecordSet::~RecordSet() {
    delete d;
}

bool RecordSet::isBOF() const {
    return d->keys.empty() || (!d->deletedHere && d->pos < 0);
}

bool RecordSet::isEOF() const {
    return d->keys.empty() || (!d->deletedHere && d->pos >= d->count());
}

int RecordSet::AbsolutePosition() const {
    return d->atCurrent() ? int(d->pos) : -1;
}

std::int64_t RecordSet::RecordCount() const {
    return d->count();
}

bool RecordSet::hasCurrent() const {
    return d->atCurrent();
}

void RecordSet::MoveFirst() {
    if (d->keys.empty()) {
        d->noCurrent();
    }
    d->moveTo(0, +1);
}

void RecordSet::MoveLast() {
    if (d->keys.empty()) {
        d->noCurrent();
    }
    d->moveTo(d->count() - 1, -1);
}

void RecordSet::MoveNext() {
    // After a delete, the record that followed the deleted one already sits at pos.
    if (!d->deletedHere && isEOF()) {
        d->noCurrent();
    }
    const std::int64_t target = d->deletedHere ? d->pos : d->pos + 1;
    if (target >= d->count()) {
        d->settleOutside(d->count());
    } else {
        d->moveTo(target, +1);
    }
}

void RecordSet::MovePrevious() {
    if (!d->deletedHere && isBOF()) {
        d->noCurrent();
    }
    const std::int64_t target = std::min(d->pos, d->count()) - 1;
    if (target < 0) {
        d->settleOutside(-1);
    } else {
        d->moveTo(target, -1);
    }
}

bool RecordSet::moveToKey(std::int64_t key) {
    const std::int64_t index = d->indexOf(key);
    return index >= 0 && d->moveTo(index, 0);
}

const FieldValues& RecordSet::values() const {
    return d->shown;
}

std::int64_t RecordSet::currentKey() const {
    return d->atCurrent() ? d->keys[size_t(d->pos)] : -1;
}

void RecordSet::AddNew() {
    d->dropPending();
    d->newPending = true;
    d->shown = FieldValues{};
}

bool RecordSet::isNewPending() const {
    return d->newPending;
}

void RecordSet::setValue(Field field, const QVariant& value) {
    if (fieldIndex(field) < 0 || fieldIndex(field) >= kFieldCount) {
        throw DbError(ErrFieldRefused,
                      QStringLiteral("Alblums has no field %1.").arg(fieldIndex(field)));
    }
    if (!d->newPending && !d->atCurrent()) {
        d->noCurrent();
    }
    if (field == Field::AlblumId) {
        const std::int64_t key = d->newPending ? -1 : d->keys[size_t(d->pos)];
        if (!isSameKey(value, key)) {
            throw DbError(ErrFieldRefused,
                          QStringLiteral("The record cannot be stored in \"%1\": %2.")
                              .arg(d->db.path(), fieldAccepts(Field::AlblumId)));
        }
        return;
    }
    if (!d->newPending) {
        d->editPending = true;
    }
    d->setMask |= 1u << fieldIndex(field);
    d->shown[field] = value;
}

bool RecordSet::isEditPending() const {
    return d->editPending;
}

void RecordSet::Update() {
    if (!d->newPending && !d->editPending) {
        throw DbError(ErrNoCurrentRecord,
                      QStringLiteral("There is no new or changed record to store in \"%1\".")
                          .arg(d->db.path()));
    }
    d->store();
}

void RecordSet::CancelUpdate() {
    d->dropPending();
}

void RecordSet::Delete() {
    if (!d->atCurrent()) {
        d->noCurrent();
    }
    sqlite3_stmt* s = d->remove.get();
    {
        InUse use(s);
        sqlite3_bind_int64(s, 1, d->keys[size_t(d->pos)]);
        const int rc = sqlite3_step(s);
        if (rc != SQLITE_DONE) {
            d->db.fail(rc, QStringLiteral("Cannot delete the record from"));
        }
    }
    d->keys.erase(d->keys.begin() + d->pos);
    d->deletedHere = true;
    d->stored = FieldValues{};
    d->dropPending();
}

void RecordSet::FindFirst(Field field, const QString& term) {
    if (fieldIndex(field) < 0 || fieldIndex(field) >= kFieldCount) {
        throw DbError(ErrFieldRefused,
                      QStringLiteral("Alblums has no field %1.").arg(fieldIndex(field)));
    }
    const FieldDef& def = kFields[size_t(fieldIndex(field))];
    // Simple case folding maps one code point to one, so a longer term cannot be equal.
    if (def.type == FieldType::Text && codePointCount(term) > def.size) {
        d->noMatch = true;
        return;
    }
    const std::int64_t key = d->findFirstKey(field, term);
    const std::int64_t index = key < 0 ? -1 : d->indexOf(key);
    d->noMatch = index < 0 || !d->moveTo(index, 0);
}

bool RecordSet::NoMatch() const {
    return d->noMatch;
}

} // namespace cw
