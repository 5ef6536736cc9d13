/*
 * Turns the text of two /proc files and the address-space limit into a MemoryStatus.
 * ProcMemoryStatusSource::read() loads the files, parseMeminfo() and parseVmSize() pick their
 * fields through the shared forEachField(), and memoryStatusFrom() combines the results. Parsing
 * and arithmetic are kept apart from file access, so they work on any text or numbers given to
 * them. Sums and unit conversions saturate and subtractions are guarded, so that odd figures do
 * not wrap round.
 */
#include "app/memory_status_source.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <sys/resource.h>

namespace cw {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

std::string_view trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    // A carriage return is stripped at the end too, so lines ending in \r\n parse the same way.
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// "16314124 kB" in bytes; a value with no unit is a plain count.
std::optional<std::uint64_t> parseAmount(std::string_view value) {
    value = trimmed(value);
    std::uint64_t n = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    // from_chars() takes no sign for an unsigned value and reports one too large for 64 bits, so
    // both give nullopt.
    if (ec != std::errc() || end == value.data()) {
        return std::nullopt;
    }
    const std::string_view unit = trimmed(value.substr(size_t(end - value.data())));
    if (unit.empty()) {
        return n;
    }
    if (unit != "kB") {
        return std::nullopt;
    }
    // "16314124 kB" gives 16705662976. The test divides first because the product itself could
    // wrap; a count too large becomes kMax.
    return n > kMax / 1024 ? kMax : n * 1024;
}

// Calls found(key, amount) for each "Key: amount" line of a /proc text.
template <class Found> void forEachField(std::string_view text, Found&& found) {
    while (!text.empty()) {
        const auto eol = text.find('\n');
        const std::string_view line = text.substr(0, eol);
        // The last line may lack a newline; emptying the text then ends the loop.
        text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        if (const auto amount = parseAmount(line.substr(colon + 1))) {
            found(trimmed(line.substr(0, colon)), *amount);
        }
    }
}

std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) {
    // kMax - b cannot wrap, whereas testing a + b would come after the overflow.
    return a > kMax - b ? kMax : a + b;
}

std::string readProcFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // Copied at once, since building the message may allocate and change errno.
        const int error = errno;
        throw MemoryStatusError(std::string("Cratewise cannot read the memory status from ") +
                                path + ": " + std::strerror(error) + ".");
    }
    std::ostringstream text;
    // Read to the end as a stream, because /proc files report a size of 0.
    text << in.rdbuf();
    return text.str();
}

} // namespace

std::optional<MemInfo> parseMeminfo(std::string_view text) {
    // Optionals tell a missing field from one that is 0: a MemAvailable of 0 is kept and does not
    // trigger the fallback.
    std::optional<std::uint64_t> total, available, free, buffers, cached;
    MemInfo info;
    forEachField(text, [&](std::string_view key, std::uint64_t amount) {
        if (key == "MemTotal") {
            total = amount;
        } else if (key == "MemAvailable") {
            available = amount;
        } else if (key == "MemFree") {
            free = amount;
        } else if (key == "Buffers") {
            buffers = amount;
        } else if (key == "Cached") {
            cached = amount;
        } else if (key == "SwapTotal") {
            info.swapTotal = amount;
        } else if (key == "SwapFree") {
            info.swapFree = amount;
        }
    });
    if (!total || *total == 0) {
        return std::nullopt;
    }
    if (!available) {
        if (!free) {
            return std::nullopt;
        }
        // Only MemFree is required here; missing Buffers or Cached count as 0.
        available = saturatingAdd(saturatingAdd(*free, buffers.value_or(0)), cached.value_or(0));
    }
    info.memTotal = *total;
    info.memAvailable = std::min(*available, *total);
    // Clamped after the loop because the two swap lines may come in either order. With no swap
    // lines both stay 0.
    info.swapFree = std::min(info.swapFree, info.swapTotal);
    return info;
}

std::optional<std::uint64_t> parseVmSize(std::string_view text) {
    std::optional<std::uint64_t> size;
    forEachField(text, [&](std::string_view key, std::uint64_t amount) {
        if (key == "VmSize") {
            size = amount;
        }
    });
    return size;
}

std::uint32_t memoryLoadPercent(std::uint64_t total, std::uint64_t available) {
    // With no memory at all the load is reported as full, which also avoids dividing by zero.
    if (total == 0) {
        return 100;
    }
    // Keeps the unsigned subtraction below from wrapping when available exceeds total.
    available = std::min(available, total);
    const double share = 100.0 * double(total - available) / double(total);
    // For a total of 1000 with 255 available the share is 74.5, and floor(75.0) gives 75.
    return std::clamp<std::uint32_t>(std::uint32_t(std::floor(share + 0.5)), 0, 100);
}

MemoryStatus memoryStatusFrom(const MemInfo& info, std::optional<std::uint64_t> addressSpaceLimit,
                              std::uint64_t vmSize) {
    MemoryStatus s;
    s.memoryLoad = memoryLoadPercent(info.memTotal, info.memAvailable);
    s.totalPhys = info.memTotal;
    // Clamped again, though parseMeminfo() does so, because a caller may fill a MemInfo by hand.
    s.availPhys = std::min(info.memAvailable, info.memTotal);
    s.totalPageFile = info.swapTotal;
    s.availPageFile = std::min(info.swapFree, info.swapTotal);
    s.totalVirtual = addressSpaceLimit.value_or(kUnlimitedAddressSpace);
    // A process at or over its limit has 0 left. With a 4 GiB limit and 1 GiB in use, 3 GiB
    // remain.
    s.availVirtual = vmSize >= s.totalVirtual ? 0 : s.totalVirtual - vmSize;
    return s;
}

MemoryStatus ProcMemoryStatusSource::read() const {
    const auto info = parseMeminfo(readProcFile("/proc/meminfo"));
    if (!info) {
        throw MemoryStatusError(
            "Cratewise cannot read the memory status from /proc/meminfo: it gives no total "
            "or available memory.");
    }
    // Without its own size the process is taken to use none of its address space.
    const std::uint64_t vmSize = parseVmSize(readProcFile("/proc/self/status")).value_or(0);
    std::optional<std::uint64_t> limit;
    rlimit rl{};
    // Uses the soft limit, the one the kernel enforces. If getrlimit() fails, limit stays empty
    // and the process counts as unlimited.
    if (getrlimit(RLIMIT_AS, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) {
        limit = std::uint64_t(rl.rlim_cur);
    }
    return memoryStatusFrom(*info, limit, vmSize);
}

const MemoryStatusSource& systemMemoryStatusSource() {
    // Built on the first call, thread-safely, and kept until the program ends, so the reference
    // stays valid. The object holds no figures, so each read() fetches fresh ones.
    static const ProcMemoryStatusSource source;
    return source;
}

} // namespace cw
