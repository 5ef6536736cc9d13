#pragma once

#include "store/db_error.h"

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

// One SQLite connection, closed when the object goes. Failures throw DbError with a
// description that names the file.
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

    // A one-value query, such as a pragma.
    std::int64_t queryInt(const char* sql) const;

    std::int64_t lastInsertRowId() const;
    int changes() const;
    bool isReadOnly() const;
    void setBusyTimeout(int milliseconds);

    void setCompanion(std::unique_ptr<Companion> companion);
    Companion* companion() const;

    // Runs before every commit of this connection; an error it gives turns the commit into a
    // rollback, and the failing call throws that error (see fail()).
    using CommitGate = std::function<std::optional<DbError>()>;
    void setCommitGate(CommitGate gate);

    const QString& path() const { return path_; }
    sqlite3* handle() const { return db_; }

    // Throws the DbError for the connection's last failure (the commit gate's own error when
    // the gate refused the commit).
    [[noreturn]] void fail(int code, const QString& doing) const;

private:
    struct Hooks;
    static int commitHook(void* data);
    Database(sqlite3* db, QString path);
    void close() noexcept;

    sqlite3* db_ = nullptr;
    QString path_;
    std::unique_ptr<Hooks> hooks_; // a stable address for SQLite's callbacks
};

// A prepared statement; reset before each run by step-until-done or reset().
class Statement {
public:
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    Statement& bind(int index, const QString& text);
    Statement& bind(int index, std::int64_t value);
    Statement& bindNull(int index);
    Statement& bind(int index, const std::optional<QString>& text);
    // Text already in UTF-8, bound as it is (copied), so bulk work needs no QString.
    Statement& bindText(int index, QByteArrayView utf8);
    // A value as the record set stores it (see bindValue in record_values.h).
    Statement& bindValue(int index, const QVariant& value);

    // True while a row is ready.
    bool step();
    void reset();
    void run(); // step to the end, then reset

    bool isNull(int column) const;
    int columnType(int column) const; // SQLITE_INTEGER, SQLITE_TEXT, ...
    QString columnText(int column) const;
    // The column as UTF-8 text (a number as SQLite writes it), valid until the next step or
    // reset; empty for NULL.
    QByteArrayView columnUtf8(int column) const;
    std::int64_t columnInt64(int column) const;

private:
    friend class Database;
    Statement(const Database* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}

    const Database* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

// BEGIN IMMEDIATE .. COMMIT; rolled back when left without commit().
class Transaction {
public:
    explicit Transaction(Database& db);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();
    void commit();

private:
    Database& db_;
    bool open_ = true;
};

} // namespace cw
