#include "store/sqlite_database.h"

#include "store/record_values.h"

#include <QByteArray>
#include <cstring>
#include <sqlite3.h>

namespace cw {
namespace {

QString reasonFor(sqlite3* db, int code) {
    switch (code & 0xff) {
    case SQLITE_NOTADB:
        return QStringLiteral("it is not a database");
    case SQLITE_CORRUPT:
        return QStringLiteral("the file is damaged (%1)")
            .arg(QString::fromUtf8(sqlite3_errstr(code)));
    case SQLITE_FULL:
        return QStringLiteral("the disk is full");
    case SQLITE_READONLY:
        if (code == SQLITE_READONLY_DBMOVED) {
            return QStringLiteral("the file has been moved, renamed or deleted since it was "
                                  "opened");
        }
        return QStringLiteral("the file or its folder is read-only");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("it is in use by another program");
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("permission denied");
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN: {
        const int err = db ? sqlite3_system_errno(db) : 0;
        if (err != 0) {
            return systemErrorText(err);
        }
        break;
    }
    default:
        break;
    }
    if (db) {
        return QString::fromUtf8(sqlite3_errmsg(db));
    }
    return QString::fromUtf8(sqlite3_errstr(code));
}

// "file:" and the path with every byte that could end or change the name escaped.
QByteArray immutableUri(const QByteArray& path) {
    QByteArray uri = "file:";
    for (const char c : path) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
            u == '/' || u == '.' || u == '-' || u == '_' || u == '~') {
            uri += c;
        } else {
            uri += '%';
            uri += QByteArray::number(u, 16).rightJustified(2, '0');
        }
    }
    return uri + "?immutable=1";
}

} // namespace

struct Database::Hooks {
    CommitGate gate;
    std::optional<DbError> refusal; // what the gate last said
    std::unique_ptr<Companion> companion;
};

int Database::commitHook(void* data) {
    auto* hooks = static_cast<Hooks*>(data);
    try {
        hooks->refusal = hooks->gate ? hooks->gate() : std::nullopt;
    } catch (const DbError& e) {
        hooks->refusal = e;
    } catch (...) {
        hooks->refusal = DbError(SQLITE_CONSTRAINT_COMMITHOOK, QStringLiteral("The change was "
                                                                              "not stored."));
    }
    return hooks->refusal ? 1 : 0;
}

Database::Database(sqlite3* db, QString path)
    : db_(db), path_(std::move(path)), hooks_(std::make_unique<Hooks>()) {}

Database Database::open(const QString& path, Mode mode) {
    int flags = SQLITE_OPEN_NOMUTEX;
    QByteArray name = path.toUtf8();
    switch (mode) {
    case Mode::ReadOnly:
        flags |= SQLITE_OPEN_READONLY;
        break;
    case Mode::ReadWrite:
        flags |= SQLITE_OPEN_READWRITE;
        break;
    case Mode::Create:
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        break;
    case Mode::Immutable:
        flags |= SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
        name = immutableUri(name);
        break;
    }
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(name.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString reason = reasonFor(db, rc);
        sqlite3_close_v2(db);
        throw DbError(rc, QStringLiteral("Cannot open \"%1\": %2.").arg(path, reason));
    }
    Database out(db, path);
    sqlite3_extended_result_codes(db, 1);
    // Files may come from anywhere: no code in the schema runs, and no writes that
    // could corrupt the file through the schema.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_busy_timeout(db, 2000);
    return out;
}

Database::Database(Database&& other) noexcept
    : db_(other.db_), path_(std::move(other.path_)), hooks_(std::move(other.hooks_)) {
    other.db_ = nullptr;
}

Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        close();
        db_ = other.db_;
        path_ = std::move(other.path_);
        hooks_ = std::move(other.hooks_);
        other.db_ = nullptr;
    }
    return *this;
}

Database::~Database() {
    close();
}

void Database::close() noexcept {
    if (db_) {
        if (hooks_ && hooks_->companion) {
            hooks_->companion->beforeClose(*this);
        }
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
    // Only now: the companion may hold a descriptor of the file, whose closing would drop the
    // locks SQLite held on it.
    hooks_.reset();
}

void Database::setBusyTimeout(int milliseconds) {
    sqlite3_busy_timeout(db_, milliseconds);
}

void Database::setCompanion(std::unique_ptr<Companion> companion) {
    hooks_->companion = std::move(companion);
}

Database::Companion* Database::companion() const {
    return hooks_ ? hooks_->companion.get() : nullptr;
}

void Database::setCommitGate(CommitGate gate) {
    hooks_->gate = std::move(gate);
    hooks_->refusal.reset();
    sqlite3_commit_hook(db_, hooks_->gate ? &commitHook : nullptr, hooks_.get());
}

void Database::fail(int code, const QString& doing) const {
    // In the rollback journal SQLite itself notices a moved file, before the commit: the gate
    // words it as it would have at the commit.
    if (code == SQLITE_READONLY_DBMOVED && hooks_ && hooks_->gate) {
        commitHook(hooks_.get());
    }
    if ((code == SQLITE_CONSTRAINT_COMMITHOOK || code == SQLITE_READONLY_DBMOVED) && hooks_ &&
        hooks_->refusal) {
        throw DbError(*hooks_->refusal);
    }
    throw DbError(code, QStringLiteral("%1 \"%2\": %3.").arg(doing, path_, reasonFor(db_, code)));
}

void Database::exec(const char* sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    sqlite3_free(message);
    if (rc != SQLITE_OK) {
        fail(rc, QStringLiteral("Cannot write to"));
    }
}

Statement Database::prepare(const char* sql) const {
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        fail(rc, QStringLiteral("Cannot read"));
    }
    return Statement(this, stmt);
}

std::int64_t Database::queryInt(const char* sql) const {
    Statement s = prepare(sql);
    if (!s.step()) {
        return 0;
    }
    return s.columnInt64(0);
}

std::int64_t Database::lastInsertRowId() const {
    return sqlite3_last_insert_rowid(db_);
}

int Database::changes() const {
    return sqlite3_changes(db_);
}

bool Database::isReadOnly() const {
    return sqlite3_db_readonly(db_, "main") == 1;
}

Statement::Statement(Statement&& other) noexcept : db_(other.db_), stmt_(other.stmt_) {
    other.stmt_ = nullptr;
}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(stmt_);
        db_ = other.db_;
        stmt_ = other.stmt_;
        other.stmt_ = nullptr;
    }
    return *this;
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

Statement& Statement::bind(int index, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    const int rc =
        sqlite3_bind_text(stmt_, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) {
        db_->fail(rc, QStringLiteral("Cannot use"));
    }
    return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
    const int rc = sqlite3_bind_int64(stmt_, index, value);
    if (rc != SQLITE_OK) {
        db_->fail(rc, QStringLiteral("Cannot use"));
    }
    return *this;
}

Statement& Statement::bindNull(int index) {
    const int rc = sqlite3_bind_null(stmt_, index);
    if (rc != SQLITE_OK) {
        db_->fail(rc, QStringLiteral("Cannot use"));
    }
    return *this;
}

Statement& Statement::bind(int index, const std::optional<QString>& text) {
    return text ? bind(index, *text) : bindNull(index);
}

Statement& Statement::bindText(int index, QByteArrayView utf8) {
    const int rc = sqlite3_bind_text64(stmt_, index, utf8.data() ? utf8.data() : "",
                                       sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK) {
        db_->fail(rc, QStringLiteral("Cannot use"));
    }
    return *this;
}

Statement& Statement::bindValue(int index, const QVariant& value) {
    const int rc = cw::bindValue(stmt_, index, value);
    if (rc != SQLITE_OK) {
        db_->fail(rc, QStringLiteral("Cannot use"));
    }
    return *this;
}

bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    sqlite3_reset(stmt_);
    db_->fail(rc, sqlite3_stmt_readonly(stmt_) ? QStringLiteral("Cannot read")
                                               : QStringLiteral("Cannot write to"));
}

void Statement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

void Statement::run() {
    while (step()) {
    }
    reset();
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

int Statement::columnType(int column) const {
    return sqlite3_column_type(stmt_, column);
}

QString Statement::columnText(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    const int bytes = sqlite3_column_bytes(stmt_, column);
    return text ? QString::fromUtf8(text, bytes) : QString();
}

QByteArrayView Statement::columnUtf8(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return text ? QByteArrayView(text, sqlite3_column_bytes(stmt_, column)) : QByteArrayView();
}

std::int64_t Statement::columnInt64(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

Transaction::Transaction(Database& db) : db_(db) {
    db_.exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
    if (open_) {
        sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void Transaction::commit() {
    db_.exec("COMMIT");
    open_ = false;
}

} // namespace cw
