#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace cw {

// An array of 64-bit numbers that only grows: the first numbers in memory, the rest in an
// unnamed temporary file, so a report or a sorted list of millions of albums keeps only a few pages
// of them in memory. One thread appends and flushes; any thread may read what was flushed, once the
// writer has told it (under a lock of their own) how far that goes.
class SpillArray {
public:
    static constexpr std::int64_t kChunk = 4096;
    static constexpr int kMemoryChunks = 4; // 128 KB in memory, then the file

    SpillArray();
    ~SpillArray();
    SpillArray(const SpillArray&) = delete;
    SpillArray& operator=(const SpillArray&) = delete;

    // The writer's side. Throws std::runtime_error when the temporary file cannot be made or
    // written.
    void append(std::int64_t value);
    void flush();
    std::int64_t size() const { return size_; } // appended so far; the writer's own count

    // Any thread: numbers [first, first + count), all flushed.
    void read(std::int64_t first, std::int64_t count, std::int64_t* out) const;
    std::int64_t at(std::int64_t index) const;

private:
    static constexpr std::int64_t kInMemory = kChunk * kMemoryChunks;
    void openFile();

    std::array<std::unique_ptr<std::int64_t[]>, kMemoryChunks> memory_;
    std::vector<std::int64_t> pending_; // appended beyond memory, not yet written
    std::int64_t size_ = 0;
    std::int64_t written_ = 0; // numbers in the file
    int fd_ = -1;
};

} // namespace cw
