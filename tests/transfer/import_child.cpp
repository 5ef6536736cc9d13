// import_child CATALOGUE CSV: imports the file with a tiny page cache, so the open transaction's
// pages reach the catalogue's files, and stops half way through storing to wait to be killed.
#include "store/catalogue_file.h"
#include "transfer/csv_import.h"

#include <QCoreApplication>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        return 2;
    }
    cw::Database db = cw::openCatalogue(QString::fromLocal8Bit(argv[1]));
    db.exec("PRAGMA cache_size = 2");
    cw::TransferProgress progress;
    progress.report = [](cw::TransferStage stage, std::int64_t done, std::int64_t total) {
        if (stage == cw::TransferStage::CheckingRows && done > total / 2) {
            std::printf("storing\n");
            std::fflush(stdout);
            for (;;) {
                ::pause();
            }
        }
    };
    cw::ImportOptions options;
    options.store = true;
    cw::importCsvFile(db, QString::fromLocal8Bit(argv[2]), options, progress);
    return 1; // never reached while the import stops half way
}
