#pragma once

#include "catalogue_schema.h"
#include "db_error.h"

#include <QVariant>
#include <array>
#include <cstdint>
#include <vector>

namespace cw {

class Database;

// The values of one row of Alblums, by Field. A missing value is a null QVariant; a value is
// held as SQLite gave it (text as QString, integers as qint64, reals as double, blobs as
// QByteArray), so a value of the wrong type written by another tool is shown as it is.
using FieldValues = std::array<QVariant, FieldCount>;

// A dynaset over Alblums in stored order: the keys are held in memory (a keyset), the current
// row is fetched by key, so every move is O(1) and the position comes from the keyset.
//
// Position rules: with n records the position runs from -1 (before the first; BOF) to n
// (after the last; EOF); on an empty table both flags are set. MoveNext from the last
// record leaves EOF set; MovePrevious from the first leaves BOF set. A move from a position
// where it cannot be made (MoveNext at EOF, MovePrevious at BOF) throws ErrNoCurrentRecord.
class RecordSet {
public:
    // Loads the keyset and makes the first record current (none on an empty table).
    explicit RecordSet(Database& db);
    ~RecordSet();
    RecordSet(const RecordSet&) = delete;
    RecordSet& operator=(const RecordSet&) = delete;

    bool isBOF() const;
    bool isEOF() const;
    // 0-based position of the current record; -1 when there is none.
    int AbsolutePosition() const;
    std::int64_t RecordCount() const;
    bool hasCurrent() const;

    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    // Makes the record with this key current; false (and nothing moves) if there is none.
    bool moveToKey(std::int64_t key);

    // The current record's values (all null while no record is current or a new record is
    // pending). Fetched by key when the record becomes current.
    const FieldValues& values() const;
    std::int64_t currentKey() const; // -1 when none

    // Starts a pending new, empty record; the current position is kept until Update.
    void AddNew();
    bool isNewPending() const;
    // Sets a field of the pending new record, or starts an edit of the current record.
    void setValue(int field, const QVariant& value);
    bool isEditPending() const;
    // Stores the pending new or edited record in one transaction. A stored new record joins
    // the keyset at its end and becomes current. Throws DbError (the record stays pending).
    void Update();
    // Drops a pending new record or edit.
    void CancelUpdate();
    // Removes the current record. Afterwards no record is current; MoveNext goes to the record
    // that followed it (EOF when it was the last), MovePrevious to the one before it.
    void Delete();

    // Makes the first record in stored order whose field equals term under the catalogue's
    // general text order current; sets NoMatch when there is none (nothing moves then).
    void FindFirst(int field, const QString& term);
    bool NoMatch() const;

private:
    struct Impl;
    Impl* d;
};

} // namespace cw
