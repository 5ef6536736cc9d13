/*
 * Wraps SQLite connections, prepared statements and write transactions, and turns SQLite's result
 * codes into exceptions whose text names the file. A connection's state lives in one
 * heap-allocated Link, to which its statements, transactions and SQLite hooks keep bare pointers,
 * so moving a Database leaves them valid but closing it does not. Failures pass through errorOn,
 * which puts a commit gate's own refusal in place of SQLite's code. SQLite calls the hooks from C
 * code, so what the gate and the watchers throw is caught there. A connection told to enter WAL at
 * its first write does so just before the first changing statement run outside a transaction.
 */
#include "store/sqlite_database.h"

#include "store/record_values.h"

#include <QByteArray>
#include <cctype>
#include <cstring>
#include <limits>
#include <new>
#include <sqlite3.h>

namespace cw {

struct Database::Link {
    sqlite3* db = nullptr;
    QString path;
    int busyTimeoutMs = 0;
    bool collectorRegistered = false;
    CommitGate gate;
    std::optional<DbError> refusal; // what the gate last said
    std::unique_ptr<Companion> companion;
    bool walAtFirstWrite = false; // still to switch, at the first write
    bool enteredWal = false;
    WriteWatch writeWatch;
    bool inWriteTransaction = false; // begun by Transaction, watched
    std::function<bool()> mayCheckpoint;
    std::function<void()> afterWalCommit;
};

namespace {

constexpr int kBusyTimeoutMs = 2000;
// sqlite3_value_pointer hands the sink back only when this name matches the one it was bound with,
// and SQLite keeps the name's address, so it must be static.
constexpr char kSinkPointerType[] = "cw_integer_sink";

// The end of a sentence such as "Cannot open "x": ...". The low byte of an extended code is its
// primary code: SQLITE_READONLY_DBMOVED is 1032, and 1032 & 0xff is 8, SQLITE_READONLY. The switch
// therefore covers the extended forms too, and the moved file is told apart inside its case.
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
        // The system's own reason says more than SQLite's general text; without one (0), the
        // message below the switch is used.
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
    // A "?" in a folder's name would otherwise begin the parameters and a "%" an escape. A space
    // becomes "%20", and a tab "%09", padded because an escape needs two digits.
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

// The flag is cleared before the watch is told, so the end of one transaction is reported once,
// even when a rollback follows a commit that had already passed the gate.
void endWatchedWrite(Database::Link& link) noexcept {
    if (link.inWriteTransaction) {
        link.inWriteTransaction = false;
        try {
            (void)link.writeWatch(false);
        } catch (...) {
        }
    }
}

void rollbackHook(void* data) {
    endWatchedWrite(*static_cast<Database::Link*>(data));
}

// A result other than 0 makes SQLite turn the COMMIT into a rollback and report
// SQLITE_CONSTRAINT_COMMITHOOK; errorOn then finds the reason in refusal. The refusal is set anew
// at each call, so an earlier one does not linger. On a refusal the watch is not told here, as the
// rollback hook that follows does it.
int commitHook(void* data) {
    auto* link = static_cast<Database::Link*>(data);
    try {
        link->refusal = link->gate ? link->gate() : std::nullopt;
        if (!link->refusal) {
            endWatchedWrite(*link);
        }
    } catch (const DbError& e) {
        link->refusal = e;
    } catch (...) {
        link->refusal = DbError(SQLITE_CONSTRAINT_COMMITHOOK, QStringLiteral("The change was "
                                                                             "not stored."));
    }
    return link->refusal ? 1 : 0;
}

// The largest number an AUTOINCREMENT table has handed out, when it is the largest there is:
// SQLite then answers every insert with SQLITE_FULL, which is no full disk.
std::optional<std::int64_t> usedUpKey(sqlite3* db) {
    // sqlite_sequence exists only once a table with AUTOINCREMENT has been made. Without it the
    // statement does not compile, and the result is empty, as it is for a highest number below the
    // maximum.
    sqlite3_stmt* s = nullptr;
    std::optional<std::int64_t> out;
    if (sqlite3_prepare_v2(db, "SELECT max(seq) FROM sqlite_sequence", -1, &s, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW && sqlite3_column_type(s, 0) == SQLITE_INTEGER &&
        sqlite3_column_int64(s, 0) == std::numeric_limits<std::int64_t>::max()) {
        out = sqlite3_column_int64(s, 0);
    }
    sqlite3_finalize(s);
    return out;
}

// The error for a failure on the connection, as the user is to read it: the commit gate's own
// when it refused the commit.
DbError errorOn(Database::Link& link, int code, const QString& doing) {
    // In the rollback journal SQLite itself notices a moved file, before the commit: the gate
    // words it as it would have at the commit.
    if (code == SQLITE_READONLY_DBMOVED && link.gate) {
        commitHook(&link);
    }
    if ((code == SQLITE_CONSTRAINT_COMMITHOOK || code == SQLITE_READONLY_DBMOVED) && link.refusal) {
        return *link.refusal;
    }
    // Asked only for this code, since it costs a query on the connection; when no key is used up,
    // the general error below speaks of a full disk.
    if ((code & 0xff) == SQLITE_FULL) {
        if (const auto key = usedUpKey(link.db)) {
            return DbError(ErrKeysUsedUp,
                           QStringLiteral("%1 \"%2\": this catalogue has used up its record "
                                          "numbers (the largest key is %3), so no record can be "
                                          "added to it.")
                               .arg(doing, link.path)
                               .arg(*key));
        }
    }
    return DbError(
        code, QStringLiteral("%1 \"%2\": %3.").arg(doing, link.path, reasonFor(link.db, code)));
}

// The switch into WAL a connection waits to make until its first write (see
// Database::enterWalAtFirstWrite); sql is what is about to run, outside a transaction.
void switchBeforeWrite(Database::Link& link, const char* sql);

void execOn(Database::Link& link, const char* sql) {
    // Autocommit is on only outside a transaction, and there alone can SQLite change into WAL.
    if (link.walAtFirstWrite && sqlite3_get_autocommit(link.db)) {
        switchBeforeWrite(link, sql);
    }
    char* message = nullptr;
    const int rc = sqlite3_exec(link.db, sql, nullptr, nullptr, &message);
    // SQLite allocated this text and it must be freed; errorOn reads the reason from the
    // connection instead.
    sqlite3_free(message);
    if (rc != SQLITE_OK) {
        throw errorOn(link, rc, QStringLiteral("Cannot write to"));
    }
}

void switchBeforeWrite(Database::Link& link, const char* sql) {
    // A pragma sets the connection up, and a transaction's writes run in the mode it began in
    // (a refused import then leaves the file as it was): only a change of the data outside a
    // transaction is the first write.
    QByteArrayView text(sql);
    while (!text.isEmpty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text = text.sliced(1);
    }
    for (const char* word : {"PRAGMA", "BEGIN"}) {
        const auto length = qsizetype(std::strlen(word));
        if (text.size() >= length && qstrnicmp(text.data(), word, length) == 0) {
            return;
        }
    }
    // Compiling without running shows whether the statement changes the file. SQL that does not
    // compile counts as no write here, and the caller's own run of it then reports the error.
    sqlite3_stmt* s = nullptr;
    const bool writes = sqlite3_prepare_v2(link.db, sql, -1, &s, nullptr) == SQLITE_OK && s &&
                        !sqlite3_stmt_readonly(s);
    sqlite3_finalize(s);
    if (!writes) {
        return;
    }
    // Cleared before the try, so it is made once. If the mode cannot change, the write goes on in
    // the journal mode there was, and enteredWal stays false.
    link.walAtFirstWrite = false;
    sqlite3_stmt* mode = nullptr;
    if (sqlite3_prepare_v2(link.db, "PRAGMA journal_mode = WAL", -1, &mode, nullptr) == SQLITE_OK &&
        sqlite3_step(mode) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(mode, 0));
        link.enteredWal = text && std::strcmp(text, "wal") == 0;
    }
    sqlite3_finalize(mode);
}

int compareText(void* order, int lengthA, const void* textA, int lengthB, const void* textB) {
    return (*static_cast<TextOrder*>(order))(static_cast<const char*>(textA), lengthA,
                                             static_cast<const char*>(textB), lengthB);
}

// One step of the aggregate sink_aggregate(sink, value): instead of building a result, it passes
// each integer to the caller's IntegerSink. Values of another type, NULL included, are skipped.
void collectStep(sqlite3_context* context, int /*argc*/, sqlite3_value** argv) {
    // The sink's address is looked up once per statement: sqlite3_value_pointer compares the
    // pointer's type name on every call.
    auto** slot =
        static_cast<IntegerSink**>(sqlite3_aggregate_context(context, sizeof(IntegerSink*)));
    if (!slot) {
        sqlite3_result_error_nomem(context);
        return;
    }
    // SQLite zeroes the context at its first use, so a null slot means the sink has not been
    // looked up yet. A plain value in its place, or a pointer bound under another type name, gives
    // null again and fails the query.
    if (!*slot) {
        *slot = static_cast<IntegerSink*>(sqlite3_value_pointer(argv[0], kSinkPointerType));
        if (!*slot) {
            sqlite3_result_error(context, "a collecting aggregate needs a sink", -1);
            return;
        }
    }
    if (sqlite3_value_type(argv[1]) != SQLITE_INTEGER) {
        return;
    }
    try {
        (*slot)->add(sqlite3_value_int64(argv[1]));
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(context);
    }
}

// The numbers are already in the sink, so the query's own result is just NULL; this runs even when
// there were no rows.
void collectDone(sqlite3_context* context) {
    sqlite3_result_null(context);
}

} // namespace

// Extended codes count as well: SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5, SQLITE_BUSY.
// Numbers from 1000 up are kept out, or one like 1029 would be taken for busy because its low byte
// is also 5.
bool isBusy(const DbError& error) {
    const int code = error.number() & 0xff;
    return error.number() < 1000 && (code == SQLITE_BUSY || code == SQLITE_LOCKED);
}

bool isInterrupted(const DbError& error) {
    return error.number() < 1000 && (error.number() & 0xff) == SQLITE_INTERRUPT;
}

// Process-wide settings, made once before SQLite starts (afterwards SQLite refuses them, which
// only leaves its defaults). A sort's runs start at 250 pages (1 MB) each whatever a
// connection's cache size; the reports sort a catalogue's keys on a thread beside the window,
// where a quarter of that keeps the process small and merges as quickly.
namespace {
void configureSqliteOnce() {
    // A static local is initialised once even when several threads open their first connection
    // together; the others wait until it is done.
    static const bool configured = [] {
        sqlite3_config(SQLITE_CONFIG_PMASZ, 64u);
        // No page cache allocated ahead (20 pages, 87 KB a connection by default): the side
        // readers' caches are smaller than that, and pages come as they are read.
        sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
        // Nothing reads SQLite's memory statistics, and keeping them takes one lock for every
        // allocation of every connection: readers side by side would wait on it.
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    (void)configured;
}
} // namespace

// Opens the file and sets the connection up before anyone can use it. SQLite reads the file's
// contents only when a statement needs them, so a file that is not a database may be opened here
// and fail at its first query.
Database Database::open(const QString& path, Mode mode) {
    configureSqliteOnce();
    // The connection gets no mutex of its own, so two threads must not use it at the same time.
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
        // SQLite usually hands back a connection even when opening fails: it holds the reason, so
        // that is read first, and it must still be closed.
        const QString reason = reasonFor(db, rc);
        sqlite3_close_v2(db);
        throw DbError(rc, QStringLiteral("Cannot open \"%1\": %2.").arg(path, reason));
    }
    auto link = std::make_unique<Link>();
    link->db = db;
    link->path = path;
    // From here the Database owns the connection, so a failing check below closes it as the
    // exception leaves.
    Database out(std::move(link));
    auto check = [&out](int result) {
        if (result != SQLITE_OK) {
            out.fail(result, QStringLiteral("Cannot open"));
        }
    };
    // Without extended codes a refused commit would arrive as a plain SQLITE_CONSTRAINT and a
    // moved file as SQLITE_READONLY, and errorOn could not tell them apart.
    check(sqlite3_extended_result_codes(db, 1));
    // Files may come from anywhere: no code in the schema runs, and no writes that could
    // corrupt the file through the schema.
    check(sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr));
    check(sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr));
    check(sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr));
    check(sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr));
    out.setBusyTimeout(kBusyTimeoutMs);
    return out;
}

Database::Database(std::unique_ptr<Link> link) : link_(std::move(link)) {}

Database::Database(Database&& other) noexcept = default;

// The connection held so far is closed first, its companion included; the test keeps an assignment
// to itself from closing the only one.
Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        close();
        link_ = std::move(other.link_);
    }
    return *this;
}

Database::~Database() {
    close();
}

// The companion hears of the closing while the connection still works. sqlite3_close_v2 puts off
// the real closing until the last statement is finalized, so a Statement left over can still be
// destroyed, but not stepped, because its link is gone. A second call finds no link and does
// nothing.
void Database::close() noexcept {
    if (link_ && link_->db) {
        if (link_->companion) {
            link_->companion->beforeClose(*this);
        }
        sqlite3_close_v2(link_->db);
        link_->db = nullptr;
    }
    // Only now: the companion may hold a descriptor of the file, whose closing would drop the
    // locks SQLite held on it.
    link_.reset();
}

sqlite3* Database::db() const {
    return link_ ? link_->db : nullptr;
}

const QString& Database::path() const {
    return link_->path;
}

void Database::fail(int code, const QString& doing) const {
    throw errorOn(*link_, code, doing);
}

void Database::exec(const char* sql) {
    execOn(*link_, sql);
}

Statement Database::prepare(const char* sql) const {
    sqlite3_stmt* stmt = nullptr;
    // The flag tells SQLite that the statement will be kept and reused, so it spares the
    // connection's small lookaside memory.
    const int rc = sqlite3_prepare_v3(db(), sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        fail(rc, QStringLiteral("Cannot read"));
    }
    return Statement(stmt, link_.get());
}

Statement Database::prepare(const QByteArray& sql) const {
    return prepare(sql.constData());
}

// Gives 0 for no row and for NULL alike, so a query that must tell these from a real 0 needs a
// Statement of its own.
std::int64_t Database::queryInt(const char* sql) const {
    Statement s = prepare(sql);
    const std::int64_t value = s.step() ? s.columnInt64(0) : 0;
    s.reset();
    return value;
}

QString Database::queryText(const char* sql) const {
    Statement s = prepare(sql);
    QString value = s.step() ? s.columnText(0) : QString();
    s.reset();
    return value;
}

std::int64_t Database::lastInsertRowId() const {
    return sqlite3_last_insert_rowid(db());
}

int Database::changes() const {
    return sqlite3_changes(db());
}

// Asks SQLite rather than the mode given to open: a write-protected file opened for writing can
// end up read-only.
bool Database::isReadOnly() const {
    return sqlite3_db_readonly(db(), "main") == 1;
}

bool Database::inTransaction() const {
    return sqlite3_get_autocommit(db()) == 0;
}

// Empty for a database in memory or a temporary one, which no second connection could open by
// name.
QString Database::fileName() const {
    const char* file = sqlite3_db_filename(db(), "main");
    return file ? QString::fromUtf8(file) : QString();
}

bool Database::isImmutable() const {
    // The pointer must be the one SQLite returns, not a copy of the text: the URI's parameters are
    // stored behind the path, where sqlite3_uri_boolean looks for them.
    const char* file = sqlite3_db_filename(db(), "main");
    return file && sqlite3_uri_boolean(file, "immutable", 0) != 0;
}

// The number changes when another connection has committed, not for this connection's own commits,
// and it means something only compared with an earlier one from the same connection.
std::int64_t Database::dataVersion() const {
    return queryInt("PRAGMA data_version");
}

void Database::keepScanMemorySmall(int cacheKib) {
    sqlite3_db_config(db(), SQLITE_DBCONFIG_LOOKASIDE, nullptr, 0, 0);
    queryInt(("PRAGMA cache_size = -" + std::to_string(cacheKib)).c_str());
}

void Database::setBusyTimeout(int milliseconds) {
    const int rc = sqlite3_busy_timeout(db(), milliseconds);
    if (rc != SQLITE_OK) {
        fail(rc, QStringLiteral("Cannot use"));
    }
    // Remembered only once SQLite has taken it, so that a caller can shorten the wait for a while
    // and put back what busyTimeout gave, as SideReaders::pin does.
    link_->busyTimeoutMs = milliseconds;
}

int Database::busyTimeout() const {
    return link_->busyTimeoutMs;
}

// May be called from another thread while a statement runs, which then fails with the code
// isInterrupted knows; the connection must not be closed meanwhile.
void Database::interrupt() const noexcept {
    sqlite3_interrupt(db());
}

void Database::registerCollation(const char* name, TextOrder order) {
    // SQLite keeps this copy for as long as the collation exists and frees it through the lambda
    // below.
    auto* held = new TextOrder(order);
    const int rc = sqlite3_create_collation_v2(db(), name, SQLITE_UTF8, held, &compareText,
                                               [](void* p) { delete static_cast<TextOrder*>(p); });
    if (rc != SQLITE_OK) {
        // SQLite does not call the destructor when the registration fails.
        delete held;
        throw DbError(rc, QStringLiteral("Cannot open \"%1\": its text order cannot be set up "
                                         "(%2).")
                              .arg(path(), QString::fromUtf8(sqlite3_errstr(rc))));
    }
}

void Database::registerTextPredicate(const char* name, TextPredicate test) {
    auto call = [](sqlite3_context* ctx, int, sqlite3_value** argv) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
        const auto* term = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
        // A NULL on either side is no match, and the test is not asked. The byte counts are taken
        // after the texts, since fetching a text may convert it to UTF-8 and change its length.
        if (!text || !term) {
            sqlite3_result_int(ctx, 0);
            return;
        }
        const TextPredicate held = *static_cast<TextPredicate*>(sqlite3_user_data(ctx));
        sqlite3_result_int(
            ctx,
            held(text, sqlite3_value_bytes(argv[0]), term, sqlite3_value_bytes(argv[1])) ? 1 : 0);
    };
    auto* held = new TextPredicate(test);
    const int rc = sqlite3_create_function_v2(
        db(), name, 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY, held, call, nullptr,
        nullptr, [](void* p) { delete static_cast<TextPredicate*>(p); });
    if (rc != SQLITE_OK) {
        // SQLite calls the destructor itself when the registration fails.
        fail(rc, QStringLiteral("Cannot read"));
    }
}

void Database::registerCollector(const char* name) {
    if (link_->collectorRegistered) {
        return;
    }
    const int rc =
        sqlite3_create_function_v2(db(), name, 2, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr, nullptr,
                                   &collectStep, &collectDone, nullptr);
    if (rc != SQLITE_OK) {
        fail(rc, QStringLiteral("Cannot read"));
    }
    link_->collectorRegistered = true;
}

// A plain BEGIN takes no lock and fixes no state; that happens at the first read, which is the
// data version here. The number returned therefore belongs to the state that the whole transaction
// sees. If that read fails, for instance on a busy file, no transaction is left open.
std::int64_t Database::beginRead() {
    exec("BEGIN");
    try {
        return dataVersion();
    } catch (...) {
        rollbackQuietly();
        throw;
    }
}

// Does nothing when no transaction is open, so it can be called after a beginRead that failed. A
// COMMIT that does not go through is followed by a rollback, so that the read lock is let go.
void Database::endRead() noexcept {
    sqlite3* conn = db();
    if (!conn || sqlite3_get_autocommit(conn)) {
        return;
    }
    if (sqlite3_exec(conn, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        rollbackQuietly();
    }
}

void Database::rollbackQuietly() noexcept {
    sqlite3* conn = db();
    if (conn && !sqlite3_get_autocommit(conn)) {
        sqlite3_exec(conn, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

int Database::fileControl(int operation, int* value) {
    return sqlite3_file_control(db(), "main", operation, value);
}

void Database::setCompanion(std::unique_ptr<Companion> companion) {
    link_->companion = std::move(companion);
}

Database::Companion* Database::companion() const {
    return link_ ? link_->companion.get() : nullptr;
}

// Only notes the wish; execOn and Statement::step carry it out through switchBeforeWrite.
void Database::enterWalAtFirstWrite() {
    link_->walAtFirstWrite = true;
}

bool Database::enteredWal() const {
    return link_ && link_->enteredWal;
}

void Database::setCheckpointOnClose(bool checkpoint) {
    // SQLite's switch has the opposite sense (no checkpoint on close), hence 0 for true.
    sqlite3_db_config(db(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, checkpoint ? 0 : 1, nullptr);
}

namespace {
// SQLite's own automatic checkpoint starts at this many pages in the log.
constexpr int kAutoCheckpointPages = 1000;

// Setting a WAL hook replaces SQLite's automatic checkpoint, so it is made here: at 999 pages
// nothing happens, from 1000 on it runs unless mayCheckpoint says no. A passive checkpoint waits
// for nobody; what it leaves in the log is tried again after a later commit. The result is
// SQLITE_OK because another code would make a commit already made look failed.
int walCommitted(void* data, sqlite3* db, const char* name, int pages) {
    auto* link = static_cast<Database::Link*>(data);
    try {
        if (pages >= kAutoCheckpointPages && (!link->mayCheckpoint || link->mayCheckpoint())) {
            sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        }
        if (link->afterWalCommit) {
            link->afterWalCommit();
        }
    } catch (...) {
        // The commit has been made; what watches it must not undo that.
    }
    return SQLITE_OK;
}
} // namespace

void Database::setWalCommitWatch(std::function<bool()> mayCheckpoint,
                                 std::function<void()> afterwards) {
    link_->mayCheckpoint = std::move(mayCheckpoint);
    link_->afterWalCommit = std::move(afterwards);
    sqlite3_wal_hook(db(), &walCommitted, link_.get());
}

void Database::closeNow() noexcept {
    close();
}

void Database::setWriteWatch(WriteWatch watch) {
    link_->writeWatch = std::move(watch);
    sqlite3_rollback_hook(db(), link_->writeWatch ? &rollbackHook : nullptr, link_.get());
}

void Database::setCommitGate(CommitGate gate) {
    link_->gate = std::move(gate);
    // A refusal of the former gate must not be reported as the new one's.
    link_->refusal.reset();
    sqlite3_commit_hook(db(), link_->gate ? &commitHook : nullptr, link_.get());
}

Statement::Statement(Statement&& other) noexcept : stmt_(other.stmt_), link_(other.link_) {
    // Finalizing null does nothing, so just one of the two objects frees the statement.
    other.stmt_ = nullptr;
}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(stmt_);
        stmt_ = other.stmt_;
        link_ = other.link_;
        other.stmt_ = nullptr;
    }
    return *this;
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

void Statement::check(int rc) const {
    if (rc != SQLITE_OK) {
        throw errorOn(*link_, rc, QStringLiteral("Cannot use"));
    }
}

Statement& Statement::bind(int index, const QString& text) {
    // The UTF-8 bytes are gone when this returns; bindText allows that, because SQLITE_TRANSIENT
    // makes SQLite take its own copy.
    return bindText(index, text.toUtf8());
}

Statement& Statement::bind(int index, std::int64_t value) {
    check(sqlite3_bind_int64(stmt_, index, value));
    return *this;
}

Statement& Statement::bind(int index, double value) {
    check(sqlite3_bind_double(stmt_, index, value));
    return *this;
}

Statement& Statement::bindNull(int index) {
    check(sqlite3_bind_null(stmt_, index));
    return *this;
}

Statement& Statement::bind(int index, const std::optional<QString>& text) {
    return text ? bind(index, *text) : bindNull(index);
}

Statement& Statement::bindText(int index, QByteArrayView utf8) {
    // A null view is still the empty text, not NULL.
    static constexpr char kEmpty[] = "";
    check(sqlite3_bind_text64(stmt_, index, utf8.data() ? utf8.data() : kEmpty,
                              sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}

// SQLite reads the caller's bytes in place, so the array must stay alive and unchanged until the
// parameter is bound again, reset clears it or the statement is destroyed.
Statement& Statement::bindTextUncopied(int index, const QByteArray& utf8) {
    check(sqlite3_bind_text64(stmt_, index, utf8.constData(), sqlite3_uint64(utf8.size()),
                              SQLITE_STATIC, SQLITE_UTF8));
    return *this;
}

Statement& Statement::bindBlob(int index, QByteArrayView bytes) {
    static constexpr char kEmpty[] = "";
    check(sqlite3_bind_blob64(stmt_, index, bytes.data() ? bytes.data() : kEmpty,
                              sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT));
    return *this;
}

Statement& Statement::bindValue(int index, const QVariant& value) {
    // Qualified, since the bare name would find this member instead of the free function.
    cw::bindValue(*this, index, value);
    return *this;
}

Statement& Statement::bind(int index, IntegerSink& sink) {
    // SQLite does not own the sink (no destructor is given), so it must outlive the run of the
    // statement.
    check(sqlite3_bind_pointer(stmt_, index, &sink, kSinkPointerType, nullptr));
    return *this;
}

int Statement::parameterCount() const {
    return sqlite3_bind_parameter_count(stmt_);
}

bool Statement::step() {
    // The switch to WAL is considered only before a statement's first row, not between rows, and
    // only for one that writes outside a transaction.
    if (link_->walAtFirstWrite && !sqlite3_stmt_busy(stmt_) && !sqlite3_stmt_readonly(stmt_) &&
        sqlite3_get_autocommit(link_->db)) {
        switchBeforeWrite(*link_, sqlite3_sql(stmt_));
    }
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    Database::Link& link = *link_;
    // A refused commit is 531, and 531 & 0xff is 19, SQLITE_CONSTRAINT: without this test it would
    // be thrown as a broken constraint instead of in the gate's words.
    const bool gate = rc == SQLITE_CONSTRAINT_COMMITHOOK || rc == SQLITE_READONLY_DBMOVED;
    if ((rc & 0xff) == SQLITE_CONSTRAINT && !gate) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(link.db));
        sqlite3_reset(stmt_);
        throw ConstraintError(
            rc, QStringLiteral("Cannot write to \"%1\": %2.").arg(link.path, message), message);
    }
    // The error is made before the reset, while the connection still holds its message. The reset
    // then ends the failed run, so the statement can be stepped again with its bindings kept.
    const DbError error = errorOn(link, rc,
                                  sqlite3_stmt_readonly(stmt_) ? QStringLiteral("Cannot read")
                                                               : QStringLiteral("Cannot write to"));
    sqlite3_reset(stmt_);
    throw error;
}

// Drops the bindings too, so a parameter not bound again is NULL in the next run instead of
// keeping its old value.
void Statement::reset() noexcept {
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

ColumnType Statement::columnType(int column) const {
    // A cast without a table: the values of ColumnType must be SQLite's own type codes.
    return ColumnType(sqlite3_column_type(stmt_, column));
}

QString Statement::columnText(int column) const {
    // The text is fetched before its length, as in the next method: the fetch may convert the
    // value, and the length must be that of the UTF-8. NULL gives a null QString.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    const int bytes = sqlite3_column_bytes(stmt_, column);
    return text ? QString::fromUtf8(text, bytes) : QString();
}

// The view points into SQLite's memory and holds until the next step or reset, or until the column
// is read as another type.
QByteArrayView Statement::columnUtf8(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return text ? QByteArrayView(text, sqlite3_column_bytes(stmt_, column)) : QByteArrayView();
}

std::int64_t Statement::columnInt64(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

double Statement::columnDouble(int column) const {
    return sqlite3_column_double(stmt_, column);
}

QByteArray Statement::columnBlob(int column) const {
    const auto* blob = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
    const int bytes = sqlite3_column_bytes(stmt_, column);
    // SQLite gives a null pointer for an empty blob as well as for NULL; both come out as an empty
    // array that is not null.
    return blob ? QByteArray(blob, bytes) : QByteArray("");
}

Transaction::Transaction(Database& db) : link_(db.link_.get()) {
    // Takes the write lock at once, so a file in use fails here and not halfway through the
    // changes.
    execOn(*link_, "BEGIN IMMEDIATE");
    if (link_->writeWatch) {
        std::optional<DbError> refused;
        try {
            refused = link_->writeWatch(true);
        } catch (...) {
            // The destructor does not run for a constructor that throws, so the rollback is made
            // here. The flag below is not yet set, so the rollback hook reports no end to a watch
            // that refused the beginning.
            sqlite3_exec(link_->db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
        if (refused) {
            sqlite3_exec(link_->db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw *refused;
        }
        link_->inWriteTransaction = true;
    }
}

Transaction::~Transaction() {
    if (open_) {
        // The result is ignored: after some errors SQLite has already rolled back by itself, and
        // this ROLLBACK then merely fails.
        sqlite3_exec(link_->db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void Transaction::commit() {
    execOn(*link_, "COMMIT");
    // Not reached when the commit fails: the caller may then try again if SQLite kept the
    // transaction open, as it does for a busy file, or leave the rollback to the destructor.
    open_ = false;
}

} // namespace cw
