#pragma once

#include "reports/report_paginator.h"
#include "store/spill_array.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <mutex>

namespace cw {

// What laying a report out has found so far: the albums' keys in report order, where each
// group begins and where each page begins. One thread (the layout) appends and publishes;
// the pages are drawn from what was published, on any thread. A large report keeps most of
// it in temporary files (SpillArray), not in memory.
class ReportIndex {
public:
    struct Progress {
        std::int64_t rows = 0;   // keys published
        std::int64_t groups = 0; // group starts published
        std::int64_t pages = 0;  // page starts published
        bool complete = false;   // every page is laid out
        QString failure;         // set when the layout stopped on an error
    };

    // Called on the writer's thread after each publish.
    void setOnPublish(std::function<void()> onPublish);
    Progress progress() const;

    // Readers: only what a published progress covers.
    void keys(std::int64_t first, std::int64_t count, std::int64_t* out) const;
    std::int64_t groupStart(std::int64_t group) const;
    void groupStarts(std::int64_t first, std::int64_t count, std::int64_t* out) const;
    PageStart pageStart(std::int64_t page) const;

    // The writer.
    void appendKey(std::int64_t key) { keys_.append(key); }
    void appendGroup(std::int64_t firstRow) { groups_.append(firstRow); }
    void appendPage(const PageStart& start);
    std::int64_t keyCount() const { return keys_.size(); }
    std::int64_t groupCount() const { return groups_.size(); }
    std::int64_t pageCount() const { return pages_.size() / 2; }
    // Makes everything appended readable and the first pages of them drawable; throws
    // std::runtime_error when it cannot be written.
    void publish(bool complete, std::int64_t pages);
    void publishFailure(const QString& failure);

private:
    SpillArray keys_;
    SpillArray groups_;
    SpillArray pages_; // two numbers a page: the group with the phase, and the row
    mutable std::mutex mutex_;
    Progress published_;
    std::function<void()> onPublish_;
};

} // namespace cw
