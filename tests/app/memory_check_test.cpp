/*
 * Pins down how the free share of memory is judged and how the figures behind it are read.
 * CheckSystemMemory() takes a status from a source, hands its figures back as signed 32-bit
 * out-values and compares the free share with an optional minimum; fixed and failing sources feed
 * it here. The parsers get text in the form of /proc files, and memoryStatusFrom() joins such
 * figures with an address space limit. Only the last test reads the running machine.
 */
#include "app/memory_check.h"
#include "app/memory_status_source.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>

namespace cw {
namespace {

// No test expects -7, so an out-value left untouched shows up; a cleared one is 0.
struct Outs {
    std::int32_t load = -7, totalPhys = -7, availPhys = -7, totalPageFile = -7, availPageFile = -7,
                 totalVirtual = -7, availVirtual = -7;
};

// The byte figures all differ, so a mix-up between two out-values would fail. They need not make
// sense together (2000 available of 1000), as the expected answers follow memoryLoad alone.
MemoryStatus statusAtLoad(std::uint32_t load) {
    MemoryStatus s;
    s.memoryLoad = load;
    s.totalPhys = 1000;
    s.availPhys = 2000;
    s.totalPageFile = 3000;
    s.availPageFile = 4000;
    s.totalVirtual = 5000;
    s.availVirtual = 6000;
    return s;
}

bool check(const MemoryStatus& status, std::optional<double> minimum, Outs& o) {
    const FixedMemoryStatusSource source(status);
    return CheckSystemMemory(source, o.load, o.totalPhys, o.availPhys, o.totalPageFile,
                             o.availPageFile, o.totalVirtual, o.availVirtual, minimum);
}

struct Case {
    std::uint32_t load;
    std::optional<double> minimum;
    bool expected;
};

// The free share is 100 - load and must exceed the minimum: load 74 leaves 26, above 25, while 75
// leaves exactly 25 and fails. The minimum may lie outside 0 to 100: 250 fails even at load 0, and
// -1 passes even at load 100.
TEST(CheckSystemMemory, AnswersByTheFreeShareStrictlyAboveTheMinimum) {
    const Case cases[] = {
        {0, std::nullopt, true}, {100, std::nullopt, true}, {74, 25, true},
        {75, 25, false},         {76, 25, false},           {99, 0, true},
        {100, 0, false},         {0, 100, false},           {0, 250, false},
        {0, 99.5, true},         {100, -1, true},           {100, -1e9, true},
        {50, 49.999, true},      {50, 50, false},
    };
    for (const Case& c : cases) {
        Outs o;
        // -12345 only marks a case without a minimum in the failure message.
        EXPECT_EQ(check(statusAtLoad(c.load), c.minimum, o), c.expected)
            << "load " << c.load << " minimum " << c.minimum.value_or(-12345);
        // The out-values are set whether or not a minimum is given.
        EXPECT_EQ(o.load, std::int32_t(c.load));
        EXPECT_EQ(o.totalPhys, 1000);
        EXPECT_EQ(o.availPhys, 2000);
        EXPECT_EQ(o.totalPageFile, 3000);
        EXPECT_EQ(o.availPageFile, 4000);
        EXPECT_EQ(o.totalVirtual, 5000);
        EXPECT_EQ(o.availVirtual, 6000);
    }
}

// The 16-bit value widens to double without loss. A pass at 26 free and a failure at 25 can only
// mean a whole-number minimum of 25.
TEST(CheckSystemMemory, TakesTheStartUpsSixteenBitMinimum) {
    const std::int16_t minimum = kMinimumFreeShare;
    Outs o;
    EXPECT_TRUE(check(statusAtLoad(74), minimum, o));
    EXPECT_FALSE(check(statusAtLoad(75), minimum, o));
}

// The out-values keep the low 32 bits, read as signed: 3 GiB is 3221225472, and less 2^32 that is
// -1073741824, or -(2^30).
TEST(CheckSystemMemory, ByteCountsOf2To31OrMoreComeBackNegative) {
    constexpr std::uint64_t two31 = std::uint64_t{1} << 31;
    MemoryStatus s = statusAtLoad(10);
    s.totalPhys = two31;
    s.availPhys = two31 + two31 / 2;         // 3 GiB
    s.totalPageFile = (two31 << 1) - 1;      // 4 GiB - 1
    s.availPageFile = two31 - 1;             // still positive
    s.totalVirtual = kUnlimitedAddressSpace; // wraps to 0
    s.availVirtual = (two31 << 1) + 5;       // 4 GiB + 5: modulo 2^32
    Outs o;
    EXPECT_TRUE(check(s, std::nullopt, o));
    EXPECT_EQ(o.totalPhys, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(o.availPhys, -(std::int32_t{1} << 30));
    EXPECT_EQ(o.totalPageFile, -1);
    EXPECT_EQ(o.availPageFile, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(o.totalVirtual, 0);
    EXPECT_EQ(o.availVirtual, 5);
}

class FailingSource : public MemoryStatusSource {
public:
    MemoryStatus read() const override { throw MemoryStatusError("cannot read /proc/meminfo"); }
};

// Outs starts at -7, so 0 proves that the out-values were written although the call threw. The
// caller gets the error, not a true or false it could take for an answer.
TEST(CheckSystemMemory, AnUnreadableStatusThrowsWithTheOutValuesCleared) {
    Outs o;
    const FailingSource source;
    EXPECT_THROW(CheckSystemMemory(source, o.load, o.totalPhys, o.availPhys, o.totalPageFile,
                                   o.availPageFile, o.totalVirtual, o.availVirtual, 25),
                 MemoryStatusError);
    EXPECT_EQ(o.load, 0);
    EXPECT_EQ(o.availVirtual, 0);
}

// The argument is the load, and the text shows 100 minus it: 80 gives 20%.
TEST(LowMemoryPrompt, JoinsTheFreeShareInTheSignedForm) {
    EXPECT_EQ(lowMemoryPrompt(80),
              QStringLiteral("Available System Wide Memory Resources are 20%"));
    EXPECT_EQ(lowMemoryPrompt(75),
              QStringLiteral("Available System Wide Memory Resources are 25%"));
    EXPECT_EQ(lowMemoryPrompt(100),
              QStringLiteral("Available System Wide Memory Resources are 0%"));
}

// A /proc/meminfo as a 6.1 kernel writes it, shortened.
constexpr const char* kMeminfo = "MemTotal:       16000000 kB\n"
                                 "MemFree:         1000000 kB\n"
                                 "MemAvailable:    4000000 kB\n"
                                 "Buffers:          200000 kB\n"
                                 "Cached:          2500000 kB\n"
                                 "SwapCached:            0 kB\n"
                                 "SwapTotal:       2097148 kB\n"
                                 "SwapFree:        1048576 kB\n"
                                 "HugePages_Total:       0\n"
                                 "Hugepagesize:       2048 kB\n";

TEST(ParseMeminfo, ReadsTotalAvailableAndSwapInBytes) {
    const auto info = parseMeminfo(kMeminfo);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->memTotal, 16000000ull * 1024);
    // Reclaimable cache counts as free: MemAvailable, not MemFree.
    EXPECT_EQ(info->memAvailable, 4000000ull * 1024);
    EXPECT_EQ(info->swapTotal, 2097148ull * 1024);
    EXPECT_EQ(info->swapFree, 1048576ull * 1024);
    // 4000000 of 16000000 available leaves 75% in use; counting MemFree instead would give 93.75%,
    // so 94.
    EXPECT_EQ(memoryLoadPercent(info->memTotal, info->memAvailable), 75u);
}

// 100 + 50 + 100 = 250 kB replaces the missing line. Absent swap lines are no error and count as
// 0.
TEST(ParseMeminfo, FallsBackToFreeBuffersAndCachedWithoutMemAvailable) {
    const auto info = parseMeminfo("MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 50 kB\n"
                                   "Cached: 100 kB\n");
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->memAvailable, 250ull * 1024);
    EXPECT_EQ(info->swapTotal, 0u);
}

// In turn: empty text, no total, a total of 0 (nothing to divide by), no available figure or parts
// to build one, a total that is not a number, and a unit other than kB.
TEST(ParseMeminfo, RefusesTextWithoutATotalOrAnAvailableFigure) {
    EXPECT_FALSE(parseMeminfo("").has_value());
    EXPECT_FALSE(parseMeminfo("MemFree: 100 kB\nMemAvailable: 200 kB\n").has_value());
    EXPECT_FALSE(parseMeminfo("MemTotal: 0 kB\nMemAvailable: 0 kB\n").has_value());
    EXPECT_FALSE(parseMeminfo("MemTotal: 1000 kB\nSwapTotal: 10 kB\n").has_value());
    EXPECT_FALSE(parseMeminfo("MemTotal: lots\nMemAvailable: 200 kB\n").has_value());
    EXPECT_FALSE(parseMeminfo("MemTotal: 1000 MB\nMemAvailable: 200 kB\n").has_value());
}

TEST(MemoryLoadPercent, RoundsToTheNearestPercent) {
    EXPECT_EQ(memoryLoadPercent(1000, 1000), 0u);
    EXPECT_EQ(memoryLoadPercent(1000, 0), 100u);
    EXPECT_EQ(memoryLoadPercent(1000, 256), 74u); // 74.4
    EXPECT_EQ(memoryLoadPercent(1000, 255), 75u); // 74.5, halves up
    EXPECT_EQ(memoryLoadPercent(1000, 2000), 0u); // more available than total
    // Multiplying 2^64 - 1 by 100 would overflow 64 bits, yet the answer must still be 100.
    EXPECT_EQ(memoryLoadPercent(std::numeric_limits<std::uint64_t>::max(), 0), 100u);
}

// VmPeak comes first and is larger, so taking the wrong line would give 300000 kB.
TEST(ParseVmSize, ReadsTheProcesssAddressSpaceSize) {
    EXPECT_EQ(parseVmSize("Name:\tcratewise\nVmPeak:\t  300000 kB\nVmSize:\t  250000 kB\n"),
              250000ull * 1024);
    EXPECT_FALSE(parseVmSize("Name:\tcratewise\n").has_value());
}

TEST(MemoryStatusFrom, TakesVirtualMemoryFromTheAddressSpaceLimit) {
    const MemInfo info{16000, 4000, 2000, 500};
    const MemoryStatus limited = memoryStatusFrom(info, 1000000, 300000);
    EXPECT_EQ(limited.memoryLoad, 75u);
    EXPECT_EQ(limited.totalPhys, 16000u);
    EXPECT_EQ(limited.availPhys, 4000u);
    EXPECT_EQ(limited.totalPageFile, 2000u);
    EXPECT_EQ(limited.availPageFile, 500u);
    EXPECT_EQ(limited.totalVirtual, 1000000u);
    // The limit less what the process uses: 1000000 - 300000 = 700000.
    EXPECT_EQ(limited.availVirtual, 700000u);

    const MemoryStatus unlimited = memoryStatusFrom(info, std::nullopt, 300000);
    EXPECT_EQ(unlimited.totalVirtual, kUnlimitedAddressSpace);
    EXPECT_EQ(unlimited.availVirtual, kUnlimitedAddressSpace - 300000);

    // A process already past its limit has none left, not a huge wrapped figure.
    EXPECT_EQ(memoryStatusFrom(info, 1000, 5000).availVirtual, 0u);
}

// The figures differ between machines, so the checks are bounds and relations. Without swap both
// page file figures may be 0, which the comparison allows.
TEST(ProcMemoryStatusSource, ReadsThisMachinesStatus) {
    const MemoryStatus s = ProcMemoryStatusSource().read();
    EXPECT_LE(s.memoryLoad, 100u);
    EXPECT_GT(s.totalPhys, 0u);
    EXPECT_LE(s.availPhys, s.totalPhys);
    EXPECT_LE(s.availPageFile, s.totalPageFile);
    EXPECT_GT(s.totalVirtual, 0u);
    EXPECT_LT(s.availVirtual, s.totalVirtual); // this process uses some of it
}

} // namespace
} // namespace cw
