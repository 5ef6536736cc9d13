/*
 * Judges a catalogue file before it is opened for use, going from the cheapest look to the most
 * telling one. The path is opened as a plain file, the names beside it are looked at, the header
 * is read by hand, and only then does SQLite read the schema on a short-lived connection. What
 * each step learns gathers in one CatalogueInspection, and later steps choose by it: the journal
 * mode and log size decide whether the length is checked and how SQLite opens the file. A refusal
 * at any step leaves as a DbError, so a returned result means that no check refused the file.
 */
#include "store/catalogue_inspection.h"

#include "store/catalogue_schema.h"
#include "store/file_handle.h"
#include "store/general_collation.h"
#include "store/native_path.h"
#include "store/sqlite_database.h"

#include <QFile>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cw {
namespace {

// Gives 0 for a missing file, an empty one and anything but a regular file alike, so a zero-length
// journal or log counts as none. Callers that must tell missing from empty pass exists.
qint64 sizeOf(const QByteArray& native, bool* exists = nullptr) {
    struct stat st {};
    const bool found = ::stat(native.constData(), &st) == 0;
    if (exists) {
        *exists = found;
    }
    return found && S_ISREG(st.st_mode) ? qint64(st.st_size) : 0;
}

// The folder counts as well as the file, because SQLite creates and deletes its journal and log
// there: a writable file in a read-only folder gives false.
bool isWritable(const QByteArray& real) {
    return ::access(real.constData(), W_OK) == 0 && ::access(folderOf(real).constData(), W_OK) == 0;
}

[[noreturn]] void refuseUnreadable(const QString& path, const QString& why) {
    throw DbError(ErrUnreadable,
                  QStringLiteral("The catalogue \"%1\" cannot be opened: %2.").arg(path, why));
}

// The schema check on a connection opened in mode; throws what the check or the engine says.
void checkOn(const QString& path, Database::Mode mode) {
    Database db = Database::open(path, mode);
    // Comes before the check, since SQLite fails a statement that needs a collation the connection
    // does not have.
    registerGeneralCollation(db);
    checkCatalogueSchema(db);
}

// Tells a verdict on what the file is from a failure of the engine to read it; inspectCatalogue
// lets the verdict win over its own explanations.
bool isRefusal(const DbError& e) {
    return e.number() == ErrNotACatalogue || e.number() == ErrLaterVersion;
}

} // namespace

Sidecars sidecarsOf(const QByteArray& native) {
    Sidecars out;
    const QByteArray resolved = resolvedPath(native);
    // Where the path cannot be resolved the name is used as given. Otherwise a link a.cwf leading
    // to /data/b.cwf gives /data/b.cwf-journal, not a.cwf-journal.
    const QByteArray real = resolved.isEmpty() ? native : resolved;
    out.file = real;
    out.journal = real + "-journal";
    out.wal = real + "-wal";
    out.shm = real + "-shm";
    out.journalBytes = sizeOf(out.journal);
    out.walBytes = sizeOf(out.wal);
    sizeOf(out.shm, &out.shmExists);
    return out;
}

void refuseOddSidecars(const QString& path, const QByteArray& native) {
    const QByteArray resolved = resolvedPath(native);
    const QByteArray real = resolved.isEmpty() ? native : resolved;
    const struct {
        const char* suffix;
        const char* role;
    } names[] = {
        {"-journal", "its rollback journal"},
        {"-wal", "its write-ahead log"},
        {"-shm", "the index of its write-ahead log"},
    };
    for (const auto& n : names) {
        const QByteArray sidecar = real + n.suffix;
        struct stat st {};
        if (::lstat(sidecar.constData(), &st) != 0) {
            // Kept at once, as the calls that build the message below may change errno.
            const int err = errno;
            // Only a name that is certainly absent is passed over; any other failure refuses the
            // catalogue, since what lies there is unknown.
            if (err == ENOENT) {
                continue;
            }
            throw DbError(err == EACCES ? SQLITE_PERM : SQLITE_CANTOPEN,
                          QStringLiteral("The catalogue \"%1\" cannot be opened: \"%2\", where "
                                         "SQLite keeps %3, cannot be looked at: %4.")
                              .arg(path, QFile::decodeName(sidecar), QLatin1String(n.role),
                                   systemErrorText(err)));
        }
        if (S_ISREG(st.st_mode)) {
            continue;
        }
        const QString what = S_ISLNK(st.st_mode)
                                 ? QStringLiteral("a link, not a file (SQLite does not follow "
                                                  "links there)")
                                 : describePathKind(examinePath(sidecar));
        throw DbError(ErrNotAFile,
                      QStringLiteral("The catalogue \"%1\" cannot be opened: beside it, \"%2\", "
                                     "the name under which SQLite keeps %3, is %4. Move it "
                                     "elsewhere and start Cratewise again.")
                          .arg(path, QFile::decodeName(sidecar), QLatin1String(n.role), what));
    }
}

CatalogueInspection inspectCatalogue(const QString& path) {
    CatalogueInspection in;
    in.file = FileHandle::open(path); // refuses what is not a regular file, without opening it
    const QByteArray native = QFile::encodeName(path);
    // Must precede sidecarsOf, whose stat follows links: a link under one of these names is
    // refused here before its target's size could be taken for a log's.
    refuseOddSidecars(path, native);
    in.header = readCatalogueHeader(*in.file, path);
    in.sidecars = sidecarsOf(native);
    const Sidecars& side = in.sidecars;
    if (!in.header.writeAheadLog && side.walBytes > 0) {
        // SQLite would play it onto the file: it was left by another file of this name or an
        // older copy of this one, since a file leaves WAL mode only after emptying its log.
        throw DbError(ErrStrayLog,
                      QStringLiteral("The catalogue \"%1\" cannot be opened: beside it lies "
                                     "\"%2\", a write-ahead log that does not belong to it (the "
                                     "catalogue does not keep one), left by another file of "
                                     "that name. Move \"%2\" elsewhere and start Cratewise "
                                     "again.")
                          .arg(path, QFile::decodeName(side.wal)));
    }
    in.writable = isWritable(side.file);
    const bool walChanges = in.header.writeAheadLog && side.walBytes > 0;
    // With a journal or a filled log beside it, the file alone may not hold the committed state,
    // so its length proves nothing yet.
    if (side.journalBytes == 0 && !walChanges) {
        struct stat st {};
        if (in.file->status(st)) {
            checkCatalogueLength(in.header, quint64(st.st_size), path);
        }
    }
    // A WAL file without changes in its log is whole in itself: read it immutable, since even a
    // read-only connection would make a log and an index beside it and leave them there.
    in.readAsIs = in.header.writeAheadLog && !walChanges && !in.writable &&
                  ::access(folderOf(side.file).constData(), W_OK) != 0;
    // Immutable makes SQLite ignore any log, which is right only while the log is empty. With
    // walBytes at 0 a WAL file is read immutable; with 4152 it is read read-only, so that the
    // changes in the log are seen too.
    const Database::Mode mode = in.header.writeAheadLog && !walChanges ? Database::Mode::Immutable
                                                                       : Database::Mode::ReadOnly;
    try {
        checkOn(path, mode);
    } catch (const DbError& e) {
        // SQLite itself decides that the journal is hot; a journal with bytes in it need not be,
        // so journalBytes alone would not do.
        if (e.number() == SQLITE_READONLY_ROLLBACK) {
            in.hotJournal = true;
            if (!in.writable) {
                refuseUnreadable(path, QStringLiteral("it holds a change that a program left "
                                                      "unfinished (in \"%1\"), which must be "
                                                      "undone before it can be read, and "
                                                      "Cratewise may not write to the file or "
                                                      "its folder. Open it once where it can "
                                                      "be written")
                                           .arg(QFile::decodeName(side.journal)));
            }
            // The schema as the interrupted writer left it; pages it tore are read again after
            // the rollback, so only a plain refusal counts here.
            try {
                // An immutable connection does not look for a journal, so it can read the file
                // where the read-only one was turned away.
                checkOn(path, Database::Mode::Immutable);
            } catch (const DbError& torn) {
                if (isRefusal(torn)) {
                    // Rethrows the inner error, the refusal, not the rollback error that led here.
                    throw;
                }
            }
            return in;
        }
        // Replaces the engine's error only where the missing index explains it: the log has
        // changes, no index exists and none can be made. A refusal of the schema still goes out as
        // it is.
        if (walChanges && !side.shmExists && !in.writable && !isRefusal(e)) {
            refuseUnreadable(path,
                             QStringLiteral("its latest changes are in \"%1\", which "
                                            "SQLite reads only with an index \"%2\" "
                                            "beside it, and that cannot be made in a "
                                            "folder that cannot be written. Open it "
                                            "once where it can be written, or copy it "
                                            "together with \"%1\" to such a folder")
                                 .arg(QFile::decodeName(side.wal), QFile::decodeName(side.shm)));
        }
        throw;
    }
    return in;
}

} // namespace cw
