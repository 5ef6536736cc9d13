#pragma once

#include <QString>
#include <QtGlobal>

namespace cw {

class FileHandle;

// The first 100 bytes of a catalogue, read by hand so that a file is judged before SQLite
// touches it (SQLite rolls back a journal it finds and takes an empty file for an empty
// database).
struct CatalogueHeader {
    quint64 pageSize = 0;
    quint32 pageCount = 0;
    bool pageCountValid = false; // written by SQLite 3.7.0 or later
    quint32 applicationId = 0;
    qint32 userVersion = 0;
    bool writeAheadLog = false; // the file is in WAL mode
};

// Reads and checks the header. Throws DbError naming path: SQLITE_NOTADB when it is not a
// database or its header is damaged, ErrNotACatalogue for another program's database,
// ErrLaterVersion for a catalogue of a later schema version.
CatalogueHeader readCatalogueHeader(const FileHandle& file, const QString& path);

// Checks the file's length against its header; meaningful only when the file holds its whole
// committed state (no journal to roll back, no write-ahead log with changes). Throws DbError
// ErrTruncated naming path and how the length is wrong.
void checkCatalogueLength(const CatalogueHeader& header, quint64 size, const QString& path);

// "The file "x" is not a Cratewise catalogue: <reason>."
[[noreturn]] void refuseCatalogue(int number, const QString& path, const QString& reason);

} // namespace cw
