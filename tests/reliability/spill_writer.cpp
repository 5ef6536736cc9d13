// spill_writer PATH: begins a large transaction with a tiny page cache, so SQLite writes its
// uncommitted pages into the file (the journal holding the old ones), then waits to be killed.
#include "store/catalogue_file.h"

#include <QCoreApplication>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        return 2;
    }
    cw::Database db = cw::openCatalogue(QString::fromLocal8Bit(argv[1]));
    db.exec("PRAGMA cache_size = 2");
    db.exec("BEGIN IMMEDIATE");
    db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
            "INSERT INTO Alblums (Artist, Notes) SELECT 'Spilled ' || i, printf('%.250c', 'x') "
            "FROM n");
    std::printf("spilled\n");
    std::fflush(stdout);
    for (;;) {
        ::pause();
    }
}
