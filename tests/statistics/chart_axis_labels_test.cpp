#include "statistics/chart_panel.h"

#include <QApplication>
#include <QChartView>
#include <QGraphicsTextItem>
#include <QLocale>
#include <gtest/gtest.h>

namespace cw {
namespace {

// The texts the chart's scene draws: its axis labels among them.
QStringList drawnTexts(ChartPanel& panel) {
    QStringList texts;
    panel.show();
    QApplication::processEvents(); // the chart is built and laid out on its first show
    for (QGraphicsItem* item : panel.chartView()->scene()->items()) {
        if (auto* text = dynamic_cast<QGraphicsTextItem*>(item)) {
            texts << text->toPlainText();
        }
    }
    return texts;
}

class ChartAxisLabels : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

// Counts read in the user's numbers, as the table beside the chart has them.
TEST_F(ChartAxisLabels, CountsAreInTheUsersNumbers) {
    ChartPanel panel({QStringLiteral("Media"),
                      ChartKind::HorizontalBars,
                      {QStringLiteral("Media Type"), QStringLiteral("Albums")},
                      0,
                      {0}});
    std::vector<ChartRow> rows(2);
    rows[0].label = QStringLiteral("CD");
    rows[0].numbers = {25000};
    rows[1].label = QStringLiteral("LP");
    rows[1].numbers = {1200};
    panel.setRows(rows);
    panel.resize(640, 480);
    const QStringList texts = drawnTexts(panel);
    EXPECT_TRUE(texts.contains(QStringLiteral("25.000")) || texts.contains("30.000"))
        << texts.join('|').toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("25000")));
}

// A line along the years labels whole years as years: no grouping in "2000".
TEST_F(ChartAxisLabels, YearsAlongALineAreWrittenAsYears) {
    ChartPanel panel({QStringLiteral("Bought"),
                      ChartKind::Line,
                      {QStringLiteral("Month"), QStringLiteral("Albums")},
                      0,
                      {0}});
    std::vector<ChartRow> rows;
    for (int year = 1994; year <= 2006; ++year) {
        ChartRow row;
        row.label = QString::number(year);
        row.numbers = {double(1000 * (year - 1993))};
        row.x = year + 0.5;
        rows.push_back(row);
    }
    panel.setRows(rows);
    panel.resize(640, 480);
    const QStringList texts = drawnTexts(panel);
    EXPECT_TRUE(texts.contains(QStringLiteral("2000"))) << texts.join('|').toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("2.000")));
    EXPECT_TRUE(texts.contains(QStringLiteral("10.000")) || texts.contains("12.000") ||
                texts.contains("14.000"))
        << texts.join('|').toStdString();
}

} // namespace
} // namespace cw
