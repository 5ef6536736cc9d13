#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace cw {

class MemoryStatusSource;

// The smallest free share of physical memory, in percent, that the start-up accepts.
inline constexpr std::int16_t kMinimumFreeShare = 25;

// Reads the memory status into the seven out-values (every call, whether or not a minimum
// is given) and tells whether the free share, 100 minus the memory load, is strictly greater
// than the minimum; true when no minimum is given. The out-values are 32-bit: a byte count
// of 2^31 or more wraps as a 32-bit two's-complement number, so it can come back negative.
// Throws MemoryStatusError (the out-values then all 0) when the status cannot be read.
bool CheckSystemMemory(const MemoryStatusSource& source, std::int32_t& memoryLoad,
                       std::int32_t& totalPhys, std::int32_t& availPhys,
                       std::int32_t& totalPageFile, std::int32_t& availPageFile,
                       std::int32_t& totalVirtual, std::int32_t& availVirtual,
                       std::optional<double> minimumFreeShare = std::nullopt);

// The same on the system's own memory status.
bool CheckSystemMemory(std::int32_t& memoryLoad, std::int32_t& totalPhys, std::int32_t& availPhys,
                       std::int32_t& totalPageFile, std::int32_t& availPageFile,
                       std::int32_t& totalVirtual, std::int32_t& availVirtual,
                       std::optional<double> minimumFreeShare = std::nullopt);

// A byte count as the 32-bit signed value the check hands out: modulo 2^32, no saturation.
constexpr std::int32_t wrapToInt32(std::uint64_t n) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(n));
}

// "Available System Wide Memory Resources are 25%" for a memory load of 75.
QString lowMemoryPrompt(std::int32_t memoryLoad);
inline const QString kLowMemoryTitle = QStringLiteral("Low Memory");

} // namespace cw
