#pragma once

#include <QString>
#include <stdexcept>

namespace cw {

// A failure of the catalogue store: a number and a description that names the file and says
// what is wrong. Numbers below 1000 are SQLite's result codes; the rest are the store's own.
class DbError : public std::runtime_error {
public:
    DbError(int number, const QString& description)
        : std::runtime_error(description.toStdString()), number_(number) {}

    int number() const { return number_; }
    QString description() const { return QString::fromStdString(what()); }

private:
    int number_;
};

// The store's own error numbers.
enum StoreError : int {
    ErrNotACatalogue = 3001, // a SQLite file that is not a Cratewise catalogue
    ErrLaterVersion = 3002,  // a catalogue of a later schema version
    ErrTruncated = 3003,     // shorter than its header says
    ErrFolderNotWritable = 3004,
    ErrInUse = 3005, // held by another Cratewise window
    ErrNoCurrentRecord = 3006,
    ErrFieldRefused = 3007, // a value a field does not accept
    ErrDiskFull = 3008,
    ErrReadOnly = 3009,
    ErrNotFound = 3010,      // the record has been deleted by another program
    ErrNotAFile = 3011,      // a folder, device, pipe or dangling link under a file's name
    ErrCatalogueGone = 3012, // the open catalogue was deleted, moved or replaced meanwhile
    ErrUnreadable = 3013,    // cannot be read where it lies, as it is (a read-only folder)
    ErrStrayLog = 3014,      // a write-ahead log beside a file that does not use one
    ErrOutOfMemory = 3015,   // more records than memory can index
    ErrKeysUsedUp = 3016,    // AUTOINCREMENT has handed out the largest key there is
};

// The system's text for errno err, lower-cased to stand inside a sentence ("no such file or
// directory").
QString systemErrorText(int err);

} // namespace cw
