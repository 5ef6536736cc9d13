#include "store/catalogue_session.h"

#include "store/catalogue_bytes_watch.h"
#include "store/db_error.h"
#include "store/file_handle.h"
#include "store/sqlite_database.h"

#include <QDateTime>
#include <QFile>
#include <cerrno>
#include <chrono>
#include <map>
#include <mutex>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace cw {
namespace {

// Follows a goneReason sentence, which already ends in a full stop, in both errors raised with
// ErrCatalogueGone.
const QString kGoneTail = QStringLiteral(
    "Changes can no longer be stored in it, nor records found in it: exit Cratewise and start "
    "it again.");

// How long the closing fold-in waits for another program's reader to let go.
constexpr std::chrono::milliseconds kFoldPatience{3000};
constexpr std::chrono::milliseconds kFoldPause{100};

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

qint64 regularSize(const QByteArray& native) {
    struct stat st {};
    return ::lstat(native.constData(), &st) == 0 && S_ISREG(st.st_mode) ? qint64(st.st_size) : 0;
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
          writable_(writable), withoutLocks_(readWithoutLocks), wal_(walName),
          watch_(CatalogueBytesWatch::of(file_)) {
        file_->status(atOpen_);
        const std::lock_guard lock(sessions().mutex);
        sessions().byPath.emplace(path_, this);
    }

    ~CatalogueSession() override {
        {
            const std::lock_guard lock(sessions().mutex);
            auto& byPath = sessions().byPath;
            for (auto [it, end] = byPath.equal_range(path_); it != end; ++it) {
                if (it->second == this) {
                    byPath.erase(it);
                    break;
                }
            }
        }
        // The connection has closed: what its log still holds belongs to no file under the
        // name any more, and SQLite would play it onto whatever file lies there.
        if (setAside_ && regularSize(wal_) > 0) {
            setLogAside();
        }
    }

    CatalogueSession(const CatalogueSession&) = delete;
    CatalogueSession& operator=(const CatalogueSession&) = delete;

    const FileHandle& file() const { return *file_; }
    const QByteArray& walName() const { return wal_; }
    std::shared_ptr<const QByteArray> setAsideTo() const { return setAsideTo_; }

    QString goneReason() const {
        struct stat open {};
        const bool known = file_->status(open);
        struct stat now {};
        if (::stat(native_.constData(), &now) != 0) {
            const int err = errno;
            if (known && open.st_nlink == 0) {
                return said(QStringLiteral("has been deleted"));
            }
            if (err == ENOENT || err == ENOTDIR) {
                return said(QStringLiteral("has been moved or renamed"),
                            QStringLiteral(": no file of that name is there now"));
            }
            return said(QStringLiteral("can no longer be reached (%1)").arg(systemErrorText(err)));
        }
        if (now.st_dev != file_->device() || now.st_ino != file_->inode()) {
            return said(QStringLiteral("has been replaced by another file"));
        }
        if (withoutLocks_) {
            struct stat wal {};
            const bool logged = ::stat(wal_.constData(), &wal) == 0 && wal.st_size > 0;
            if (logged || open.st_size != atOpen_.st_size ||
                !sameTime(open.st_mtim, atOpen_.st_mtim)) {
                return said(QStringLiteral("has been changed by another program"));
            }
        }
        if (writable_ && watch_->overwritten()) {
            return said(QStringLiteral("has been overwritten by another program (a copy or a "
                                       "restore over it)"));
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

    // After a commit of this connection in WAL (and the checkpoint it may have made): what
    // the file looks like now is this program's own doing.
    void committed() { watch_->written(); }
    bool mayCheckpoint() const { return goneReason().isEmpty(); }

    // A transaction of this connection began (its write lock is held) or ended: checked at the
    // beginning, so that nothing is written into a file another program wrote meanwhile.
    std::optional<DbError> writing(bool begun) {
        std::optional<DbError> refused = begun ? refusal() : std::nullopt;
        watch_->setWriting(begun && !refused);
        return refused;
    }

    void beforeClose(Database& db) noexcept override {
        if (!folded_) {
            (void)fold(db);
        }
    }

    // The closing step: the log back into the file, the file back to the rollback journal.
    QString fold(Database& db) noexcept {
        folded_ = true;
        if (!writable_) {
            return {};
        }
        try {
            db.setBusyTimeout(0);
            if (!goneReason().isEmpty()) {
                setAside_ = true;
                if (watch_->isForeign()) {
                    // Its pages would go into another program's bytes.
                    db.setCheckpointOnClose(false);
                    return {};
                }
                // At least every committed change into the file this connection opened,
                // which is the catalogue even when it has moved.
                db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
                return {};
            }
            // A file found in WAL goes back to the journal only when there is something to
            // fold in (this session's writes, or a crashed one's): one only read stays as it is.
            if (!db.enteredWal() && !(watch_->inWal() && regularSize(wal_) > 0)) {
                return {};
            }
            // The fold's checkpoint writes the file before the switch back commits.
            watch_->setFolding(true);
            QString notice = foldLog(db);
            watch_->setFolding(false);
            committed();
            return notice;
        } catch (...) {
            return {};
        }
    }

private:
    QString foldLog(Database& db) {
        const auto deadline = std::chrono::steady_clock::now() + kFoldPatience;
        QString reason;
        QString remedy;
        for (;;) {
            try {
                {
                    try {
                        Statement mode = db.prepare("PRAGMA journal_mode = DELETE");
                        if (mode.step() && mode.columnText(0) == QLatin1String("delete")) {
                            return {};
                        }
                    } catch (const DbError& e) {
                        if (!isBusy(e)) {
                            throw;
                        }
                    }
                }
                // Another connection keeps the file in WAL: then every change into the file
                // and the log emptied is as good, and the last to close tidies up.
                // Every page of the log in the file is as good: the file then holds every
                // change, and the log only repeats it.
                Statement truncate = db.prepare("PRAGMA wal_checkpoint(TRUNCATE)");
                if (truncate.step() && (truncate.columnInt64(0) == 0 ||
                                        truncate.columnInt64(1) == truncate.columnInt64(2))) {
                    return {};
                }
                reason = QStringLiteral("another program is still reading it");
                remedy = QStringLiteral("that program has closed it");
            } catch (const DbError& e) {
                if ((e.number() & 0xff) == SQLITE_FULL) {
                    reason = QStringLiteral("the disk is full");
                    remedy = QStringLiteral("there is room on the disk again");
                    break;
                }
                if (!isBusy(e)) {
                    reason = e.description();
                    remedy = QStringLiteral("the problem is solved");
                    break;
                }
                reason = QStringLiteral("another program is still reading it");
                remedy = QStringLiteral("that program has closed it");
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                break;
            }
            std::this_thread::sleep_for(kFoldPause);
        }
        // Whatever can go in now does; when that is all of it, the log only repeats the file.
        try {
            Statement passive = db.prepare("PRAGMA wal_checkpoint(PASSIVE)");
            if (passive.step() && passive.columnInt64(0) == 0 &&
                passive.columnInt64(1) == passive.columnInt64(2)) {
                return {};
            }
        } catch (const DbError&) {
        }
        const QString log = QFile::decodeName(wal_);
        return QStringLiteral("Cratewise could not fold its latest changes back into the "
                              "catalogue \"%1\" as it closed: %2. Your changes are safe in "
                              "\"%3\"; keep it beside the catalogue, and open the catalogue "
                              "again once %4. Until then, copy or move the two files only "
                              "together.")
            .arg(path_, reason, log, remedy);
    }

    void setLogAside() noexcept {
        const QByteArray stamp =
            QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")).toLatin1();
        for (int n = 1; n < 100; ++n) {
            const QByteArray target =
                wal_ + ".set-aside-" + stamp + (n > 1 ? "-" + QByteArray::number(n) : QByteArray());
            struct stat st {};
            if (::lstat(target.constData(), &st) == 0) {
                continue;
            }
            if (::rename(wal_.constData(), target.constData()) == 0) {
                *setAsideTo_ = target;
            }
            return;
        }
    }

    QString said(const QString& what, const QString& more = {}) const {
        // One arg call fills all three places in a single pass, so a "%2" within the path stays as
        // it is.
        return QStringLiteral("The catalogue \"%1\" %2 since Cratewise opened it%3.")
            .arg(path_, what, more);
    }

    QString path_;
    QByteArray native_;
    std::shared_ptr<const FileHandle> file_;
    bool writable_;
    bool withoutLocks_;
    QByteArray wal_;
    struct stat atOpen_ {};
    std::shared_ptr<CatalogueBytesWatch> watch_;
    bool folded_ = false;
    bool setAside_ = false;
    std::shared_ptr<QByteArray> setAsideTo_ = std::make_shared<QByteArray>();
};

std::vector<const CatalogueSession*> heldAt(const QString& path) {
    std::vector<const CatalogueSession*> out;
    for (auto [it, end] = sessions().byPath.equal_range(path); it != end; ++it) {
        out.push_back(it->second);
    }
    return out;
}

} // namespace

QString catalogueGoneReason(const QString& path) {
    const std::lock_guard lock(sessions().mutex);
    for (const CatalogueSession* s : heldAt(path)) {
        const QString reason = s->goneReason();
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

void checkSameAsHeld(const QString& path, const FileHandle& file) {
    checkCatalogueInPlace(path);
    const std::lock_guard lock(sessions().mutex);
    for (const CatalogueSession* s : heldAt(path)) {
        if (s->file().device() != file.device() || s->file().inode() != file.inode()) {
            throw DbError(ErrCatalogueGone,
                          QStringLiteral("The catalogue \"%1\" has been replaced by another file "
                                         "since Cratewise opened it. ")
                                  .arg(path) +
                              kGoneTail);
        }
    }
}

void attachCatalogueSession(Database& db, const QString& path,
                            std::shared_ptr<const FileHandle> file, bool writable,
                            bool readWithoutLocks, const QByteArray& walName) {
    auto session = std::make_unique<CatalogueSession>(path, std::move(file), writable,
                                                      readWithoutLocks, walName);
    CatalogueSession* s = session.get();
    db.setCompanion(std::move(session));
    if (writable) {
        db.setCommitGate([s] { return s->refusal(); });
        db.setWalCommitWatch([s] { return s->mayCheckpoint(); }, [s] { s->committed(); });
        db.setWriteWatch([s](bool begun) { return s->writing(begun); });
    }
}

QString closeCatalogue(Database& db) {
    auto* session = dynamic_cast<CatalogueSession*>(db.companion());
    if (!session) {
        db.closeNow();
        return {};
    }
    QString notice = session->fold(db);
    const QByteArray wal = session->walName();
    // The session ends with the connection and moves a stray log aside as it goes.
    const std::shared_ptr<const QByteArray> aside = session->setAsideTo();
    db.closeNow();
    if (!notice.isEmpty() && regularSize(wal) == 0) {
        notice.clear(); // SQLite's own close folded it in after all
    }
    if (!aside->isEmpty()) {
        notice = QStringLiteral("The log of the changes Cratewise stored before then has been "
                                "moved to \"%1\", so that it is never read into the file now "
                                "under that name.")
                     .arg(QFile::decodeName(*aside));
    }
    return notice;
}

} // namespace cw
