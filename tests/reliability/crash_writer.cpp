// crash_writer PATH SEED: stores records through the record set the window uses, forever,
// reporting each write before it starts ("intend") and after Update has returned ("stored"):
//   intend KEY ARTIST NOTES   (KEY is "new" for an insert)
//   stored KEY ARTIST NOTES
// The test kills it at random moments.
#include "store/catalogue_file.h"
#include "store/record_set.h"

#include <QCoreApplication>
#include <cstdio>
#include <random>

using namespace cw;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        return 2;
    }
    Database db = openCatalogue(QString::fromLocal8Bit(argv[1]));
    RecordSet rs(db);
    std::mt19937 rng(std::uint32_t(std::strtoul(argv[2], nullptr, 10)));
    for (long i = 0;; ++i) {
        const QString artist = QStringLiteral("Artist %1-%2").arg(argv[2]).arg(i);
        const QString notes(std::uniform_int_distribution<int>(0, 255)(rng),
                            QChar(u'a' + char16_t(i % 26)));
        const bool edit =
            rs.RecordCount() > 0 && std::uniform_int_distribution<int>(0, 2)(rng) == 0;
        QByteArray key = "new";
        if (edit) {
            rs.MoveFirst();
            const auto steps =
                std::uniform_int_distribution<std::int64_t>(0, rs.RecordCount() - 1)(rng);
            for (std::int64_t s = 0; s < steps; ++s) {
                rs.MoveNext();
            }
            key = QByteArray::number(qlonglong(rs.currentKey()));
        } else {
            rs.AddNew();
        }
        std::printf("intend %s\t%s\t%s\n", key.constData(), artist.toUtf8().constData(),
                    notes.toUtf8().constData());
        std::fflush(stdout);
        rs.setValue(Field::Artist, artist);
        rs.setValue(Field::Notes, notes.isEmpty() ? QVariant() : QVariant(notes));
        rs.Update();
        std::printf("stored %lld\t%s\t%s\n", qlonglong(rs.currentKey()),
                    artist.toUtf8().constData(), notes.toUtf8().constData());
        std::fflush(stdout);
    }
}
