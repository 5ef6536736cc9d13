#include "log_as_found.h"

#include "store/db_error.h"
#include "store/sqlite_database.h"

#include <QFile>
#include <sys/stat.h>

namespace cw {
namespace {

bool present(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

bool logPresent(const QString& catalogue) {
    return present(catalogue + QLatin1String("-wal")) || present(catalogue + QLatin1String("-shm"));
}

} // namespace

LogAsFound::LogAsFound(QString catalogue) : catalogue_(std::move(catalogue)) {
    hadLog_ = logPresent(catalogue_);
}

void LogAsFound::restore() const noexcept {
    if (hadLog_ || !logPresent(catalogue_)) {
        return;
    }
    try {
        Database db = Database::open(catalogue_, Database::Mode::ReadWrite);
        db.queryInt("PRAGMA schema_version");
    } catch (const DbError&) {
        // A file that cannot be written keeps them; they hold nothing but an empty log.
    } catch (const std::exception&) {
    }
}

} // namespace cw
