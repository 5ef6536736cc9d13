// catalogue_create_probe PATH: makes a catalogue at PATH; prints the error and exits 1 on failure.
#include "store/catalogue_file.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        return 2;
    }
    try {
        cw::createCatalogueFile(QString::fromLocal8Bit(argv[1]));
    } catch (const cw::DbError& e) {
        std::printf("%d %s\n", e.number(), e.what());
        return 1;
    }
    return 0;
}
