#pragma once

#include "soak_model.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace cw::soak {

// A small seeded generator of our own, so a seed replays the same run with any standard
// library.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next();
    // 0 .. n-1; n > 0.
    int below(int n) { return int(next() % std::uint64_t(n)); }
    int between(int low, int high) { return low + below(high - low + 1); }
    bool percent(int p) { return below(100) < p; }
    template <class List> const auto& pick(const List& list) {
        return list[size_t(below(int(std::size(list))))];
    }

private:
    std::uint64_t state_;
};

// What a user types into a field: fitting and over-long text, another script, quotes and
// SQL, whole numbers and not, dates real and impossible, and the empty text that clears.
QString typedText(Field field, Rng& rng);

// A term for the Find dialog: often a stored value in another letter case, else near misses
// (a part, blanks around it, an accent changed), the empty term and terms too long to match.
QString findTerm(const WindowModel& model, Field field, Rng& rng);

// Rows for the catalogue at the start, as another tool may have written them: values that
// fit every field, some missing, some empty texts, Notes with line breaks and no-break
// spaces, and (when there are rows) one Notes of 1 MB and one artist of 5000 characters,
// beyond the field sizes, which only a tool that switches the checks off can store.
std::vector<Row> seedRows(Rng& rng, int count);

} // namespace cw::soak
