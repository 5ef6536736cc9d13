// generate_catalogue PATH COUNT [SEED]: writes a catalogue of COUNT generated albums.
#include "catalogue_generator.h"

#include "store/db_error.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: generate_catalogue PATH COUNT [SEED]\n");
        return 2;
    }
    try {
        const auto seed = argc > 3 ? std::uint32_t(std::strtoul(argv[3], nullptr, 10)) : 1996u;
        cw::bench::generateCatalogue(QString::fromLocal8Bit(argv[1]), std::atoll(argv[2]), seed);
    } catch (const cw::DbError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
