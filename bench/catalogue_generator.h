#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string>

namespace cw::bench {

// What the generated albums look like.
//   Classic: short made-up artists (about 8% outside ASCII), notes on 30% of albums, every
//     artist about equally common.
//   LongTail: artists drawn with a Zipf-like popularity from a pool of a tenth as many names
//     (a few very common, most seen once or twice), written in Latin with and without accents,
//     Cyrillic, Greek, CJK, Arabic, Hebrew, Devanagari and with emoji; notes empty for most,
//     some several lines, a few near the 255-character limit.
enum class CatalogueKind { Classic, LongTail };

// Goes up whenever the same seed would give other albums, so cached catalogues are remade.
inline constexpr int kGeneratorVersion = 2;

// "classic", "longtail".
const char* kindName(CatalogueKind kind);
std::optional<CatalogueKind> kindFromName(const std::string& name);

// Fills a new catalogue at path with count albums, the same ones for the same seed and kind.
// The file must not exist yet. Written in one transaction without a journal: a generator that
// fails leaves a file to throw away, never one to use.
void generateCatalogue(const QString& path, std::int64_t count, std::uint32_t seed = 1996,
                       CatalogueKind kind = CatalogueKind::Classic);

} // namespace cw::bench
