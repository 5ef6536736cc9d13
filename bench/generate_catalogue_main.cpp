// generate_catalogue [--kind=classic|longtail] [--gaps] PATH COUNT [SEED]: writes a catalogue of
// COUNT generated albums (with --gaps, 10,000 ranges of keys missing) and says how long it took.
#include "catalogue_generator.h"

#include "store/db_error.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

// Reads the options by position, generates the catalogue and prints the time taken to stderr. The
// index first moves past each option found, so --kind must come before --gaps, and PATH, COUNT and
// SEED are counted from it. Wrong arguments return 2 before anything is written, a DbError returns
// 1, and success returns 0.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    cw::bench::CatalogueKind kind = cw::bench::CatalogueKind::Classic;
    int first = 1;
    if (argc > 1 && std::strncmp(argv[1], "--kind=", 7) == 0) {
        const auto named = cw::bench::kindFromName(argv[1] + 7);
        if (!named) {
            std::fprintf(stderr, "unknown kind %s (classic, longtail)\n", argv[1] + 7);
            return 2;
        }
        kind = *named;
        ++first;
    }
    cw::bench::KeyGaps gaps = cw::bench::KeyGaps::None;
    if (argc > first && std::strcmp(argv[first], "--gaps") == 0) {
        gaps = cw::bench::KeyGaps::Deleted;
        ++first;
    }
    if (argc - first < 2) {
        std::fprintf(stderr, "usage: generate_catalogue [--kind=classic|longtail] [--gaps] PATH "
                             "COUNT [SEED]\n");
        return 2;
    }
    try {
        // With both options given, first is 3: PATH is argv[3], COUNT argv[4] and SEED argv[5],
        // read only when argc is above 5. Otherwise the seed is 1996.
        const auto seed =
            argc > first + 2 ? std::uint32_t(std::strtoul(argv[first + 2], nullptr, 10)) : 1996u;
        const auto start = std::chrono::steady_clock::now();
        const long long count = std::atoll(argv[first + 1]);
        cw::bench::generateCatalogue(QString::fromLocal8Bit(argv[first]), count, seed, kind, gaps);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        std::fprintf(stderr, "%lld %s%s albums in %.1f s\n", count, cw::bench::kindName(kind),
                     cw::bench::gapsSuffix(gaps), took.count());
    } catch (const cw::DbError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
