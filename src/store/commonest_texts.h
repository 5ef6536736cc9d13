#pragma once

#include "store/collection_statistics.h"
#include "store/fingerprint_counts.h"
#include "store/statistics_tally.h"

#include <atomic>

namespace cw {

class Database;

struct CommonestTexts {
    TextGroups artists;
    TextGroups labels;
};

// The n commonest artists and labels, largest first and ties by their first album. They are
// chosen by their counts and the pieces of keys they were first met in; then only those
// pieces are read on db (in the state that was counted), which finds each one's first album
// and its spelling there. Throws CountCancelled when cancel is set.
CommonestTexts commonestTexts(const FingerprintCounts& artists, const KeyedCount& noArtist,
                              const FingerprintCounts& labels, const KeyedCount& noLabel,
                              unsigned n, const KeyPieces& pieces, const Database& db,
                              const std::atomic<bool>* cancel);

} // namespace cw
