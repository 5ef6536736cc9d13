#pragma once

#include "reports/report_definition.h"
#include "reports/report_paginator.h"

#include <QString>
#include <atomic>
#include <memory>
#include <mutex>

namespace cw {

class Database;

class ReportIndex;

// Lays a whole report out: reads the keys in report order on a read-only connection of its
// own, one statement and so one state of the catalogue, finds the groups and the pages as
// the keys come, and publishes them into the index a chunk at a time. Runs on any thread;
// stop() from another ends it soon.
class ReportBuilder {
public:
    ReportBuilder(QString cataloguePath, const ReportDefinition& definition, Paginator paginator,
                  std::shared_ptr<ReportIndex> index);
    ReportBuilder(const ReportBuilder&) = delete;
    ReportBuilder& operator=(const ReportBuilder&) = delete;

    // Throws DbError (or std::runtime_error for the temporary files) when the layout fails,
    // having published nothing complete; returns early, complete false, when stopped.
    void run();
    void stop();
    bool stopped() const { return stop_.load(); }
    const std::atomic<bool>& stopFlag() const { return stop_; }

private:
    // Reads the keys in report order and lays the pages out as they come.
    void readKeys(Database& db, QByteArray sql);
    QString path_;
    const ReportDefinition& definition_;
    Paginator paginator_;
    std::shared_ptr<ReportIndex> index_;
    std::atomic<bool> stop_{false};
    std::mutex connectionMutex_;
    const Database* connection_ = nullptr; // while run() reads, for stop()
};

} // namespace cw
