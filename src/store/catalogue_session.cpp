/*
 * Keeps a register, by path, of the catalogues open in this process and compares the file each
 * session holds open with whatever now lies under its name. attachCatalogueSession gives the
 * Database its session as companion; the constructor registers it and the destructor removes it,
 * so the register points only at living sessions. Callers that give a path get the first reason
 * found among its sessions, while a writable database also asks its own session through the commit
 * gate. On closing, a writable session tries to fold the write-ahead log back into the file.
 */
#include "store/catalogue_session.h"

#include "store/db_error.h"
#include "store/file_handle.h"
#include "store/sqlite_database.h"

#include <QFile>
#include <cerrno>
#include <map>
#include <mutex>
#include <sys/stat.h>

namespace cw {
namespace {

// Follows a goneReason sentence, which already ends in a full stop, in both errors raised with
// ErrCatalogueGone.
const QString kGoneTail = QStringLiteral(
    "Changes can no longer be stored in it, nor records found in it: exit Cratewise and start "
    "it again.");

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

class CatalogueSession;

// A multimap, since several connections may have the same path open at once. The pointers do not
// own the sessions.
struct Sessions {
    std::mutex mutex;
    std::multimap<QString, const CatalogueSession*> byPath;
};

Sessions& sessions() {
    static Sessions s;
    return s;
}

class CatalogueSession final : public Database::Companion {
public:
    CatalogueSession(const QString& path, std::shared_ptr<const FileHandle> file, bool writable,
                     bool readWithoutLocks, const QByteArray& walName)
        : path_(path), native_(QFile::encodeName(path)), file_(std::move(file)),
          writable_(writable), withoutLocks_(readWithoutLocks), wal_(walName) {
        // The status is taken before the session is registered: from then on another thread may
        // call goneReason, which reads atOpen_.
        file_->status(atOpen_);
        const std::lock_guard lock(sessions().mutex);
        sessions().byPath.emplace(path_, this);
    }

    ~CatalogueSession() override {
        const std::lock_guard lock(sessions().mutex);
        auto& byPath = sessions().byPath;
        // Other sessions may share the path, so only the entry holding this object is erased, not
        // the whole key. The loop must stop there, as the erased iterator cannot be advanced.
        for (auto [it, end] = byPath.equal_range(path_); it != end; ++it) {
            if (it->second == this) {
                byPath.erase(it);
                break;
            }
        }
    }

    CatalogueSession(const CatalogueSession&) = delete;
    CatalogueSession& operator=(const CatalogueSession&) = delete;

    // The handle follows the opened file wherever it goes, while stat follows the name; the
    // difference between the two tells what happened. Empty means still in place.
    QString goneReason() const {
        struct stat open {};
        const bool known = file_->status(open);
        struct stat now {};
        if (::stat(native_.constData(), &now) != 0) {
            const int err = errno;
            // No links left means the file has no name anywhere, so it was deleted; a moved file
            // still has one and goes on to the next test.
            if (known && open.st_nlink == 0) {
                return said(QStringLiteral("has been deleted"));
            }
            if (err == ENOENT || err == ENOTDIR) {
                return said(QStringLiteral("has been moved or renamed"),
                            QStringLiteral(": no file of that name is there now"));
            }
            return said(QStringLiteral("can no longer be reached (%1)").arg(systemErrorText(err)));
        }
        // Inode numbers are unique only within one device, so both must agree.
        if (now.st_dev != file_->device() || now.st_ino != file_->inode()) {
            return said(QStringLiteral("has been replaced by another file"));
        }
        // Without locks, other writers are not kept out. A log with content counts as a change
        // even when the main file has the same size and time, because SQLite writes to the log
        // first.
        if (withoutLocks_) {
            struct stat wal {};
            const bool logged = ::stat(wal_.constData(), &wal) == 0 && wal.st_size > 0;
            if (logged || open.st_size != atOpen_.st_size ||
                !sameTime(open.st_mtim, atOpen_.st_mtim)) {
                return said(QStringLiteral("has been changed by another program"));
            }
        }
        return {};
    }

    std::optional<DbError> refusal() const {
        const QString reason = goneReason();
        if (reason.isEmpty()) {
            return std::nullopt;
        }
        return DbError(ErrCatalogueGone, reason + QLatin1Char(' ') + kGoneTail);
    }

    void beforeClose(Database& db) noexcept override {
        if (!writable_) {
            return;
        }
        try {
            // Another connection still open (Find's, a report's, another program's) keeps the
            // log; the last to close, or the next open, folds it in. Nobody waits for that.
            db.setBusyTimeout(0);
            // A switch that throws or does not take effect falls through to the checkpoint below.
            if (goneReason().isEmpty()) {
                try {
                    Statement mode = db.prepare("PRAGMA journal_mode = DELETE");
                    // SQLite answers with the mode now in force, so any answer but "delete" means
                    // the log is still in use.
                    if (mode.step() && mode.columnText(0) == QLatin1String("delete")) {
                        return;
                    }
                } catch (const DbError&) {
                }
            }
            // At least every committed change into the file this connection opened, which is
            // the catalogue even when it has moved.
            db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        } catch (...) {
        }
    }

private:
    QString said(const QString& what, const QString& more = {}) const {
        // One arg call fills all three places in a single pass, so a "%2" within the path stays as
        // it is.
        return QStringLiteral("The catalogue \"%1\" %2 since Cratewise opened it%3.")
            .arg(path_, what, more);
    }

    QString path_;
    QByteArray native_;
    // Held open so that the system cannot give this inode number to a new file while the session
    // compares against it.
    std::shared_ptr<const FileHandle> file_;
    bool writable_;
    bool withoutLocks_;
    QByteArray wal_;
    struct stat atOpen_ {};
};

} // namespace

QString catalogueGoneReason(const QString& path) {
    // Held through the whole walk, so no session can be destroyed while its goneReason runs.
    const std::lock_guard lock(sessions().mutex);
    for (auto [it, end] = sessions().byPath.equal_range(path); it != end; ++it) {
        const QString reason = it->second->goneReason();
        if (!reason.isEmpty()) {
            return reason;
        }
    }
    return {};
}

bool catalogueStillInPlace(const QString& path) {
    return catalogueGoneReason(path).isEmpty();
}

void checkCatalogueInPlace(const QString& path) {
    const QString reason = catalogueGoneReason(path);
    if (!reason.isEmpty()) {
        throw DbError(ErrCatalogueGone, reason + QLatin1Char(' ') + kGoneTail);
    }
}

void attachCatalogueSession(Database& db, const QString& path,
                            std::shared_ptr<const FileHandle> file, bool writable,
                            bool readWithoutLocks, const QByteArray& walName) {
    auto session = std::make_unique<CatalogueSession>(path, std::move(file), writable,
                                                      readWithoutLocks, walName);
    // Taken before the move empties session. The gate's pointer is good only as long as db keeps
    // this companion.
    const CatalogueSession* s = session.get();
    db.setCompanion(std::move(session));
    if (writable) {
        db.setCommitGate([s] { return s->refusal(); });
    }
}

} // namespace cw
