#pragma once

#include "store/sqlite_database.h"

#include <QString>
#include <vector>

namespace cw {

// The catalogue: one path for every user of it, fixed at start-up in the current directory.
// Absolute where the folder's name is text; the bare name otherwise, which the kernel finds in
// the current directory whatever bytes that folder's name holds.
QString catalogueFilePathInCurrentDirectory();

// A file beside the catalogue's name that was moved out of the way.
struct MovedAside {
    QString from;
    QString to;
};

// Makes a new, empty catalogue at path: all or nothing, so a failure leaves no file behind.
// A journal or write-ahead log under the catalogue's name with no catalogue beside it (left
// when the file was moved or deleted after a crash) would be played onto the new file by the
// first SQLite that opened it: each is moved aside first, under a name that says so, and
// returned so the caller can say what was done. Throws DbError when the folder cannot be
// written, the file already exists, or something other than a file lies under its name.
std::vector<MovedAside> createCatalogueFile(const QString& path);

// Opens the catalogue at path after every check of inspectCatalogue (nothing is changed or
// locked on a file that is refused). A catalogue whose file and folder can be written opens
// for reading and writing: a journal a crash left is rolled back, a log folded in, and while
// it is open it runs in WAL with synchronous=FULL, one sync a write-back; when the connection
// closes it is checkpointed and returned to the rollback journal, so a closed catalogue is one
// self-contained file. Any other opens for reading only, as it is, whatever its mode (then the
// connection's isReadOnly() is true). Throws DbError naming the file and the reason.
Database openCatalogue(const QString& path);

// The same checks, then a connection for reading alone that leaves the file as it is (a search,
// an export): no change of journal mode, nothing written. Only a journal a crash left is
// rolled back first, since the file cannot be read without that.
Database openCatalogueForReading(const QString& path);

// Whether anything lies under the catalogue's name; throws DbError naming the file when that
// cannot be known (a folder on the way that may not be entered: "permission denied").
bool catalogueFileExists(const QString& path);

// The checks of openCatalogue, without opening it for use: changes nothing.
void verifyCatalogueFile(const QString& path);

} // namespace cw
