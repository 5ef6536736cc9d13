#include "store/catalogue_file.h"

#include "store/catalogue_schema.h"
#include "store/general_collation.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace cw {
namespace {

[[noreturn]] void refuse(int number, const QString& path, const QString& reason) {
    throw DbError(
        number,
        QStringLiteral("The file \"%1\" is not a Cratewise catalogue: %2.").arg(path, reason));
}

quint32 bigEndian(const unsigned char* p, int bytes) {
    quint32 v = 0;
    for (int i = 0; i < bytes; ++i) {
        v = (v << 8) | p[i];
    }
    return v;
}

// Reads the header by hand, so a file that is not a database, or is shorter than its header
// says, is refused before SQLite sees it (SQLite takes an empty file for an empty database).
void checkHeader(const QString& path, bool checkSize) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw DbError(SQLITE_CANTOPEN,
                      QStringLiteral("Cannot open \"%1\": %2.").arg(path, file.errorString()));
    }
    const QByteArray header = file.read(100);
    static constexpr char kMagic[] = "SQLite format 3";
    if (header.size() < 100 || std::memcmp(header.constData(), kMagic, sizeof kMagic) != 0) {
        refuse(SQLITE_NOTADB, path, QStringLiteral("it is not a database"));
    }
    const auto* h = reinterpret_cast<const unsigned char*>(header.constData());
    quint64 pageSize = bigEndian(h + 16, 2);
    if (pageSize == 1) {
        pageSize = 65536;
    }
    const quint32 changeCounter = bigEndian(h + 24, 4);
    const quint32 pageCount = bigEndian(h + 28, 4);
    const quint32 validFor = bigEndian(h + 92, 4);
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0) {
        refuse(SQLITE_NOTADB, path, QStringLiteral("its header is damaged"));
    }
    const quint64 size = quint64(file.size());
    // The page count in the header is valid only when written by SQLite 3.7.0 or later.
    const bool countValid = pageCount != 0 && validFor == changeCounter;
    if (checkSize && (size % pageSize != 0 || (countValid && size < pageSize * pageCount))) {
        throw DbError(ErrTruncated, QStringLiteral("The file \"%1\" is damaged: it is shorter "
                                                   "than its header says (truncated).")
                                        .arg(path));
    }
}

void checkSchema(const Database& db) {
    const QString& path = db.path();
    const auto appId = db.queryInt("PRAGMA application_id");
    if (appId != kApplicationId) {
        refuse(ErrNotACatalogue, path, QStringLiteral("it is a database of another program"));
    }
    const auto version = db.queryInt("PRAGMA user_version");
    if (version > kSchemaVersion) {
        throw DbError(ErrLaterVersion,
                      QStringLiteral("The catalogue \"%1\" was made by a later version of "
                                     "Cratewise (schema %2; this version reads up to %3).")
                          .arg(path)
                          .arg(version)
                          .arg(kSchemaVersion));
    }
    Statement columns = db.prepare("SELECT name FROM pragma_table_info('Alblums')");
    QSet<QString> present;
    while (columns.step()) {
        present.insert(columns.columnText(0));
    }
    if (present.isEmpty()) {
        refuse(ErrNotACatalogue, path, QStringLiteral("it has no table Alblums"));
    }
    for (const FieldDef& f : kFields) {
        if (!present.contains(QString::fromLatin1(f.name))) {
            refuse(ErrNotACatalogue, path,
                   QStringLiteral("its table Alblums has no field %1").arg(QLatin1String(f.name)));
        }
    }
}

void removeWithJournal(const QString& path) {
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

void syncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

void createCatalogueFile(const QString& path) {
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    // Built under a private name and moved into place only when complete.
    const QString temp = QStringLiteral("%1/.%2.%3.new")
                             .arg(folder, target.fileName())
                             .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    const QByteArray tempName = QFile::encodeName(temp);
    const int fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int err = errno;
        throw DbError(ErrFolderNotWritable, QStringLiteral("The folder \"%1\" cannot be written: "
                                                           "%2.")
                                                .arg(folder, systemErrorText(err)));
    }
    ::close(fd);
    try {
        {
            Database db = Database::open(temp, Database::Mode::ReadWrite);
            db.exec("PRAGMA journal_mode = DELETE");
            db.exec("PRAGMA synchronous = FULL");
            createCatalogueSchema(db);
        }
        if (::link(tempName.constData(), QFile::encodeName(path).constData()) != 0) {
            const int err = errno;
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
        description.replace(temp, path);
        throw DbError(e.number(), description);
    }
}

Database openCatalogue(const QString& path) {
    // A crash in the middle of a commit can leave the header ahead of the file's length; the
    // journal beside it puts that right once SQLite reads the file, so the length is checked
    // only after that.
    const bool journal = QFileInfo(path + QStringLiteral("-journal")).size() > 0;
    checkHeader(path, !journal);
    // Read-write even to check, so a journal left by a crash is rolled back, not refused.
    Database db = Database::open(path, Database::Mode::ReadWrite);
    registerGeneralCollation(db.handle());
    checkSchema(db);
    if (journal) {
        checkHeader(path, true);
    }
    db.exec("PRAGMA synchronous = FULL");
    return db;
}

void verifyCatalogueFile(const QString& path) {
    (void)openCatalogue(path);
}

QString catalogueFilePathInCurrentDirectory() {
    return QDir::current().absoluteFilePath(QString::fromLatin1(kCatalogueFileName));
}

} // namespace cw
