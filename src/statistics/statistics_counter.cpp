/*
 * Runs one count at a time on a worker thread and hands the outcome back to the owner's thread as
 * counted or failed. start() launches the worker, which opens db_ when there is none and keeps it
 * for later counts; the call it queues at its end joins the thread, then signals. A joinable
 * worker_ means busy, and for that time db_ belongs to the worker, so the other methods leave it
 * alone.
 */
#include "statistics/statistics_counter.h"

#include <QMetaObject>

namespace cw {

StatisticsCounter::StatisticsCounter(QString cataloguePath, QObject* parent)
    : QObject(parent), path_(std::move(cataloguePath)) {}

// cancel_ is declared after worker_ and so destroyed before it, while the thread may still read
// it. The join therefore has to happen here rather than in the member's own destructor.
StatisticsCounter::~StatisticsCounter() {
    cancel_ = true;
    if (worker_.joinable()) {
        worker_.join();
    }
}

void StatisticsCounter::start() {
    if (busy()) {
        // Several calls during one count set the same flag, so a single further count follows.
        again_ = true;
        return;
    }
    again_ = false;
    cancel_ = false;
    worker_ = std::jthread([this] {
        std::shared_ptr<const CollectionStatistics> result;
        QString failure;
        try {
            if (!db_) {
                db_.emplace(openCatalogueForCounting(path_));
            }
            StatisticsRequest request;
            request.cancel = &cancel_;
            result = std::make_shared<const CollectionStatistics>(countCollection(*db_, request));
        } catch (const CountCancelled&) {
            return; // the object is going
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        } catch (...) {
            failure = QStringLiteral("The catalogue could not be counted.");
        }
        if (!result) {
            db_.reset(); // the next count opens the file afresh (it may have been replaced)
        }
        QMetaObject::invokeMethod(
            this,
            [this, result, failure] {
                // Joined before signalling, so that a slot finds busy() false and can use
                // idleConnection() or call start().
                finish();
                if (result) {
                    lastVersion_ = result->dataVersion;
                    emit counted(result);
                } else {
                    emit failed(failure);
                }
                if (again_) {
                    start();
                }
            },
            Qt::QueuedConnection);
    });
}

void StatisticsCounter::finish() {
    if (worker_.joinable()) {
        worker_.join();
    }
}

bool StatisticsCounter::changedSinceLastCount() {
    if (busy() || !db_ || !lastVersion_) {
        return !busy();
    }
    try {
        return db_->dataVersion() != *lastVersion_;
    } catch (const DbError&) {
        return true;
    }
}

Database* StatisticsCounter::idleConnection() {
    return busy() || !db_ ? nullptr : &*db_;
}

} // namespace cw
