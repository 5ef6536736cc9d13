/*
 * Narrows a memory status to 32-bit out-values and compares the free share with an optional
 * minimum. The overload without a source passes the system's one to the full version, and
 * lowMemoryPrompt() words the load that either hands back.
 */
#include "app/memory_check.h"

#include "app/memory_status_source.h"
#include "services/window_services.h"

namespace cw {

bool CheckSystemMemory(const MemoryStatusSource& source, std::int32_t& memoryLoad,
                       std::int32_t& totalPhys, std::int32_t& availPhys,
                       std::int32_t& totalPageFile, std::int32_t& availPageFile,
                       std::int32_t& totalVirtual, std::int32_t& availVirtual,
                       std::optional<double> minimumFreeShare) {
    // Cleared before read(), which may throw, so the caller is not left with stale figures.
    memoryLoad = totalPhys = availPhys = totalPageFile = availPageFile = totalVirtual =
        availVirtual = 0;
    const MemoryStatus status = source.read();
    memoryLoad = wrapToInt32(status.memoryLoad);
    // Byte counts wrap here: 3 GiB, 3221225472, comes out as -1073741824.
    totalPhys = wrapToInt32(status.totalPhys);
    availPhys = wrapToInt32(status.availPhys);
    totalPageFile = wrapToInt32(status.totalPageFile);
    availPageFile = wrapToInt32(status.availPageFile);
    totalVirtual = wrapToInt32(status.totalVirtual);
    availVirtual = wrapToInt32(status.availVirtual);
    if (!minimumFreeShare) {
        return true;
    }
    const double freeShare = 100.0 - double(memoryLoad);
    // A share equal to the minimum fails: a load of 75 leaves 25, and 25 >= 25 makes the result
    // false.
    return !(*minimumFreeShare >= freeShare);
}

bool CheckSystemMemory(std::int32_t& memoryLoad, std::int32_t& totalPhys, std::int32_t& availPhys,
                       std::int32_t& totalPageFile, std::int32_t& availPageFile,
                       std::int32_t& totalVirtual, std::int32_t& availVirtual,
                       std::optional<double> minimumFreeShare) {
    return CheckSystemMemory(systemMemoryStatusSource(), memoryLoad, totalPhys, availPhys,
                             totalPageFile, availPageFile, totalVirtual, availVirtual,
                             minimumFreeShare);
}

QString lowMemoryPrompt(std::int32_t memoryLoad) {
    // Widened to long long because 100 minus a very negative load would overflow 32 bits. The
    // literal ends without a space, so the one before the number has to come from
    // signedNumberText().
    return QStringLiteral("Available System Wide Memory Resources are") +
           signedNumberText(100 - static_cast<long long>(memoryLoad)) + QStringLiteral("%");
}

} // namespace cw
