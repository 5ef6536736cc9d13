#include "store/record_set.h"

#include "store/keyset_loader.h"
#include "store/record_sql.h"
#include "store/record_values.h"
#include "store/sqlite_database.h"

#include <QByteArray>
#include <algorithm>
#include <optional>
#include <unordered_map>
#include <utility>

namespace cw {
namespace {

constexpr std::uint32_t kInsertFlag = 1u << 31;
constexpr std::size_t kMaxWriteStatements = 64;

// The row a statement stands on, read from selectRowSql's columns (every field, in order).
FieldValues rowAt(const Statement& s) {
    FieldValues row;
    for (const Field f : kAllFields) {
        row[f] = columnValue(s, fieldIndex(f));
    }
    return row;
}

} // namespace

struct RecordSet::Impl {
    Impl(Database& database, const SideReading& sideReading)
        : db(database), reading(sideReading), fetch(db.prepare(selectRowSql())),
          remove(db.prepare("DELETE FROM Alblums WHERE Alblum_ID = ?1")) {}

    // A record the last search found, as it read it, until the next move or write: moving
    // to it by key shows it from the same committed state as the search's answer.
    struct Found {
        std::int64_t key;
        bool exists;
        FieldValues row;
    };

    Database& db;
    SideReading reading;
    Keyset keys; // ascending, as stored
    unsigned keysetReaders = 0;
    std::int64_t pos = -1;    // -1 (BOF) .. keys.size() (EOF)
    bool deletedHere = false; // the record at pos was deleted; none is current
    bool newPending = false;
    bool editPending = false;
    std::uint32_t setMask = 0; // fields given by setValue since AddNew or the edit began
    bool noMatch = false;
    SearchResult lastSearch;
    std::optional<Found> found;
    FieldValues stored; // the current record as stored
    FieldValues shown;  // stored, or the pending record as it will be stored
    Statement fetch;
    Statement remove;
    std::unordered_map<std::uint32_t, Statement> writes;

    std::int64_t count() const { return keys.size(); }
    bool atCurrent() const { return !deletedHere && !newPending && pos >= 0 && pos < count(); }

    [[noreturn]] void noCurrent() const {
        throw DbError(ErrNoCurrentRecord,
                      QStringLiteral("No current record in \"%1\".").arg(db.path()));
    }

    // False when no row has the key (deleted meanwhile by another connection).
    bool fetchRow(std::int64_t key, FieldValues& out) {
        ResetOnExit use(fetch);
        fetch.bind(1, key);
        if (fetch.step()) {
            out = rowAt(fetch);
            return true;
        }
        out = FieldValues{};
        return false;
    }

    // The row of key: as the last search read it, when it found this key, else fetched now.
    bool rowOf(std::int64_t key, FieldValues& out) {
        if (found && found->key == key) {
            out = found->row;
            return found->exists;
        }
        return fetchRow(key, out);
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
    // there. False when no record became current. As found shows the record only to a move by
    // key (the one that follows a search); any other move reads the record as it stands now.
    bool moveTo(std::int64_t index, int step, bool byKey = false) {
        while (index >= 0 && index < count()) {
            FieldValues row;
            const std::int64_t key = keys.at(index);
            if (byKey ? rowOf(key, row) : fetchRow(key, row)) {
                showAt(index, std::move(row));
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

    // Makes the record at index, whose row is given, current.
    void showAt(std::int64_t index, FieldValues row) {
        pos = index;
        deletedHere = false;
        stored = std::move(row);
        found.reset();
        dropPending();
    }

    // Drops the key at index, gone from the file; the current record stays current, and when
    // it is the one gone, none is, as after Delete.
    void forget(std::int64_t index) {
        keys.erase(index);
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
        found.reset();
        dropPending();
    }

    // The index of key in the keyset; a key stored meanwhile by another connection joins at
    // its place. -1 when no record has the key.
    std::int64_t indexOf(std::int64_t key) {
        const std::int64_t at = keys.find(key);
        if (at >= 0) {
            return at;
        }
        FieldValues probe;
        if (!rowOf(key, probe)) {
            return -1;
        }
        const std::int64_t index = keys.lowerBound(key);
        keys.insert(key);
        if (index <= pos) {
            ++pos;
        }
        return index;
    }

    // A write through this connection makes what the last search read of that record old.
    void written(std::int64_t key) {
        if (found && found->key == key) {
            found.reset();
        }
    }

    Statement& writeStatement(std::uint32_t mask, bool insert) {
        const std::uint32_t id = mask | (insert ? kInsertFlag : 0u);
        auto existing = writes.find(id);
        if (existing != writes.end()) {
            return existing->second;
        }
        if (writes.size() >= kMaxWriteStatements) {
            writes.clear();
        }
        const QByteArray sql = insert ? insertSql(mask) : updateSql(mask);
        return writes.emplace(id, db.prepare(sql)).first->second;
    }

    [[noreturn]] void refuseWrite(const ConstraintError& e) const {
        const int field = refusedField(db, e.number(), e.engineMessage(), setMask, shown.values);
        if (field > 0) {
            throw DbError(ErrFieldRefused,
                          QStringLiteral("The record cannot be stored in \"%1\": %2.")
                              .arg(db.path(), fieldAccepts(Field(field))));
        }
        throw DbError(e.number(), QStringLiteral("The record cannot be stored in \"%1\": %2.")
                                      .arg(db.path(), e.engineMessage()));
    }

    // Stores the pending record. The statement returns the row as stored, each value with the
    // type the column gave it, so the record shown afterwards needs no read of its own.
    void store() {
        Statement& s = writeStatement(setMask, newPending);
        FieldValues row;
        bool returned = false;
        {
            ResetOnExit use(s);
            for (const Field f : kUserFields) {
                if (setMask & (1u << fieldIndex(f))) {
                    bindValue(s, fieldIndex(f), shown[f]);
                }
            }
            if (!newPending && setMask != 0) {
                s.bind(kKeyParameter, keys.at(pos));
            }
            try {
                returned = s.step();
                if (returned) {
                    row = rowAt(s);
                }
                // The write commits when the statement has run to its end.
                while (s.step()) {
                }
            } catch (const ConstraintError& e) {
                refuseWrite(e);
            }
        }
        if (newPending) {
            const std::int64_t key = db.lastInsertRowId();
            written(key);
            // AUTOINCREMENT hands out a number above every one ever used, so the new key
            // usually sorts last; another tool's numbering may put it anywhere.
            if (keys.find(key) < 0) {
                keys.insert(key);
            }
            showAt(keys.find(key), std::move(row));
            return;
        }
        written(keys.at(pos));
        if (!returned) {
            // Triggers are off, so no row returned means no row.
            forget(pos);
            throw DbError(ErrNotFound,
                          QStringLiteral("The record cannot be stored in \"%1\": another "
                                         "program has deleted it meanwhile.")
                              .arg(db.path()));
        }
        showAt(pos, std::move(row));
    }

    SearchResult search(Field field, const QString& term, std::optional<std::int64_t> after) {
        if (fieldIndex(field) < 0 || fieldIndex(field) >= kFieldCount) {
            throw DbError(ErrFieldRefused,
                          QStringLiteral("Alblums has no field %1.").arg(fieldIndex(field)));
        }
        found.reset();
        lastSearch = searchRecords(db, keys, {field, term, after}, reading, [&](std::int64_t key) {
            // Read while the search's state is still held, so the record shown is the one
            // that matched.
            Found hit{key, false, {}};
            hit.exists = fetchRow(key, hit.row);
            found = std::move(hit);
        });
        return lastSearch;
    }

    void findAndMove(Field field, const QString& term, std::optional<std::int64_t> after) {
        const SearchResult result = search(field, term, after);
        const std::int64_t index = result.key ? indexOf(*result.key) : -1;
        noMatch = index < 0 || !moveTo(index, 0, true);
    }
};

RecordSet::RecordSet(Database& db, const SideReading& reading)
    : d(std::make_unique<Impl>(db, reading)) {
    KeysetLoad load = loadKeyset(db, reading);
    d->keys = std::move(load.keys);
    d->keysetReaders = load.readers;
    if (d->keys.empty()) {
        d->settleOutside(-1);
    } else {
        d->moveTo(0, +1);
    }
}

RecordSet::~RecordSet() = default;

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
    return index >= 0 && d->moveTo(index, 0, true);
}

const FieldValues& RecordSet::values() const {
    return d->shown;
}

std::int64_t RecordSet::currentKey() const {
    return d->atCurrent() ? d->keys.at(d->pos) : -1;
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
        const auto key =
            d->newPending ? std::nullopt : std::optional<std::int64_t>(d->keys.at(d->pos));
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
    const std::int64_t key = d->keys.at(d->pos);
    {
        ResetOnExit use(d->remove);
        d->remove.bind(1, key);
        d->remove.step();
    }
    d->written(key);
    d->keys.erase(d->pos);
    d->deletedHere = true;
    d->stored = FieldValues{};
    d->dropPending();
}

void RecordSet::FindFirst(Field field, const QString& term) {
    d->findAndMove(field, term, std::nullopt);
}

void RecordSet::FindNext(Field field, const QString& term) {
    d->findAndMove(field, term,
                   d->atCurrent() ? std::optional<std::int64_t>(d->keys.at(d->pos)) : std::nullopt);
}

SearchResult RecordSet::search(Field field, const QString& term,
                               std::optional<std::int64_t> after) {
    return d->search(field, term, after);
}

const SearchResult& RecordSet::lastSearch() const {
    return d->lastSearch;
}

unsigned RecordSet::keysetReaders() const {
    return d->keysetReaders;
}

std::size_t RecordSet::keysetBytes() const {
    return d->keys.bytes();
}

Keyset RecordSet::keyset() const {
    return d->keys;
}

bool RecordSet::NoMatch() const {
    return d->noMatch;
}

} // namespace cw
