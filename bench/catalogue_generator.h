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
// 3: the album halfway through is by kMiddleArtist.
inline constexpr int kGeneratorVersion = 3;

// The artist of the album halfway through every generated catalogue (position count / 2 in
// key order) and of no other: a Find hit always lands in the middle.
inline constexpr char kMiddleArtist[] = "Halfway Through The Catalogue";

// The keys of a catalogue: one after another as a new catalogue numbers them, or with
// kGapCount ranges of keys missing, as a catalogue has once albums here and there were
// deleted (a range 1 to 16 keys long before every count / kGapCount-th album).
enum class KeyGaps { None, Deleted };
inline constexpr int kGapCount = 10'000;

// "classic", "longtail".
const char* kindName(CatalogueKind kind);
std::optional<CatalogueKind> kindFromName(const std::string& name);
// "", "-gaps": what a catalogue's name says of its keys.
const char* gapsSuffix(KeyGaps gaps);

// Fills a new catalogue at path with count albums, the same ones for the same seed and kind.
// The file must not exist yet. Written in one transaction without a journal: a generator that
// fails leaves a file to throw away, never one to use.
void generateCatalogue(const QString& path, std::int64_t count, std::uint32_t seed = 1996,
                       CatalogueKind kind = CatalogueKind::Classic, KeyGaps gaps = KeyGaps::None);

} // namespace cw::bench
