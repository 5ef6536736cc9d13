#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace cw {

// The system's memory status, in bytes except for the load. Counts are kept at full width
// here; the memory check narrows them to the 32-bit values its callers receive.
struct MemoryStatus {
    std::uint32_t memoryLoad = 0; // percent of physical memory in use, 0 to 100
    std::uint64_t totalPhys = 0;
    std::uint64_t availPhys = 0;
    std::uint64_t totalPageFile = 0;
    std::uint64_t availPageFile = 0;
    std::uint64_t totalVirtual = 0;
    std::uint64_t availVirtual = 0;
};

// The memory status could not be read; what() names the file and the reason.
class MemoryStatusError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where the memory check gets the memory status from: the system, or a fixed one in tests.
class MemoryStatusSource {
public:
    virtual ~MemoryStatusSource() = default;
    // Throws MemoryStatusError when the status cannot be read.
    virtual MemoryStatus read() const = 0;
};

// Linux: physical memory and swap from /proc/meminfo, virtual memory from the process's
// address-space limit and its current size in /proc/self/status.
class ProcMemoryStatusSource : public MemoryStatusSource {
public:
    MemoryStatus read() const override;
};

// Always answers the status it was given.
class FixedMemoryStatusSource : public MemoryStatusSource {
public:
    explicit FixedMemoryStatusSource(MemoryStatus status) : status_(status) {}
    MemoryStatus read() const override { return status_; }
    void setStatus(const MemoryStatus& status) { status_ = status; }

private:
    MemoryStatus status_;
};

// The system's own source, shared by every caller.
const MemoryStatusSource& systemMemoryStatusSource();

// The fields of /proc/meminfo the check uses, in bytes.
struct MemInfo {
    std::uint64_t memTotal = 0;
    // MemAvailable: free memory plus the cache the kernel can reclaim. Kernels older than 3.14
    // lack it; then MemFree + Buffers + Cached stands in.
    std::uint64_t memAvailable = 0;
    std::uint64_t swapTotal = 0;
    std::uint64_t swapFree = 0;
};

// Parses the text of /proc/meminfo; nullopt when MemTotal is missing or zero, or no
// available figure can be made.
std::optional<MemInfo> parseMeminfo(std::string_view text);

// VmSize from the text of /proc/self/status, in bytes; nullopt when it is missing.
std::optional<std::uint64_t> parseVmSize(std::string_view text);

// The share of total that is not available, rounded to the nearest percent (halves up).
std::uint32_t memoryLoadPercent(std::uint64_t total, std::uint64_t available);

// The x86-64 user address space, 2^47 bytes: the total virtual memory when the process has
// no address-space limit.
inline constexpr std::uint64_t kUnlimitedAddressSpace = std::uint64_t{1} << 47;

// Puts the status together. addressSpaceLimit is RLIMIT_AS, nullopt when unlimited; vmSize
// is the process's current address-space size.
MemoryStatus memoryStatusFrom(const MemInfo& info, std::optional<std::uint64_t> addressSpaceLimit,
                              std::uint64_t vmSize);

} // namespace cw
