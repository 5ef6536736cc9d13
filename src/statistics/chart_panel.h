#pragma once

#include "store/album_selection.h"

#include <QImage>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <vector>

class QChart;
class QChartView;
class QHBoxLayout;
class QIODevice;
class QPainter;
class QTableWidget;

namespace cw {

// One line of a panel: its name, its numbers (one a column after the name) and the albums it
// stands for, if a click can open them.
struct ChartRow {
    QString label;
    std::vector<double> numbers;
    std::optional<AlbumSelection> which;
    std::int64_t firstKey = 0;
    bool drawn = true; // shown in the chart as well as in the table
    double x = 0;      // a line's point: where it lies along the axis (a year, fractional)
    int decimals = -1; // for this row's numbers; -1: the column's
};

enum class ChartKind { HorizontalBars, VerticalBars, Line };

struct PanelShape {
    QString title;
    ChartKind kind = ChartKind::HorizontalBars;
    // The table's headings: the rows' names, then one a number.
    QStringList columns;
    int drawnColumn = 0; // which of the numbers the chart draws
    // Decimals of each number column (a sum of Value has two).
    std::vector<int> decimals;
};

// A chart and a table of the same numbers beside it; the table is what a screen reader reads.
// Clicking a bar or a point, or a row of the table (or Enter on it), says which row.
class ChartPanel : public QWidget {
    Q_OBJECT
public:
    explicit ChartPanel(PanelShape shape, QWidget* parent = nullptr);

    const PanelShape& shape() const { return shape_; }
    void setRows(std::vector<ChartRow> rows);
    const std::vector<ChartRow>& rows() const { return rows_; }

    // The chart drawn into rect, at any resolution (an image, an SVG, a page).
    void paintChart(QPainter& painter, const QRectF& rect) const;
    // The chart as an image of its size on screen at the screen's pixel ratio.
    QImage chartImage() const;
    // The numbers as tab-separated text with a heading line, as a spreadsheet pastes them.
    QString numbersAsText() const;
    // The chart as SVG; false when device refuses it.
    bool writeSvg(QIODevice& device) const;

    // The chart is built when the panel is first shown or drawn; this builds it if need be.
    QChartView* chartView() const;
    QTableWidget* table() const { return table_; }

    // Follows a light or a dark palette.
    void applyPalette();

signals:
    void rowChosen(int row);

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ensureChart() const;
    void settleChart() const;
    void rebuildChart();
    void fillTable();
    QString numberText(const ChartRow& row, int column, const QLocale& locale) const;

    PanelShape shape_;
    std::vector<ChartRow> rows_;
    std::vector<int> drawnRows_; // chart position -> row
    // Built on first need, from const drawing calls too.
    mutable QChart* chart_ = nullptr;
    mutable QChartView* view_ = nullptr;
    QHBoxLayout* layout_ = nullptr;
    QTableWidget* table_ = nullptr;
};

} // namespace cw
