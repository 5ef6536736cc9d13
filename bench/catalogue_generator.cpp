#include "catalogue_generator.h"

#include "store/catalogue_file.h"
#include "store/sqlite_database.h"
#include "store/type_lists.h"

#include <QStringList>
#include <array>
#include <random>

namespace cw::bench {
namespace {

const QStringList kFirst{
    QStringLiteral("The"),      QStringLiteral("Black"),    QStringLiteral("Silver"),
    QStringLiteral("Midnight"), QStringLiteral("Electric"), QStringLiteral("Velvet"),
    QStringLiteral("Golden"),   QStringLiteral("Crimson"),  QStringLiteral("Northern"),
    QStringLiteral("Lonely"),   QStringLiteral("Broken"),   QStringLiteral("Wild"),
};
const QStringList kSecond{
    QStringLiteral("Horses"),    QStringLiteral("Rivers"),   QStringLiteral("Engines"),
    QStringLiteral("Lights"),    QStringLiteral("Hearts"),   QStringLiteral("Wolves"),
    QStringLiteral("Sparrows"),  QStringLiteral("Machines"), QStringLiteral("Saints"),
    QStringLiteral("Strangers"), QStringLiteral("Echoes"),   QStringLiteral("Tides"),
};
// Artists outside ASCII, so folding and lengths are exercised as real collections do.
const QStringList kNonAscii{
    QStringLiteral("Björk"),        QStringLiteral("Sigur Rós"),
    QStringLiteral("Motörhead"),    QStringLiteral("Mötley Crüe"),
    QStringLiteral("坂本龍一"),     QStringLiteral("Лесоповал"),
    QStringLiteral("Émilie Simon"), QStringLiteral("Ñu"),
    QStringLiteral("Fairuz فيروز"), QStringLiteral("Þursaflokkurinn"),
    QStringLiteral("Dvořák"),       QStringLiteral("Œuvre Öffentlich"),
};
const QStringList kLabels{
    QStringLiteral("Blue Note"),
    QStringLiteral("Columbia"),
    QStringLiteral("Island"),
    QStringLiteral("Motown"),
    QStringLiteral("Deutsche Grammophon"),
    QStringLiteral("Rough Trade"),
    QStringLiteral("4AD"),
    QStringLiteral("Sub Pop"),
    QStringLiteral("Warp"),
    QStringLiteral("ECM"),
    QStringLiteral("Chess"),
    QStringLiteral("Stax"),
};
const QStringList kWords{
    QStringLiteral("love"),   QStringLiteral("night"), QStringLiteral("blue"),
    QStringLiteral("road"),   QStringLiteral("fire"),  QStringLiteral("dream"),
    QStringLiteral("summer"), QStringLiteral("rain"),  QStringLiteral("city"),
    QStringLiteral("home"),   QStringLiteral("stars"), QStringLiteral("gold"),
};

} // namespace

void generateCatalogue(const QString& path, std::int64_t count, std::uint32_t seed) {
    createCatalogueFile(path);
    Database db = openCatalogue(path);
    db.exec("PRAGMA synchronous = OFF");
    std::mt19937 rng(seed);
    auto pick = [&rng](const QStringList& list) {
        return list.at(int(std::uniform_int_distribution<int>(0, int(list.size()) - 1)(rng)));
    };
    auto chance = [&rng](int percent) {
        return std::uniform_int_distribution<int>(0, 99)(rng) < percent;
    };
    Statement insert = db.prepare(
        "INSERT INTO Alblums (Artist, Title, Label, MediaType, MusicType, Value, YearRecorded, "
        "DatePurchased, Notes) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    Transaction tx(db);
    for (std::int64_t i = 0; i < count; ++i) {
        const QString artist = chance(8) ? pick(kNonAscii)
                                         : pick(kFirst) + QLatin1Char(' ') + pick(kSecond) +
                                               QStringLiteral(" %1").arg(i % 997);
        QString title = pick(kWords);
        title[0] = title[0].toUpper();
        title += QLatin1Char(' ') + pick(kWords) + QLatin1Char(' ') + pick(kWords);
        insert.bind(1, artist.left(40));
        insert.bind(2, title.left(40));
        if (chance(90)) {
            insert.bind(3, pick(kLabels));
        }
        insert.bind(4, pick(mediaTypes()));
        insert.bind(5, pick(musicTypes()));
        if (chance(70)) {
            insert.bind(6, QStringLiteral("$%1.%2")
                               .arg(std::uniform_int_distribution<int>(1, 99)(rng))
                               .arg(std::uniform_int_distribution<int>(0, 99)(rng), 2, 10,
                                    QLatin1Char('0')));
        }
        if (chance(85)) {
            insert.bind(7, std::int64_t(std::uniform_int_distribution<int>(1940, 2026)(rng)));
        }
        if (chance(60)) {
            insert.bind(
                8,
                QStringLiteral("%1-%2-%3")
                    .arg(std::uniform_int_distribution<int>(1970, 2026)(rng))
                    .arg(std::uniform_int_distribution<int>(1, 12)(rng), 2, 10, QLatin1Char('0'))
                    .arg(std::uniform_int_distribution<int>(1, 28)(rng), 2, 10, QLatin1Char('0')));
        }
        if (chance(30)) {
            insert.bind(9, QStringLiteral("Bought at a %1 market; %2 sleeve, plays %3.")
                               .arg(pick(kWords), pick(kWords), pick(kWords)));
        }
        insert.run();
    }
    tx.commit();
}

} // namespace cw::bench
