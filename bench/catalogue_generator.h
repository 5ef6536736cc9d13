#pragma once

#include <QString>
#include <cstdint>

namespace cw::bench {

// Fills a new catalogue at path with count albums, the same ones for the same seed: realistic
// lengths, some non-ASCII artists, some empty fields. The file must not exist yet.
void generateCatalogue(const QString& path, std::int64_t count, std::uint32_t seed = 1996);

} // namespace cw::bench
