#pragma once

#include "store/collection_statistics.h"
#include "store/sqlite_database.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>

namespace cw {

// Counts the catalogue on a thread of its own, on a read-only connection of its own, so the
// window stays responsive however large the catalogue; the answer comes back on the thread
// that owns this object.
class StatisticsCounter : public QObject {
    Q_OBJECT
public:
    explicit StatisticsCounter(QString cataloguePath, QObject* parent = nullptr);
    ~StatisticsCounter() override;

    // Starts a count; while one runs, another follows it.
    void start();
    bool busy() const { return worker_.joinable(); }
    // Whether another connection has committed since the last count (true before the first,
    // and when the file cannot be asked). Only while no count runs.
    bool changedSinceLastCount();
    // The connection the counts read through, for a look-up between counts (null before the
    // first count, or while one runs).
    Database* idleConnection();

signals:
    void counted(std::shared_ptr<const CollectionStatistics> statistics);
    void failed(const QString& reason);

private:
    void finish();

    QString path_;
    std::optional<Database> db_;
    std::jthread worker_;
    std::atomic<bool> cancel_{false};
    bool again_ = false;
    std::optional<std::int64_t> lastVersion_;
};

} // namespace cw
