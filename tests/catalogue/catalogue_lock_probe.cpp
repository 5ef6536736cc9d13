// catalogue_lock_probe PATH: holds the catalogue's lock until killed.
#include "store/catalogue_lock.h"

#include <QCoreApplication>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        return 2;
    }
    cw::CatalogueLock lock(QString::fromLocal8Bit(argv[1]));
    std::printf("locked\n");
    std::fflush(stdout);
    for (;;) {
        ::pause();
    }
}
