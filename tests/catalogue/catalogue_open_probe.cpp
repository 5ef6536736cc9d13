// catalogue_open_probe PATH: opens the catalogue at PATH as the window does and prints
// "read-only" or "writable", then the stored artists in order; or "refused", the error number
// and its description (exit 1). Run as another user by the tests, since root ignores
// permissions.
#include "store/catalogue_file.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        return 2;
    }
    try {
        cw::Database db = cw::openCatalogue(QString::fromLocal8Bit(argv[1]));
        cw::Statement rows =
            db.prepare("SELECT group_concat(Artist, '|') FROM (SELECT Artist FROM Alblums "
                       "ORDER BY Alblum_ID)");
        const QString artists = rows.step() ? rows.columnText(0) : QString();
        std::printf("%s %s\n", db.isReadOnly() ? "read-only" : "writable",
                    artists.toUtf8().constData());
    } catch (const cw::DbError& e) {
        std::printf("refused %d %s\n", e.number(), e.what());
        return 1;
    }
    return 0;
}
