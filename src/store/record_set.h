#pragma once

#include "store/catalogue_schema.h"
#include "store/db_error.h"
#include "store/keyset.h"
#include "store/record_search.h"
#include "store/side_readers.h"

#include <QVariant>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace cw {

class Database;

// The values of one row of Alblums, by Field. A missing value is a null QVariant; a value is
// held as SQLite gave it (text as QString, integers as qint64, reals as double, blobs as
// QByteArray), so a value of the wrong type written by another tool is shown as it is.
// One record's values, indexed by field.
struct FieldValues {
    std::array<QVariant, kFieldCount> values;

    QVariant& operator[](Field f) { return values[size_t(fieldIndex(f))]; }
    const QVariant& operator[](Field f) const { return values[size_t(fieldIndex(f))]; }
};

// A dynaset over Alblums in stored order: the keys are held in memory (a keyset of runs of
// consecutive keys, a few bytes for a whole catalogue), the current row is fetched by key, so
// a move costs one fetch and the position comes from the keyset, never from counting rows.
//
// Position rules: with n records the position runs from -1 (before the first; BOF) to n
// (after the last; EOF); on an empty table both flags are set. MoveNext from the last
// record leaves EOF set; MovePrevious from the first leaves BOF set. A move from a position
// where it cannot be made (MoveNext at EOF, MovePrevious at BOF, MoveFirst or MoveLast on an
// empty set) throws ErrNoCurrentRecord and nothing changes.
//
// Every move (MoveFirst/Last/Next/Previous, moveToKey and a FindFirst that matches) drops a
// pending new record or edit, as CancelUpdate does: whoever owns the edit stores it first.
// A fetch that fails throws DbError and leaves the position as it was. A record that another
// connection has deleted meanwhile leaves the keyset when a move reaches it, and the move goes
// on in its direction to the next record that still exists, so no move shows an empty record.
//
// No statement is left open between calls, so the record set holds no read transaction and
// other connections can read and write the file meanwhile.
class RecordSet {
public:
    // Loads the keyset and makes the first record current (none on an empty table). reading
    // says when the keyset load and the searches read key ranges side by side.
    explicit RecordSet(Database& db, const SideReading& reading = {});
    ~RecordSet();
    RecordSet(const RecordSet&) = delete;
    RecordSet& operator=(const RecordSet&) = delete;

    bool isBOF() const;
    bool isEOF() const;
    // 0-based position of the current record; -1 when there is none (also while a new record
    // is pending, and after Delete until the next move).
    int AbsolutePosition() const;
    std::int64_t RecordCount() const;
    // A stored record is current: not before the first, not after the last, not deleted, and
    // no new record pending.
    bool hasCurrent() const;

    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    // Makes the record with this key current; false (and nothing moves) if there is none, or
    // no longer is.
    // A record stored meanwhile by another connection joins the keyset at its place.
    bool moveToKey(std::int64_t key);

    // The current record's values, fetched by key when it becomes current; all null while no
    // record is current. While a new record or an edit is pending: the values as they will be
    // stored (a new record starts all null), so what setValue gave reads back at once.
    const FieldValues& values() const;
    // -1 when none (also while a new record is pending); keys may be negative, so whether a
    // record is current is hasCurrent()'s to say.
    std::int64_t currentKey() const;

    // Starts a pending new, empty record (dropping a pending edit); the current position and
    // the BOF/EOF flags are kept until Update or CancelUpdate.
    void AddNew();
    bool isNewPending() const;
    // Sets a field of the pending new record, or starts an edit of the current record; throws
    // ErrNoCurrentRecord when there is neither. A null QVariant or a null QString stores no
    // value; a QDate is stored as ISO text. Alblum_ID is numbered by the engine: setting it to
    // the value it already has (null on a new record) changes nothing, any other value throws
    // ErrFieldRefused.
    void setValue(Field field, const QVariant& value);
    bool isEditPending() const;
    // Stores the pending new or edited record in one transaction, writing only the fields that
    // were set (so another tool's odd values in the others stay as they are). A stored new
    // record joins the keyset at its end and becomes current. Throws DbError and the record
    // stays pending with the keyset unchanged: ErrFieldRefused naming the field and what it
    // takes when a value does not fit its field, ErrNoCurrentRecord when nothing is pending,
    // else the engine's failure. The one exception is ErrNotFound, when another connection
    // has deleted the edited record: it leaves the keyset and the edit is dropped, as after
    // Delete.
    void Update();
    // Drops a pending new record or edit.
    void CancelUpdate();
    // Removes the current record (dropping a pending edit); throws ErrNoCurrentRecord when no
    // stored record is current. Afterwards no record is current and neither flag is set unless
    // the set is now empty; MoveNext goes to the record that followed it (EOF when it was the
    // last, also when the set is now empty), MovePrevious to the one before it (BOF when it
    // was the first).
    void Delete();

    // Makes the first record in stored order whose field equals term under the catalogue's
    // general text order current; sets NoMatch when there is none (nothing moves then, and a
    // pending edit stays). A term longer than a text field's declared size never matches.
    // The search reads one committed state of the file (see searchRecords), on a large table
    // in key ranges side by side; the record it lands on is shown as that state holds it.
    void FindFirst(Field field, const QString& term);
    // The same, beginning after the current record and going round to the first: the next
    // match in stored order, the first again after the last, the current record itself when
    // it is the only one. With no current record, as FindFirst.
    void FindNext(Field field, const QString& term);
    bool NoMatch() const;

    // The search of FindFirst (after empty) and FindNext (after the current key), without
    // moving: the key of the match. Until the next move, or a write of that record through
    // this record set, moveToKey(that key) shows the record as the search read it, from the
    // same committed state as the answer.
    SearchResult search(Field field, const QString& term, std::optional<std::int64_t> after = {});
    // What the last search did (key, connections, tries).
    const SearchResult& lastSearch() const;
    // Connections that read the keyset when the record set was made; 0 when its count alone
    // showed the keys to be one run, 1 when one connection read them.
    unsigned keysetReaders() const;
    // The memory the keyset takes, in bytes.
    std::size_t keysetBytes() const;
    // A copy of the keys as this record set knows them (a few bytes a run of keys), for a view
    // of the same catalogue that should open at once.
    Keyset keyset() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace cw
