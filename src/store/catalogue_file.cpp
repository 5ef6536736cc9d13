#include "store/catalogue_file.h"

#include "store/native_path.h"

#include "store/catalogue_header.h"
#include "store/catalogue_inspection.h"
#include "store/catalogue_schema.h"
#include "store/catalogue_session.h"
#include "store/file_handle.h"
#include "store/general_collation.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cw {
namespace {

QByteArray fileNameOf(const QByteArray& native) {
    return native.mid(native.lastIndexOf('/') + 1);
}

void removeWithJournal(const QByteArray& native) {
    ::unlink(native.constData());
    ::unlink((native + "-journal").constData());
}

void syncFolder(const QByteArray& folder) {
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

qint64 regularSize(const QByteArray& native) {
    struct stat st {};
    return ::lstat(native.constData(), &st) == 0 && S_ISREG(st.st_mode) ? qint64(st.st_size) : 0;
}

// Moves native out of the way under "<name>.orphaned-<when>", never over another file.
QByteArray moveAside(const QByteArray& native) {
    const QByteArray stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")).toLatin1();
    for (int n = 1; n < 100; ++n) {
        const QByteArray target =
            native + ".orphaned-" + stamp + (n > 1 ? "-" + QByteArray::number(n) : QByteArray());
        if (::link(native.constData(), target.constData()) == 0) {
            ::unlink(native.constData());
            return target;
        }
        if (errno == EEXIST) {
            continue;
        }
        // A file system without hard links: rename, having looked that the name is free.
        struct stat st {};
        if (::lstat(target.constData(), &st) != 0 &&
            ::rename(native.constData(), target.constData()) == 0) {
            return target;
        }
        break;
    }
    const int err = errno;
    throw DbError(ErrFolderNotWritable,
                  QStringLiteral("Cannot move \"%1\" out of the way of the new catalogue: %2.")
                      .arg(QFile::decodeName(native), systemErrorText(err)));
}

std::vector<MovedAside> moveOrphansAside(const QByteArray& native) {
    std::vector<MovedAside> moved;
    for (const char* suffix : {"-journal", "-wal"}) {
        const QByteArray sidecar = native + suffix;
        if (regularSize(sidecar) > 0) {
            moved.push_back({QFile::decodeName(sidecar), QFile::decodeName(moveAside(sidecar))});
        }
    }
    return moved;
}

// After a journal was rolled back the file holds its committed state: what could be checked
// only on that is checked now.
void checkAfterRollback(const Database& db, const CatalogueInspection& in, const QString& path) {
    db.queryInt("PRAGMA schema_version"); // the first read rolls the journal back
    struct stat st {};
    if (in.file->status(st)) {
        checkCatalogueLength(readCatalogueHeader(*in.file, path), quint64(st.st_size), path);
    }
    checkCatalogueSchema(db);
}

Database openForWriting(const QString& path, const CatalogueInspection& in) {
    Database db = Database::open(path, Database::Mode::ReadWrite);
    registerGeneralCollation(db);
    checkSameAsHeld(path, *in.file);
    if (in.hotJournal) {
        checkAfterRollback(db, in, path);
    }
    db.exec("PRAGMA synchronous = FULL");
    // WAL from the first write on (a write-back then costs one sync), not before: a session
    // that only reads leaves the file byte for byte as it was.
    if (!in.header.writeAheadLog) {
        db.enterWalAtFirstWrite();
    }
    attachCatalogueSession(db, path, in.file, true, false, in.sidecars.wal);
    return db;
}

Database openForReading(const QString& path, const CatalogueInspection& in) {
    Database db =
        Database::open(path, in.readAsIs ? Database::Mode::Immutable : Database::Mode::ReadOnly);
    registerGeneralCollation(db);
    checkSameAsHeld(path, *in.file);
    attachCatalogueSession(db, path, in.file, false, in.readAsIs, in.sidecars.wal);
    return db;
}

} // namespace

std::vector<MovedAside> createCatalogueFile(const QString& path) {
    refuseUnlessRegularOrMissing(path);
    refuseOddSidecars(path, QFile::encodeName(path));
    const QByteArray native = QFile::encodeName(path);
    const QByteArray folder = folderOf(native);
    // Built under a private name and moved into place only when complete.
    const QByteArray temp =
        folder + "/." + fileNameOf(native) + "." +
        QByteArray::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, '0') +
        ".new";
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int err = errno;
        throw DbError(ErrFolderNotWritable,
                      QStringLiteral("The folder \"%1\" cannot be written: "
                                     "%2.")
                          .arg(QFile::decodeName(folder), systemErrorText(err)));
    }
    ::close(fd);
    const QString tempName = QFile::decodeName(temp);
    std::vector<MovedAside> moved;
    try {
        {
            Database db = Database::open(tempName, Database::Mode::ReadWrite);
            db.exec("PRAGMA journal_mode = DELETE");
            db.exec("PRAGMA synchronous = FULL");
            createCatalogueSchema(db);
        }
        // Only while nothing is under the name: a journal beside a catalogue is its own.
        if (examinePath(native).kind != PathKind::Missing) {
            refuseUnlessRegularOrMissing(path);
            throw DbError(
                SQLITE_CANTOPEN,
                QStringLiteral("Cannot create \"%1\": %2.").arg(path, systemErrorText(EEXIST)));
        }
        moved = moveOrphansAside(native);
        if (::link(temp.constData(), native.constData()) != 0) {
            const int err = errno;
            if (err == EEXIST) {
                refuseUnlessRegularOrMissing(path);
            }
            throw DbError(
                err == EEXIST ? SQLITE_CANTOPEN : ErrFolderNotWritable,
                QStringLiteral("Cannot create \"%1\": %2.").arg(path, systemErrorText(err)));
        }
        removeWithJournal(temp);
        syncFolder(folder);
    } catch (const DbError& e) {
        removeWithJournal(temp);
        // Report the catalogue's own name, not the private one it was built under.
        QString description = e.description();
        description.replace(tempName, path);
        throw DbError(e.number(), description);
    }
    return moved;
}

Database openCatalogue(const QString& path) {
    // While this program holds the catalogue, a connection opened on another file under its
    // name would read the held one's log into that file's pages.
    checkCatalogueInPlace(path);
    const CatalogueInspection in = inspectCatalogue(path);
    return in.writable ? openForWriting(path, in) : openForReading(path, in);
}

Database openCatalogueForReading(const QString& path) {
    checkCatalogueInPlace(path);
    const CatalogueInspection in = inspectCatalogue(path);
    return in.hotJournal ? openForWriting(path, in) : openForReading(path, in);
}

bool catalogueFileExists(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0) {
        return true;
    }
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR) {
        return false;
    }
    throw DbError(err == EACCES || err == EPERM ? SQLITE_PERM : SQLITE_CANTOPEN,
                  QStringLiteral("Cannot open \"%1\": %2.").arg(path, systemErrorText(err)));
}

void verifyCatalogueFile(const QString& path) {
    (void)inspectCatalogue(path);
}

QString catalogueFilePathInCurrentDirectory() {
    const QString name = QString::fromLatin1(kCatalogueFileName);
    char* cwd = ::getcwd(nullptr, 0);
    if (!cwd) {
        return name;
    }
    const QByteArray raw(cwd);
    std::free(cwd);
    const QString folder = QFile::decodeName(raw);
    if (QFile::encodeName(folder) != raw) {
        return name;
    }
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

} // namespace cw
