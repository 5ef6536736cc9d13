// The shipped reports' columns hold their fields' values whole: every digit field at its
// longest in the widest digit, dates in the locales' short formats, every pick-list entry, an
// ordinary title or artist of the full 40 characters, a label of 16; on Letter and A4, on
// screen and paper.
#include "main_window/pick_lists.h"
#include "report_fixture.h"
#include "reports/report_layout.h"
#include "reports/report_text_cache.h"
#include "store/catalogue_schema.h"

#include "qt_printers.h"
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace cw {
namespace {

// The widest of these characters in the report's type.
QChar widest(ReportTextCache& text, const QString& among) {
    QChar best = among.front();
    for (QChar c : among) {
        if (text.advance(ReportTextCache::Body, QString(c)) >
            text.advance(ReportTextCache::Body, QString(best))) {
            best = c;
        }
    }
    return best;
}

QString digitsAsWidest(QString text, QChar digit) {
    for (QChar& c : text) {
        if (c.isDigit()) {
            c = digit;
        }
    }
    return text;
}

// The longest values each shown field can plausibly hold, in the widest characters they are
// written in.
QStringList samples(Field field, ReportTextCache& text) {
    const QChar digit = widest(text, QStringLiteral("0123456789"));
    switch (field) {
    case Field::Value:
        return {QString(8, widest(text, QStringLiteral("0123456789$\u20AC\u00A3"))),
                QStringLiteral("12345678"), digitsAsWidest(QStringLiteral("$1234.56"), digit)};
    case Field::YearRecorded:
        return {QStringLiteral("-32768"), digitsAsWidest(QStringLiteral("-32768"), digit)};
    case Field::DatePurchased: {
        QStringList dates;
        for (const char* name : {"C", "en_US", "de_DE", "ja_JP"}) {
            QString format = QLocale(QLatin1String(name)).dateFormat(QLocale::ShortFormat);
            if (!format.contains(QLatin1String("yyyy"))) {
                format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
            }
            dates << digitsAsWidest(
                QLocale(QLatin1String(name)).toString(QDate(2000, 12, 28), format), digit);
        }
        return dates;
    }
    case Field::MediaType:
        return mediaTypes();
    case Field::MusicType:
        return musicTypes();
    case Field::Title:
    case Field::Artist:
        return {QStringLiteral("The Very Best Of Everything But The Girl")};
    case Field::Label:
        // Three 40-character columns do not fit a portrait page: a longer label is cut short.
        return {QStringLiteral("Columbia Records")};
    default:
        return {};
    }
}

TEST(ReportColumns, HoldTheirFieldsLongestValuesWhole) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Cratewise Data.cwf"));
    test::makeCatalogue(path, {});
    for (const QString& definition : {test::shippedArtistReport(), test::shippedTitleReport()}) {
        for (const QLocale& paper : {QLocale(QLocale::English, QLocale::UnitedStates),
                                     QLocale(QLocale::German, QLocale::Germany)}) {
            ParsedDefinition parsed = parseReportDefinition(test::readAll(definition));
            ASSERT_TRUE(parsed.definition);
            auto source = std::make_unique<ReportSource>(path, *parsed.definition);
            ReportLayout layout(std::move(*parsed.definition), std::move(source),
                                PageFormat::forLocale(paper), QDate(2026, 3, 3));
            for (const int dotsPerMetre : {2835, 3780, 47244}) { // 72, 96 and 1200 dpi
                QImage device(8, 8, QImage::Format_RGB32);
                device.setDotsPerMeterX(dotsPerMetre);
                device.setDotsPerMeterY(dotsPerMetre);
                ReportTextCache text;
                text.prepare(device);
                const auto& columns = layout.definition().columns;
                for (size_t i = 0; i < columns.size(); ++i) {
                    const QStringList values = samples(columns[i].field, text);
                    EXPECT_FALSE(values.isEmpty())
                        << "no sample for " << columns[i].header.toStdString();
                    for (const QString& value : values) {
                        EXPECT_LE(text.advance(ReportTextCache::Body, value),
                                  layout.cellWidth(int(i)))
                            << QStringLiteral("%1, %2, \"%3\", %4, %5 dots a metre")
                                   .arg(layout.definition().title, columns[i].header, value,
                                        paper.name())
                                   .arg(dotsPerMetre)
                                   .toStdString();
                    }
                }
            }
        }
    }
}

} // namespace
} // namespace cw
