#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

namespace cw {

// What a long import or export is doing, for a progress line or dialog.
enum class TransferStage {
    ReadingCatalogue, // the albums already there, for the duplicate check
    CheckingRows,     // reading and checking the file (and storing, when asked to)
    Committing,       // the one transaction being made durable
    Exporting,
};

// A request to stop, set from any thread; the work stops at its next step and leaves the
// catalogue, or the target file, as it was.
class CancelToken {
public:
    void cancel() { cancelled_.store(true, std::memory_order_relaxed); }
    bool isCancelled() const { return cancelled_.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> cancelled_{false};
};

// How the work tells how far it is and learns that it should stop. Both may be left empty.
// report(stage, done, total) is called from the thread doing the work, a few hundred times
// over a large file at most; total is 0 where it is not known.
struct TransferProgress {
    std::function<void(TransferStage stage, std::int64_t done, std::int64_t total)> report;
    const CancelToken* cancel = nullptr;

    bool cancelled() const { return cancel && cancel->isCancelled(); }
    void operator()(TransferStage stage, std::int64_t done, std::int64_t total) const {
        if (report) {
            report(stage, done, total);
        }
    }
};

} // namespace cw
