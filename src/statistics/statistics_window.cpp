/*
 * Shows the collection's statistics in tabs of chart panels and keeps them up to date. A count
 * runs in the counter; its answer is stored in shown_, and showCounts spreads it over the panels,
 * which are found by object name. A click on a row goes through choose, which looks up a first
 * album and emits albumsChosen. A new count starts from the Refresh command, or when the window
 * becomes active and the catalogue has changed since the last one.
 */
#include "statistics/statistics_window.h"

#include "services/handler_guard.h"
#include "services/window_services.h"
#include "statistics/chart_panel.h"
#include "statistics/statistics_counter.h"
#include "statistics/statistics_rows.h"
#include "store/catalogue_file.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace cw {
namespace {

// A count that takes longer than this says so.
constexpr int kBusyDelayMs = 100;
constexpr QSize kMinimumSize{720, 520};

// The shape of a panel with a single number, the count of albums, drawn and shown without
// decimals.
PanelShape counts(const char* objectTitle, const char* heading, ChartKind kind) {
    return {QString::fromUtf8(objectTitle),
            kind,
            {QString::fromUtf8(heading), QStringLiteral("Albums")},
            0,
            {0}};
}

} // namespace

// Defined in this source file, so it can be used from here alone; the commands implemented
// elsewhere get their guard from the menu action that calls them.
template <class Handler> void StatisticsWindow::guarded(Handler&& handler) {
    runGuarded(services_, std::forward<Handler>(handler), kStatisticsCaption);
}

StatisticsWindow::StatisticsWindow(WindowServices& services, QString cataloguePath, QWidget* parent)
    : QMainWindow(parent), services_(services), cataloguePath_(std::move(cataloguePath)) {
    setObjectName(QStringLiteral("frmStatistics"));
    setWindowTitle(kStatisticsCaption);
    // Closing deletes the window and with it the counter, whose destructor cancels a running count
    // and waits for its thread.
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(kMinimumSize);
    // The count starts first, so the window is built while the rows are read.
    busyDelay_ = new QTimer(this);
    busyDelay_->setSingleShot(true);
    busyDelay_->setInterval(kBusyDelayMs);
    counter_ = new StatisticsCounter(cataloguePath_, this);
    // The slots connected below, and the labels and panels they use, may come after this: the
    // counter's answer is queued to this thread and cannot be delivered until the event loop runs
    // again.
    startCount();
    connect(counter_, &StatisticsCounter::counted, this,
            [this](std::shared_ptr<const CollectionStatistics> s) {
                guarded([&] {
                    countEnded();
                    // Set before showCounts, which fills the years panel through showYearsOf, and
                    // that reads shown_. It is kept afterwards for later changes of the decade.
                    shown_ = std::move(s);
                    showCounts(*shown_);
                    emit statisticsShown();
                });
            });
    connect(counter_, &StatisticsCounter::failed, this, [this](const QString& reason) {
        guarded([&] {
            countEnded();
            // shown_ and the panels are left alone, so the figures of an earlier count stay in
            // view.
            status_->setText(QStringLiteral("Not counted: %1").arg(reason));
            services_.messageBox(reason, MsgExclamation, kStatisticsCaption);
        });
    });
    buildMenus();
    buildTabs();
    status_ = new QLabel(this);
    busy_ = new QProgressBar(this);
    // An empty range makes the bar show activity without a percentage, as the counter reports no
    // progress.
    busy_->setRange(0, 0);
    busy_->setMaximumWidth(160);
    busy_->setAccessibleName(QStringLiteral("Counting"));
    busy_->hide();
    statusBar()->addWidget(status_, 1);
    statusBar()->addPermanentWidget(busy_);
    connect(busyDelay_, &QTimer::timeout, this, [this] {
        // A count that ends within the delay stops the timer in countEnded, so a count of 60 ms
        // shows neither bar nor busy pointer.
        if (counter_->busy()) {
            busy_->show();
            status_->setText(QStringLiteral("Counting the albums\u2026"));
            setCursor(Qt::BusyCursor);
        }
    });
    resize(840, 560);
}

StatisticsWindow::~StatisticsWindow() = default;

bool StatisticsWindow::counting() const {
    return counter_->busy();
}

// Builds the menus from one table. A menu is added whenever the name differs from the row before,
// so the rows of one menu must stand together; a "&File" row after "&Edit" would make a second
// File menu.
void StatisticsWindow::buildMenus() {
    struct Item {
        const char* menu;
        const char* name;
        const char* caption;
        QKeySequence keys;
        void (StatisticsWindow::*handler)();
    };
    const Item items[] = {
        {"&File", "actionSaveChart", "&Save Chart As\u2026", QKeySequence(Qt::CTRL | Qt::Key_S),
         &StatisticsWindow::saveChart},
        {"&File", "actionPrintChart", "&Print Chart\u2026", QKeySequence(Qt::CTRL | Qt::Key_P),
         &StatisticsWindow::printChart},
        {"&File", "actionClose", "&Close", QKeySequence(Qt::CTRL | Qt::Key_W), nullptr},
        {"&Edit", "actionCopyChart", "&Copy Chart", QKeySequence(Qt::CTRL | Qt::Key_C),
         &StatisticsWindow::copyChart},
        {"&Edit", "actionCopyNumbers", "Copy &Numbers",
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), &StatisticsWindow::copyNumbers},
        {"&View", "actionRefresh", "&Refresh", QKeySequence(Qt::Key_F5),
         &StatisticsWindow::startCount},
    };
    QMenu* menu = nullptr;
    QString current;
    for (const Item& item : items) {
        if (current != QLatin1String(item.menu)) {
            current = QString::fromLatin1(item.menu);
            menu = menuBar()->addMenu(current);
        }
        QAction* action = menu->addAction(QString::fromUtf8(item.caption));
        action->setObjectName(QString::fromLatin1(item.name));
        action->setShortcut(item.keys);
        action->setShortcutContext(Qt::WindowShortcut);
        // A row without a handler closes the window.
        if (item.handler) {
            // The handler is copied into the lambda, because items is gone once this method
            // returns.
            connect(action, &QAction::triggered, this,
                    [this, h = item.handler] { guarded([&] { (this->*h)(); }); });
        } else {
            connect(action, &QAction::triggered, this, &QWidget::close);
        }
    }
}

// Creates the panels empty; showCounts fills them when a count arrives. The names given here are
// the keys for panel(), and the order of panels_ decides which panel of a tab currentPanel falls
// back on.
void StatisticsWindow::buildTabs() {
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("tabs"));
    // The panel is made without a parent; adding it to the layout hands it to the tab's page,
    // which then owns it.
    auto addPanel = [this](QVBoxLayout* layout, const char* name, PanelShape shape) {
        auto* p = new ChartPanel(std::move(shape));
        p->setObjectName(QString::fromLatin1(name));
        connect(p, &ChartPanel::rowChosen, this, [this, p](int row) { choose(p, row); });
        panels_.push_back(p);
        layout->addWidget(p, 1);
        return p;
    };
    auto addTab = [this](const QString& title) {
        auto* scroll = new QScrollArea();
        // Lets the page grow with the tab, and scroll when the tab is smaller than the panels
        // need.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* page = new QWidget();
        auto* layout = new QVBoxLayout(page);
        scroll->setWidget(page);
        tabs_->addTab(scroll, title);
        return layout;
    };

    QVBoxLayout* totals = addTab(QStringLiteral("&Totals"));
    addPanel(totals, "totals",
             {QStringLiteral("Totals"),
              ChartKind::HorizontalBars,
              {QStringLiteral("Total"), QStringLiteral("Number")},
              0,
              {0}});

    QVBoxLayout* types = addTab(QStringLiteral("T&ypes"));
    addPanel(types, "mediaTypes",
             counts("Albums by Media Type", "Media Type", ChartKind::HorizontalBars));
    addPanel(types, "musicTypes",
             counts("Albums by Music Type", "Music Type", ChartKind::HorizontalBars));

    QVBoxLayout* years = addTab(QStringLiteral("&Years Recorded"));
    addPanel(years, "decades",
             counts("Albums by Decade Recorded", "Decade", ChartKind::VerticalBars));
    // Added between the two panels, so the choice stands right above the chart it governs.
    auto* chooser = new QHBoxLayout();
    auto* label = new QLabel(QStringLiteral("&Decade:"));
    decade_ = new QComboBox();
    decade_->setObjectName(QStringLiteral("decade"));
    decade_->setAccessibleName(QStringLiteral("Decade"));
    // Gives the label's Alt+D to the combo box, since a label cannot take the focus itself.
    label->setBuddy(decade_);
    chooser->addWidget(label);
    chooser->addWidget(decade_);
    chooser->addStretch(1);
    years->addLayout(chooser);
    addPanel(years, "yearsInDecade",
             counts("Albums by Year Recorded in the Decade", "Year", ChartKind::VerticalBars));
    connect(decade_, &QComboBox::currentIndexChanged, this, [this](int index) {
        guarded([&] {
            // The index is -1 when nothing is selected, and then there is no decade to read.
            if (index >= 0) {
                showYearsOf(decade_->itemData(index).toInt());
            }
        });
    });

    QVBoxLayout* bought = addTab(QStringLiteral("&Purchases"));
    // Two numbers a month, of which the chart draws the second (drawn column 1), the running
    // total; the albums bought that month appear in the table.
    addPanel(bought, "growth",
             {QStringLiteral("Collection Size by Date Purchased"),
              ChartKind::Line,
              {QStringLiteral("Month"), QStringLiteral("Bought"), QStringLiteral("Albums in all")},
              1,
              {0, 0}});
    addPanel(bought, "boughtPerYear",
             counts("Albums Bought per Year", "Year", ChartKind::VerticalBars));

    QVBoxLayout* people = addTab(QStringLiteral("&Artists and Labels"));
    addPanel(people, "artists",
             counts("The Commonest Artists", "Artist", ChartKind::HorizontalBars));
    addPanel(people, "labels", counts("The Commonest Labels", "Label", ChartKind::HorizontalBars));

    QVBoxLayout* value = addTab(QStringLiteral("&Value"));
    // Draws the sum, not the count: drawn column 1, with two decimals. The order must match the
    // numbers in valueByMediaRows.
    addPanel(value, "valueByMedia",
             {QStringLiteral("Value by Media Type"),
              ChartKind::HorizontalBars,
              {QStringLiteral("Media Type"), QStringLiteral("Albums with a Value"),
               QStringLiteral("Sum of Value")},
              1,
              {0, 2}});
    setCentralWidget(tabs_);
}

// Null for an unknown name. showCounts uses the result unchecked, so a name changed in buildTabs
// has to be changed there too.
ChartPanel* StatisticsWindow::panel(const QString& objectName) const {
    for (ChartPanel* p : panels_) {
        if (p->objectName() == objectName) {
            return p;
        }
    }
    return nullptr;
}

// The panel that the save, print and copy commands act on. Climbs from the widget with the focus
// to the panel around it, and accepts that panel if it is on the visible tab.
ChartPanel* StatisticsWindow::currentPanel() const {
    for (QWidget* w = focusWidget(); w; w = w->parentWidget()) {
        if (auto* p = qobject_cast<ChartPanel*>(w)) {
            if (tabs_->currentWidget()->isAncestorOf(p)) {
                return p;
            }
        }
    }
    // With the focus outside a panel, the first one of the visible tab is taken: with the focus in
    // the decade box, that is the decades chart.
    for (ChartPanel* p : panels_) {
        if (tabs_->currentWidget()->isAncestorOf(p)) {
            return p;
        }
    }
    return panels_.front();
}

void StatisticsWindow::showCounts(const CollectionStatistics& s) {
    panel(QStringLiteral("totals"))->setRows(totalsRows(s));
    panel(QStringLiteral("mediaTypes"))->setRows(groupRows(s.mediaTypes, Field::MediaType));
    panel(QStringLiteral("musicTypes"))->setRows(groupRows(s.musicTypes, Field::MusicType));
    panel(QStringLiteral("decades"))->setRows(decadeRows(s));
    panel(QStringLiteral("growth"))->setRows(growthRows(s));
    panel(QStringLiteral("boughtPerYear"))->setRows(boughtPerYearRows(s));
    panel(QStringLiteral("artists"))->setRows(groupRows(s.artists, Field::Artist));
    panel(QStringLiteral("labels"))->setRows(groupRows(s.labels, Field::Label));
    panel(QStringLiteral("valueByMedia"))->setRows(valueByMediaRows(s));

    // Remembers the chosen decade by its value, as its position may shift when a new count adds or
    // drops decades. INT_MIN matches no entry, so the first count falls through to the latest
    // decade.
    const int kept = decade_->currentIndex() >= 0 ? decade_->currentData().toInt() : INT_MIN;
    // Without this, clearing and refilling the box would report each change of index and redraw
    // the years in between. The signal is therefore missing at the end too, which is why
    // showYearsOf is called directly.
    const QSignalBlocker quiet(decade_);
    decade_->clear();
    for (const int d : decadesOf(s)) {
        decade_->addItem(QStringLiteral("%1s").arg(d), d);
    }
    // With 1970 kept and 1960, 1970, 1980 listed, the index is 1; were 1970 gone, the last entry
    // would be chosen.
    int index = decade_->findData(kept);
    if (index < 0) {
        index = decade_->count() - 1; // the latest decade
    }
    decade_->setCurrentIndex(index);
    showYearsOf(index >= 0 ? decade_->itemData(index).toInt() : 0);
    // An empty box makes showYearsOf return without doing anything, so the rows of an earlier
    // count have to be cleared here.
    if (index < 0) {
        panel(QStringLiteral("yearsInDecade"))->setRows({});
    }
    const QLocale locale;
    status_->setText(QStringLiteral("%1 albums").arg(locale.toString(qint64(s.albums))));
}

void StatisticsWindow::showYearsOf(int decade) {
    if (shown_ && decade_->count() > 0) {
        panel(QStringLiteral("yearsInDecade"))->setRows(yearRows(*shown_, decade));
    }
}

// Answers a click on a row of p. A number outside the rows, or a row without a selection such as
// "Albums" in the totals, is ignored.
void StatisticsWindow::choose(ChartPanel* p, int row) {
    guarded([&] {
        if (row < 0 || size_t(row) >= p->rows().size()) {
            return;
        }
        const ChartRow& chosen = p->rows()[size_t(row)];
        if (!chosen.which) {
            return;
        }
        // A decade's bar also moves the decade box, whose signal redraws the years below it; the
        // click then goes on to open the albums. A row whose selection is no range, having no
        // decade to show, leaves the box alone.
        if (p->objectName() == QLatin1String("decades") &&
            chosen.which->kind == AlbumSelection::Kind::Range) {
            decade_->setCurrentIndex(decade_->findData(int(chosen.which->low)));
        }
        // A copy, so that the selection sent out does not hang on the panel's rows, which the next
        // setRows replaces.
        const AlbumSelection which = *chosen.which;
        // The first album as counted; taken only if it still belongs.
        const std::optional<std::int64_t> hint = chosen.firstKey;
        std::optional<std::int64_t> first;
        // While a count runs, or when there is no open connection left from one, the look-up opens
        // a connection of its own, which is closed again at the end of the branch.
        if (Database* db = counter_->idleConnection()) {
            first = firstAlbumIn(*db, which, hint);
        } else {
            Database own = openCatalogueForReading(cataloguePath_);
            first = firstAlbumIn(own, which, hint);
        }
        // The rows are as old as the last count, so the albums behind one may have been changed or
        // removed since.
        if (!first) {
            services_.messageBox(QStringLiteral("No album in the catalogue belongs to \"%1\" "
                                                "any more.")
                                     .arg(chosen.label),
                                 MsgOkOnly, kStatisticsCaption);
            return;
        }
        emit albumsChosen(which, *first);
    });
}

void StatisticsWindow::startCount() {
    // The delay starts along with the request. If a count is already running, the counter notes
    // the request and counts again afterwards.
    busyDelay_->start();
    counter_->start();
}

// Runs for success and failure alike, and also when the delay had not yet passed and the bar was
// never shown.
void StatisticsWindow::countEnded() {
    busyDelay_->stop();
    busy_->hide();
    unsetCursor();
}

void StatisticsWindow::refreshIfChanged() {
    if (!counter_->busy() && counter_->changedSinceLastCount()) {
        startCount();
    }
}

void StatisticsWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // The event comes both when the window gains and when it loses activation; the second test
    // keeps the gain, when the user returns from a window where the catalogue may have been
    // edited.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        guarded([this] { refreshIfChanged(); });
    }
}

} // namespace cw
