#include "store/commonest_texts.h"

#include "store/sqlite_database.h"

#include <QByteArray>
#include <algorithm>
#include <array>
#include <map>
#include <queue>
#include <set>

namespace cw {
namespace {

constexpr char kTextsSql[] =
    "SELECT Alblum_ID, Artist, Label FROM Alblums WHERE Alblum_ID BETWEEN ?1 AND ?2";
constexpr std::size_t kTextFields = 2; // Artist, Label: columns 1 and 2

struct Met {
    std::int64_t key = 0;
    QByteArray text;
};

// Which texts are among the n commonest: every one counted more often than the n-th largest
// count (sure); of those counted exactly that often (ties), the ones first met in a piece
// before boundary, and of those first met in the boundary piece the first few by key.
struct Choice {
    std::vector<FingerprintCounts::Entry> sure;
    std::vector<FingerprintCounts::Entry> ties; // first met before the boundary piece
    std::vector<FingerprintCounts::Entry> atBoundary;
    std::size_t fromBoundary = 0;     // how many of atBoundary are among them
    std::map<std::uint64_t, Met> met; // by identity, filled by the pass over the pieces
};

Choice choose(const FingerprintCounts& counts, unsigned n) {
    Choice c;
    if (n == 0) {
        return c;
    }
    if (counts.distinct() <= std::int64_t(n)) {
        counts.forEachWhere([](std::uint64_t, std::uint16_t) { return true; },
                            [&](const FingerprintCounts::Entry& e) { c.sure.push_back(e); });
        return c;
    }
    std::priority_queue<std::uint64_t, std::vector<std::uint64_t>, std::greater<>> largest;
    counts.forEachWhere(
        [&](std::uint64_t albums, std::uint16_t) {
            if (largest.size() < n) {
                largest.push(albums);
            } else if (albums > largest.top()) {
                largest.pop();
                largest.push(albums);
            }
            return false;
        },
        [](const FingerprintCounts::Entry&) {});
    const std::uint64_t nth = largest.top();
    // The sure ones, and the ties counted by the piece they were first met in: the boundary
    // is the piece in which the ones wanted run out.
    std::vector<std::uint32_t> perPiece(KeyPieces::kMaxPieces, 0);
    counts.forEachWhere(
        [&](std::uint64_t albums, std::uint16_t piece) {
            perPiece[piece] += albums == nth ? 1 : 0;
            return albums > nth;
        },
        [&](const FingerprintCounts::Entry& e) { c.sure.push_back(e); });
    const std::size_t wanted = n - c.sure.size();
    std::size_t before = 0;
    std::uint32_t boundary = 0;
    while (before + perPiece[boundary] < wanted) {
        before += perPiece[boundary++];
    }
    c.fromBoundary = wanted - before;
    counts.forEachWhere([&](std::uint64_t albums,
                            std::uint16_t piece) { return albums == nth && piece <= boundary; },
                        [&](const FingerprintCounts::Entry& e) {
                            (e.firstPiece < boundary ? c.ties : c.atBoundary).push_back(e);
                        });
    return c;
}

// Reads the pieces the chosen texts were first met in, in key order: a text's first row there
// is its first album.
void meetInPieces(std::array<Choice, kTextFields>& choices, const KeyPieces& pieces,
                  const Database& db, const std::atomic<bool>* cancel) {
    std::set<std::uint16_t> toRead;
    std::array<std::set<std::uint64_t>, kTextFields> wanted;
    for (std::size_t f = 0; f < kTextFields; ++f) {
        for (const auto* group : {&choices[f].sure, &choices[f].ties, &choices[f].atBoundary}) {
            for (const FingerprintCounts::Entry& e : *group) {
                toRead.insert(e.firstPiece);
                wanted[f].insert(e.identity);
            }
        }
    }
    Statement s = db.prepare(kTextsSql);
    for (const std::uint16_t piece : toRead) {
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            throw CountCancelled{};
        }
        ResetOnExit reset(s);
        s.bind(1, pieces.lowOf(piece)).bind(2, pieces.highOf(piece));
        while (s.step()) {
            const std::int64_t key = s.columnInt64(0);
            for (std::size_t f = 0; f < kTextFields; ++f) {
                const QByteArrayView text = s.columnUtf8(int(f) + 1);
                if (text.isEmpty()) {
                    continue;
                }
                const std::uint64_t identity =
                    FingerprintCounts::identityOf(foldedFingerprint(text));
                if (wanted[f].count(identity) != 0) {
                    choices[f].met.try_emplace(identity, Met{key, text.toByteArray()});
                }
            }
        }
    }
}

TextGroups groupsOf(Choice& c, const FingerprintCounts& counts, const KeyedCount& none) {
    TextGroups out;
    out.distinct = counts.distinct();
    out.none = none.albums;
    out.noneFirstKey = none.firstKey;
    auto group = [&](const FingerprintCounts::Entry& e) {
        const auto found = c.met.find(e.identity);
        // Met nowhere only if the rows are not the ones counted: kept, unnamed.
        return found == c.met.end() ? GroupCount{QString(), std::int64_t(e.albums), 0}
                                    : GroupCount{QString::fromUtf8(found->second.text),
                                                 std::int64_t(e.albums), found->second.key};
    };
    for (const auto* entries : {&c.sure, &c.ties}) {
        for (const FingerprintCounts::Entry& e : *entries) {
            out.groups.push_back(group(e));
        }
    }
    std::vector<GroupCount> boundary;
    for (const FingerprintCounts::Entry& e : c.atBoundary) {
        boundary.push_back(group(e));
    }
    std::sort(boundary.begin(), boundary.end(),
              [](const GroupCount& a, const GroupCount& b) { return a.firstKey < b.firstKey; });
    boundary.resize(std::min(boundary.size(), c.fromBoundary));
    out.groups.insert(out.groups.end(), boundary.begin(), boundary.end());
    std::sort(out.groups.begin(), out.groups.end(), largerGroupFirst);
    return out;
}

} // namespace

CommonestTexts commonestTexts(const FingerprintCounts& artists, const KeyedCount& noArtist,
                              const FingerprintCounts& labels, const KeyedCount& noLabel,
                              unsigned n, const KeyPieces& pieces, const Database& db,
                              const std::atomic<bool>* cancel) {
    std::array<Choice, kTextFields> choices = {choose(artists, n), choose(labels, n)};
    meetInPieces(choices, pieces, db, cancel);
    return {groupsOf(choices[0], artists, noArtist), groupsOf(choices[1], labels, noLabel)};
}

} // namespace cw
