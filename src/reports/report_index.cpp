/*
 * Keeps a report's row keys, group starts and page starts in three arrays, with a mutex over the
 * published counts and the callback. The writer appends, then publish() flushes and raises the
 * counts; readers take progress() first and stay within it.
 */
#include "reports/report_index.h"

#include <algorithm>

namespace cw {

namespace {
constexpr int kPhaseBits = 3;
}

void ReportIndex::setOnPublish(std::function<void()> onPublish) {
    const std::lock_guard lock(mutex_);
    onPublish_ = std::move(onPublish);
}

ReportIndex::Progress ReportIndex::progress() const {
    const std::lock_guard lock(mutex_);
    return published_;
}

void ReportIndex::keys(std::int64_t first, std::int64_t count, std::int64_t* out) const {
    keys_.read(first, count, out);
}

std::int64_t ReportIndex::groupStart(std::int64_t group) const {
    return groups_.at(group);
}

void ReportIndex::groupStarts(std::int64_t first, std::int64_t count, std::int64_t* out) const {
    groups_.read(first, count, out);
}

// The phase takes the low three bits, so it must stay below 8: group 5 with phase 2 is stored as
// 42, and pageStart() gets back 42 & 7 = 2 and 42 >> 3 = 5.
void ReportIndex::appendPage(const PageStart& start) {
    pages_.append(start.group << kPhaseBits | std::int64_t(start.phase));
    pages_.append(start.row);
}

PageStart ReportIndex::pageStart(std::int64_t page) const {
    std::int64_t two[2] = {0, 0};
    pages_.read(page * 2, 2, two);
    PageStart start;
    start.phase = PageStart::Phase(two[0] & ((1 << kPhaseBits) - 1));
    start.group = two[0] >> kPhaseBits;
    start.row = two[1];
    return start;
}

void ReportIndex::publish(bool complete, std::int64_t pages) {
    // Flushed before the counts change, so progress() never promises entries that cannot be read
    // yet.
    keys_.flush();
    groups_.flush();
    pages_.flush();
    std::function<void()> notify;
    {
        const std::lock_guard lock(mutex_);
        published_.rows = keys_.size();
        published_.groups = groups_.size();
        published_.pages = std::min(pages, pages_.size() / 2);
        published_.complete = complete;
        notify = onPublish_;
    }
    // Called with the mutex released, because a callback that asks for progress() would lock it
    // again.
    if (notify) {
        notify();
    }
}

void ReportIndex::publishFailure(const QString& failure) {
    std::function<void()> notify;
    {
        const std::lock_guard lock(mutex_);
        published_.failure = failure;
        notify = onPublish_;
    }
    if (notify) {
        notify();
    }
}

} // namespace cw
