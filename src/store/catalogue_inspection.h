#pragma once

#include "store/catalogue_header.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace cw {

class FileHandle;

// What lies beside a database file: SQLite's journal and write-ahead log and its index, by
// the names SQLite gives them (beside the file a link leads to).
struct Sidecars {
    QByteArray file;              // the database file's own native name, links resolved
    QByteArray journal, wal, shm; // native names
    qint64 journalBytes = 0;      // 0 when missing
    qint64 walBytes = 0;
    bool shmExists = false;
};

// The native names beside native, a database file's path (links resolved).
Sidecars sidecarsOf(const QByteArray& native);

// Throws DbError ErrNotAFile, naming the name and what lies there, when anything but a
// regular file lies under one of the names SQLite keeps beside native (a FIFO would block its
// open for ever, a folder or link give it odd reasons). Looked at with lstat, before SQLite
// opens anything.
void refuseOddSidecars(const QString& path, const QByteArray& native);

// Everything learnt about a catalogue file by checking it without changing it.
struct CatalogueInspection {
    std::shared_ptr<const FileHandle> file; // keep until every connection to it is closed
    CatalogueHeader header;
    Sidecars sidecars;
    bool writable = false;   // the file and its folder can be written
    bool hotJournal = false; // SQLite will roll a journal back on the first read-write open
    bool readAsIs = false;   // read-only and best read without locks (see readOnlyMode)
};

// Runs every check that can refuse the catalogue at path, before anything can change it: the
// kind of file, its header and length read by hand, what lies beside it, and its schema read
// on a connection that cannot change the file or anything beside it (read-only, or, where
// even a read-only connection would make a write-ahead log or must roll back a journal,
// immutable). Throws DbError naming the file and the reason; nothing is left changed or
// locked.
//
// One case is checked only in part: beside a hot journal the schema is read from the file as
// the interrupted writer left it, which is the committed schema unless that writer was
// changing the schema itself; the length and anything the torn pages hide are checked again
// once the journal has been rolled back (see openCatalogue).
CatalogueInspection inspectCatalogue(const QString& path);

} // namespace cw
