#pragma once

#include "store/db_error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace cw {

class Statement;

// The kinds of value SQLite stores (the numbers are SQLite's own).
enum ColumnType : int {
    ColumnInteger = 1,
    ColumnFloat = 2,
    ColumnText = 3,
    ColumnBlob = 4,
    ColumnNull = 5,
};

// An order on UTF-8 text for a collation: <0, 0 or >0. Must be a total order on any bytes.
using TextOrder = int (*)(const char* textA, int lengthA, const char* textB, int lengthB) noexcept;
// A test of a text against a term, for a SQL function: true or false, on any bytes.
using TextPredicate = bool (*)(const char* text, int length, const char* term,
                               int termLength) noexcept;

// Takes the values a collecting aggregate hands over (Database::registerCollector).
class IntegerSink {
public:
    // May throw std::bad_alloc; the statement then fails with SQLITE_NOMEM.
    virtual void add(std::int64_t value) = 0;

protected:
    ~IntegerSink() = default;
};

// One SQLite connection, closed when the object goes. Failures throw DbError with a
// description that names the file. Moving a Database moves the connection; statements and
// transactions made from it hold the connection itself, not the object, so they stay valid.
class Database {
public:
    // Immutable: read-only, without locks and without looking at a journal or write-ahead
    // log beside the file, so nothing beside it is read, made or changed. Sound only while
    // nobody writes the file.
    enum class Mode { ReadOnly, ReadWrite, Create, Immutable };

    // Something that lives exactly as long as a connection: its step runs just before the
    // connection closes (a failure there is the step's own to handle), and it is destroyed
    // only after the connection has closed.
    class Companion {
    public:
        virtual ~Companion() = default;
        virtual void beforeClose(Database& db) noexcept = 0;
    };

    // A link is followed (SQLite keeps the journal beside the file it leads to).
    static Database open(const QString& path, Mode mode);

    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    void exec(const char* sql);
    Statement prepare(const char* sql) const;
    Statement prepare(const QByteArray& sql) const;

    // A one-value query, such as a pragma; 0 or empty when it gives no row.
    std::int64_t queryInt(const char* sql) const;
    QString queryText(const char* sql) const;

    std::int64_t lastInsertRowId() const;
    int changes() const;
    bool isReadOnly() const;
    // A transaction is open (BEGIN without COMMIT or ROLLBACK yet).
    bool inTransaction() const;
    // The file as SQLite opened it (absolute); empty for a temporary or memory database.
    QString fileName() const;
    // Opened with Mode::Immutable.
    bool isImmutable() const;

    // Changes whenever another connection has committed a change to the file; inside a
    // transaction, it stays as it was when the transaction first read the file.
    std::int64_t dataVersion() const;

    // How long a statement waits for another connection's lock before failing as busy.
    void setBusyTimeout(int milliseconds);
    int busyTimeout() const;

    // For a connection that only scans: no lookaside memory (about 120 KB a connection kept
    // for small allocations that a scan hardly makes) and a page cache of cacheKib.
    void keepScanMemorySmall(int cacheKib);

    // Makes whatever runs on this connection stop soon with an interrupted error. Safe from
    // any thread while the connection is open.
    void interrupt() const noexcept;

    // A collation of this name that orders text by order.
    void registerCollation(const char* name, TextOrder order);
    // name(text, term): 1 when test holds for the two values as UTF-8 text (a number as SQLite
    // writes it), 0 when it does not or either is NULL.
    void registerTextPredicate(const char* name, TextPredicate test);
    // name(sink, value): an aggregate that hands every non-null integer value to the
    // IntegerSink bound as its first argument (Statement::bind(int, IntegerSink&)), within one
    // step of the statement. Registered once per connection; later calls do nothing.
    void registerCollector(const char* name);

    // Starts a read transaction and reads the file, so the connection holds one committed
    // state until endRead(); returns that state's dataVersion().
    std::int64_t beginRead();
    // Ends the transaction beginRead() started (a read only: nothing to store).
    void endRead() noexcept;
    // ROLLBACK of an open transaction, for paths that are already failing.
    void rollbackQuietly() noexcept;

    // sqlite3_file_control on the main database file; SQLite's result code.
    int fileControl(int operation, int* value);

    void setCompanion(std::unique_ptr<Companion> companion);
    Companion* companion() const;

    // Puts the file into WAL just before the first statement that writes outside an explicit
    // transaction (the mode cannot change inside one), so a session that never writes leaves
    // the file as it found it. A file system without shared memory for the log stays in the
    // rollback journal. enteredWal() says whether the switch was made.
    void enterWalAtFirstWrite();
    bool enteredWal() const;
    // Whether SQLite folds the log back in when the last connection to the file closes.
    void setCheckpointOnClose(bool checkpoint);
    // Runs after every commit this connection makes in WAL, in place of SQLite's automatic
    // checkpoint: when the log has grown past SQLite's usual mark and mayCheckpoint() agrees,
    // it is folded into the file; then afterwards() runs. On the connection's own thread.
    void setWalCommitWatch(std::function<bool()> mayCheckpoint, std::function<void()> afterwards);
    // Closes the connection now (the companion's step first); the object is then empty and
    // only its destructor may run.
    void closeNow() noexcept;

    // Runs before every commit of this connection; an error it gives turns the commit into a
    // rollback, and the failing call throws that error (see fail()).
    using CommitGate = std::function<std::optional<DbError>()>;
    void setCommitGate(CommitGate gate);
    // Runs when a Transaction has begun (its write lock held), and again with false when that
    // transaction ends by commit or rollback; an error it gives at the beginning rolls the
    // transaction back at once and is thrown.
    using WriteWatch = std::function<std::optional<DbError>(bool begun)>;
    void setWriteWatch(WriteWatch watch);

    const QString& path() const;

    // Throws the DbError for the connection's last failure (the commit gate's own error when
    // the gate refused the commit).
    [[noreturn]] void fail(int code, const QString& doing) const;

    // The connection and what belongs to it, at an address that stays when the Database
    // moves: statements and transactions keep it.
    struct Link;

private:
    friend class Transaction;
    explicit Database(std::unique_ptr<Link> link);
    void close() noexcept;
    sqlite3* db() const;

    std::unique_ptr<Link> link_;
};

// A prepared statement; reset before each run by step-until-done or reset(). It holds the
// connection it was made on, which must stay open while it lives.
class Statement {
public:
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    Statement& bind(int index, const QString& text);
    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, double value);
    Statement& bindNull(int index);
    Statement& bind(int index, const std::optional<QString>& text);
    // Text already in UTF-8, bound as it is (copied), so bulk work needs no QString.
    Statement& bindText(int index, QByteArrayView utf8);
    // UTF-8 text that is not copied: it must stay unchanged until the statement is reset.
    Statement& bindTextUncopied(int index, const QByteArray& utf8);
    Statement& bindBlob(int index, QByteArrayView bytes);
    // A value as the record set stores it (see bindValue in record_values.h).
    Statement& bindValue(int index, const QVariant& value);
    // The sink of a collecting aggregate (Database::registerCollector).
    Statement& bind(int index, IntegerSink& sink);
    int parameterCount() const;

    // True while a row is ready. A write the table's constraints refuse throws
    // ConstraintError; one the commit gate refuses throws the gate's own error.
    bool step();
    void reset() noexcept;
    void run(); // step to the end, then reset

    bool isNull(int column) const;
    ColumnType columnType(int column) const;
    QString columnText(int column) const;
    // The column as UTF-8 text (a number as SQLite writes it), valid until the next step or
    // reset; empty for NULL.
    QByteArrayView columnUtf8(int column) const;
    std::int64_t columnInt64(int column) const;
    double columnDouble(int column) const;
    QByteArray columnBlob(int column) const;

private:
    friend class Database;
    Statement(sqlite3_stmt* stmt, Database::Link* link) : stmt_(stmt), link_(link) {}
    void check(int rc) const;

    sqlite3_stmt* stmt_ = nullptr;
    Database::Link* link_ = nullptr;
};

// Resets a statement when a use of it ends, however it ends, so no read transaction stays
// open between calls.
class ResetOnExit {
public:
    explicit ResetOnExit(Statement& statement) : statement_(statement) {}
    ResetOnExit(const ResetOnExit&) = delete;
    ResetOnExit& operator=(const ResetOnExit&) = delete;
    ~ResetOnExit() { statement_.reset(); }

private:
    Statement& statement_;
};

// A write the table's constraints refused. engineMessage() is SQLite's own text, such as
// "CHECK constraint failed: ...".
class ConstraintError : public DbError {
public:
    ConstraintError(int number, const QString& description, QString engineMessage)
        : DbError(number, description), engineMessage_(std::move(engineMessage)) {}
    const QString& engineMessage() const { return engineMessage_; }

private:
    QString engineMessage_;
};

// What kind of failure a DbError from the engine is.
bool isBusy(const DbError& error);
bool isInterrupted(const DbError& error);

// BEGIN IMMEDIATE .. COMMIT; rolled back when left without commit(). Not movable.
class Transaction {
public:
    explicit Transaction(Database& db);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();
    void commit();

private:
    Database::Link* link_;
    bool open_ = true;
};

} // namespace cw
