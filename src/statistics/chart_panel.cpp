#include "statistics/chart_panel.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHorizontalBarSeries>
#include <QLineSeries>
#include <QLocale>
#include <QPainter>
#include <QSvgGenerator>
#include <QTableWidget>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace cw {
namespace {

constexpr QSize kChartMinimum{320, 240};
constexpr QSize kTableMinimum{240, 160};
// More columns than this and their names are turned upright.
constexpr int kUpright = 6;

// Labels for a line's axis of years: at whole years a round step apart, about eight of them,
// written as years (a locale's grouping would print "2,000").
void labelYears(QCategoryAxis& axis, double first, double last) {
    axis.setStartValue(first);
    axis.setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    const double span = last - first;
    int step = 1;
    for (const int s : {1, 2, 5, 10, 20, 25, 50, 100, 200, 250, 500, 1000, 2000, 5000}) {
        step = s;
        if (span / s <= 8) {
            break;
        }
    }
    for (int year = int(std::ceil(first / step)) * step; year <= last; year += step) {
        axis.append(QString::number(year), year);
    }
    axis.setRange(first, last);
}

// Longer names are cut on the chart (the table beside it has them whole).
constexpr int kCategoryChars = 24;

// A bar's name as the axis shows it: cut when long, and told apart from the names before it,
// since the axis keeps one bar a name (a zero-width space is never seen).
QString categoryName(const QString& label, const QStringList& before) {
    QString name = label;
    if (name.size() > kCategoryChars) {
        qsizetype cut = kCategoryChars - 1;
        if (name.at(cut - 1).isHighSurrogate()) {
            --cut; // never half a character
        }
        name = name.left(cut) + QChar(0x2026);
    }
    while (before.contains(name)) {
        name += QChar(0x200B);
    }
    return name;
}

bool isDark(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() < 128;
}

} // namespace

ChartPanel::ChartPanel(PanelShape shape, QWidget* parent)
    : QWidget(parent), shape_(std::move(shape)) {
    table_ = new QTableWidget(this);
    table_->setObjectName(QStringLiteral("numbers"));
    table_->setAccessibleName(shape_.title);
    table_->setColumnCount(int(shape_.columns.size()));
    table_->setHorizontalHeaderLabels(shape_.columns);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->verticalHeader()->hide();
    // The numbers always whole; the names take what is left.
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table_->horizontalHeader()->setStretchLastSection(false);
    table_->setMinimumSize(kTableMinimum);
    connect(table_, &QTableWidget::cellClicked, this,
            [this](int row, int) { emit rowChosen(row); });
    connect(table_, &QTableWidget::activated, this,
            [this](const QModelIndex& index) { emit rowChosen(index.row()); });

    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->addWidget(table_, 2);
    // The chart waits until it is first shown (or drawn elsewhere): a chart costs its scene,
    // its items and their fonts, and most tabs are never looked at.
    setMinimumSize(kChartMinimum.width() + kTableMinimum.width(), kChartMinimum.height());
}

void ChartPanel::ensureChart() const {
    if (chart_) {
        return;
    }
    auto* self = const_cast<ChartPanel*>(this);
    chart_ = new QChart();
    chart_->setTitle(shape_.title);
    chart_->legend()->hide();
    chart_->setAnimationOptions(QChart::NoAnimation);
    // A shadow is drawn through an offscreen copy of the whole chart: memory for nothing read.
    chart_->setDropShadowEnabled(false);
    view_ = new QChartView(chart_, self);
    view_->setRenderHint(QPainter::Antialiasing);
    view_->setMinimumSize(kChartMinimum);
    view_->setFocusPolicy(Qt::StrongFocus);
    view_->setAccessibleName(shape_.title + QStringLiteral(" chart"));
    view_->setObjectName(QStringLiteral("chart"));
    layout_->insertWidget(0, view_, 3);
    self->setMinimumSize(0, 0);
    self->rebuildChart();
    if (isVisible()) {
        view_->show(); // now, not once the event loop comes round: it is painted with its tab
    } else {
        // Laid out at once, so a chart drawn before it is shown has its size.
        layout_->activate();
    }
}

void ChartPanel::showEvent(QShowEvent* event) {
    ensureChart();
    QWidget::showEvent(event);
}

QChartView* ChartPanel::chartView() const {
    ensureChart();
    return view_;
}

void ChartPanel::setRows(std::vector<ChartRow> rows) {
    rows_ = std::move(rows);
    if (chart_) {
        rebuildChart();
        // Laid out now, so the first paint has the axes' names and numbers: painted with the
        // bars alone first, the chart was drawn twice, the whole one 8 to 10 ms later.
        settleChart();
    }
    fillTable();
}

QString ChartPanel::numberText(const ChartRow& row, int column, const QLocale& locale) const {
    const double value = row.numbers[size_t(column)];
    const int decimals = row.decimals >= 0                         ? row.decimals
                         : size_t(column) < shape_.decimals.size() ? shape_.decimals[size_t(column)]
                                                                   : 0;
    return decimals == 0 ? locale.toString(qint64(std::llround(value)))
                         : locale.toString(value, 'f', decimals);
}

void ChartPanel::fillTable() {
    const QLocale locale;
    table_->setRowCount(int(rows_.size()));
    for (int r = 0; r < int(rows_.size()); ++r) {
        const ChartRow& row = rows_[size_t(r)];
        table_->setItem(r, 0, new QTableWidgetItem(row.label));
        for (int c = 0; c < int(row.numbers.size()); ++c) {
            auto* item = new QTableWidgetItem(numberText(row, c, locale));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table_->setItem(r, c + 1, item);
        }
    }
}

void ChartPanel::rebuildChart() {
    chart_->removeAllSeries();
    for (QAbstractAxis* axis : chart_->axes()) {
        chart_->removeAxis(axis);
        delete axis;
    }
    drawnRows_.clear();
    for (int r = 0; r < int(rows_.size()); ++r) {
        if (rows_[size_t(r)].drawn) {
            drawnRows_.push_back(r);
        }
    }
    const int column = shape_.drawnColumn;
    auto valueOf = [&](int r) {
        const auto& n = rows_[size_t(r)].numbers;
        return size_t(column) < n.size() ? n[size_t(column)] : 0.0;
    };
    double top = 0;
    for (const int r : drawnRows_) {
        top = std::max(top, valueOf(r));
    }
    // Counts and sums in the user's numbers, as the table beside the chart shows them.
    chart_->setLocalizeNumbers(true);
    chart_->setLocale(QLocale());
    auto* values = new QValueAxis();
    values->setRange(0, top > 0 ? top : 1);
    values->applyNiceNumbers();
    // Cents only where the amounts are small enough for them to matter.
    const bool cents =
        shape_.decimals.size() > size_t(column) && shape_.decimals[size_t(column)] > 0 && top < 100;
    values->setLabelFormat(cents ? QStringLiteral("%.2f") : QStringLiteral("%.0f"));
    values->setTruncateLabels(false);
    if (shape_.kind == ChartKind::Line) {
        auto* line = new QLineSeries();
        double first = 0;
        double last = 0;
        for (const int r : drawnRows_) {
            line->append(rows_[size_t(r)].x, valueOf(r));
            first = drawnRows_.front() == r ? rows_[size_t(r)].x : first;
            last = rows_[size_t(r)].x;
        }
        chart_->addSeries(line);
        auto* along = new QCategoryAxis();
        labelYears(*along, first, last > first ? last : first + 1);
        along->setTruncateLabels(false);
        chart_->addAxis(along, Qt::AlignBottom);
        chart_->addAxis(values, Qt::AlignLeft);
        line->attachAxis(along);
        line->attachAxis(values);
        connect(line, &QLineSeries::clicked, this, [this](const QPointF& p) {
            // The nearest point along the axis.
            int best = -1;
            double distance = 0;
            for (const int r : drawnRows_) {
                const double d = std::abs(rows_[size_t(r)].x - p.x());
                if (best < 0 || d < distance) {
                    best = r;
                    distance = d;
                }
            }
            if (best >= 0) {
                emit rowChosen(best);
            }
        });
        applyPalette();
        return;
    }
    auto* set = new QBarSet(shape_.columns.value(column + 1));
    QStringList categories;
    const bool horizontal = shape_.kind == ChartKind::HorizontalBars;
    // Horizontal bars are drawn from the bottom up: the first row goes on top.
    if (horizontal) {
        std::reverse(drawnRows_.begin(), drawnRows_.end());
    }
    for (const int r : drawnRows_) {
        *set << valueOf(r);
        categories << categoryName(rows_[size_t(r)].label, categories);
    }
    QAbstractBarSeries* series = horizontal
                                     ? static_cast<QAbstractBarSeries*>(new QHorizontalBarSeries())
                                     : new QBarSeries();
    series->append(set);
    chart_->addSeries(series);
    auto* names = new QBarCategoryAxis();
    names->append(categories);
    names->setTruncateLabels(false); // a name cut to "…" says nothing
    // Room for every name: a line a bar across, a column a bar up (turned when there are many).
    const int n = int(categories.size());
    const int line = fontMetrics().height() + 6;
    if (horizontal) {
        view_->setMinimumSize(kChartMinimum.width(),
                              std::max(kChartMinimum.height(), 4 * line + line * n));
    } else {
        if (n > kUpright) {
            names->setLabelsAngle(-90);
        }
        view_->setMinimumSize(std::max(kChartMinimum.width(), 2 * line + line * n),
                              kChartMinimum.height());
    }
    chart_->addAxis(names, horizontal ? Qt::AlignLeft : Qt::AlignBottom);
    chart_->addAxis(values, horizontal ? Qt::AlignBottom : Qt::AlignLeft);
    series->attachAxis(names);
    series->attachAxis(values);
    connect(series, &QAbstractBarSeries::clicked, this, [this](int index, QBarSet*) {
        if (index >= 0 && size_t(index) < drawnRows_.size()) {
            emit rowChosen(drawnRows_[size_t(index)]);
        }
    });
    applyPalette();
}

void ChartPanel::applyPalette() {
    if (!chart_) {
        return; // a chart built later takes the palette then
    }
    const bool dark = isDark(palette());
    const QChart::ChartTheme theme = dark ? QChart::ChartThemeDark : QChart::ChartThemeLight;
    if (chart_->theme() != theme) {
        chart_->setTheme(theme);
    }
    chart_->setDropShadowEnabled(false);
    // The theme's fonts are fixed sizes: the window's own font keeps the text readable at
    // any scale.
    chart_->setTitleFont(font());
    for (QAbstractAxis* axis : chart_->axes()) {
        axis->setLabelsFont(font());
    }
}

void ChartPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) {
        applyPalette();
    }
}

void ChartPanel::settleChart() const {
    ensureChart();
    // A chart built a moment ago has its size and its labels placed only once its pending
    // resize and layout are done.
    layout_->activate();
    QCoreApplication::sendPostedEvents(view_, 0);
    QCoreApplication::sendPostedEvents(chart_, 0);
}

void ChartPanel::paintChart(QPainter& painter, const QRectF& rect) const {
    settleChart();
    QGraphicsScene* scene = chart_->scene();
    const QRectF source = chart_->sceneBoundingRect();
    scene->render(&painter, rect, source, Qt::KeepAspectRatio);
}

QImage ChartPanel::chartImage() const {
    settleChart();
    const qreal ratio = view_->devicePixelRatioF();
    const QSize size = chart_->size().toSize().expandedTo(kChartMinimum);
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(chart_->backgroundBrush().color());
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paintChart(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    return image;
}

bool ChartPanel::writeSvg(QIODevice& device) const {
    settleChart();
    const QSize size = chart_->size().toSize().expandedTo(kChartMinimum);
    QSvgGenerator svg;
    svg.setOutputDevice(&device);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    // Its size in millimetres at 96 a inch, the pixel viewers draw at: at the generator's 72
    // a viewer showed the chart a third larger than on the screen.
    svg.setResolution(96);
    svg.setTitle(shape_.title);
    QPainter painter;
    if (!painter.begin(&svg)) {
        return false;
    }
    painter.fillRect(QRect(QPoint(0, 0), size), chart_->backgroundBrush());
    paintChart(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return painter.end();
}

QString ChartPanel::numbersAsText() const {
    // Plain numbers, no group separators, so a spreadsheet reads them as numbers.
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QString text = shape_.columns.join(QLatin1Char('\t')) + QLatin1Char('\n');
    for (const ChartRow& row : rows_) {
        // A tab or a line break inside a name would cut the row.
        QString label = row.label;
        label.replace(QLatin1Char('\t'), QLatin1Char(' '))
            .replace(QLatin1Char('\n'), QLatin1Char(' '));
        QStringList cells{label};
        for (int c = 0; c < int(row.numbers.size()); ++c) {
            cells << numberText(row, c, locale);
        }
        text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return text;
}

} // namespace cw
