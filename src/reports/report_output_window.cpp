/*
 * Shows a report one page at a time in a window of its own, with commands for paging, zooming,
 * printing and saving. Page changes go through setCurrentPage(), which moves the view and then has
 * updateControls() bring the toolbar and status bar into line. While the layout is still running,
 * its grown() signal leads to layoutGrew(), which reports a failure once, makes a pending jump to
 * the last page and refreshes the controls. Zoom is kept as a mode and a percentage, which
 * applyZoom() turns into the view's scale, again on each viewport resize in the fit modes.
 */
#include "reports/report_output_window.h"

#include "reports/report_layout.h"
#include "reports/report_page_view.h"
#include "services/handler_guard.h"
#include "services/native_window_title.h"
#include "services/window_services.h"
#include "store/process_memory.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <array>
#include <cmath>

namespace cw {
namespace {

// Must stay in ascending order: zoomIn() and zoomOut() take the first step they meet beyond the
// current zoom, and the front and back serve as the limits.
constexpr std::array<int, 9> kZoomSteps{25, 50, 75, 100, 125, 150, 200, 300, 400};
// The fit choices share the combo box's item data with the percentages, so they are negative and
// cannot match a step.
constexpr int kFitWidth = -1;
constexpr int kFitPage = -2;
// At 100% a point of paper is a point on a 96-dpi screen.
constexpr double kPixelsPerPointAt100 = 96.0 / 72.0;

} // namespace

// The order matters: applyZoom() needs the view and the zoom box, and updateControls() needs the
// page controls and the album label, so both run after these are made.
ReportOutputWindow::ReportOutputWindow(std::unique_ptr<ReportLayout> layout,
                                       WindowServices& services, QWidget* parent)
    : QMainWindow(parent, Qt::Window), layout_(std::move(layout)), services_(services) {
    setObjectName(QStringLiteral("reportOutputWindow"));
    // Closing the window deletes it, and with it the layout that it owns.
    setAttribute(Qt::WA_DeleteOnClose);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("reportScroll"));
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll_->setBackgroundRole(QPalette::Dark);
    view_ = new ReportPageView(*layout_);
    scroll_->setWidget(view_);
    // The viewport's resizes are watched by eventFilter(), which fits the page anew in the fit
    // modes.
    scroll_->viewport()->installEventFilter(this);
    setCentralWidget(scroll_);

    buildToolbar();
    auto* help = new QAction(QStringLiteral("Help"), this);
    help->setObjectName(QStringLiteral("actionHelp"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    connect(help, &QAction::triggered, this, [this] {
        runGuarded(services_, [this] {
            if (helpCommand_) {
                helpCommand_();
            }
        });
    });
    // Help has no button on the toolbar; adding the action to the window is what makes F1 work.
    addAction(help);
    albums_ = new QLabel(this);
    albums_->setObjectName(QStringLiteral("albumCount"));
    statusBar()->addPermanentWidget(albums_);

    scroll_->setFocus();
    applyZoom();
    // Connected only now, because layoutGrew() touches controls made above. Pages laid out before
    // this point are picked up by the updateControls() call that follows.
    connect(layout_.get(), &ReportLayout::grown, this,
            [this] { runGuarded(services_, [this] { layoutGrew(); }); });
    updateControls();
}

// Ends a wait for the last page here too, so the hourglass does not stay behind when the window is
// deleted without being closed. The timer has no receiver and its lambda captures nothing, so it
// can run after this object is gone.
ReportOutputWindow::~ReportOutputWindow() {
    stopWaitingForLast();
    // Once the window and its readers are gone, what they held goes back to the system.
    QTimer::singleShot(0, [] { returnFreedMemory(); });
}

// Makes an action whose slot runs inside runGuarded(), and adds it to the window as well, so that
// its shortcut does not depend on a toolbar button. An empty key leaves out the shortcut and the
// special tooltip.
QAction* ReportOutputWindow::addCommand(const QString& text, const char* objectName,
                                        const QKeySequence& key,
                                        void (ReportOutputWindow::*slot)()) {
    auto* action = new QAction(text, this);
    action->setObjectName(QString::fromLatin1(objectName));
    if (!key.isEmpty()) {
        action->setShortcut(key);
        // The ampersand marks the mnemonic and is taken out here: "&First" with Ctrl+Home becomes
        // "First (Ctrl+Home)".
        action->setToolTip(QStringLiteral("%1 (%2)").arg(QString(text).remove(QLatin1Char('&')),
                                                         key.toString(QKeySequence::NativeText)));
    }
    connect(action, &QAction::triggered, this,
            [this, slot] { runGuarded(services_, [this, slot] { (this->*slot)(); }); });
    addAction(action);
    return action;
}

// bands_ and breakBefore_ grow together, as flowToolbars() uses one index for both. A new band
// starts without a break before it.
QToolBar* ReportOutputWindow::addBand(const QString& title, const char* objectName) {
    auto* bar = addToolBar(title);
    bar->setObjectName(QString::fromLatin1(objectName));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bands_.push_back(bar);
    breakBefore_.push_back(false);
    return bar;
}

void ReportOutputWindow::buildToolbar() {
    // Three bands side by side, that go onto rows of their own when the window is too narrow
    // for them (a large system font): a command never hides behind the toolbar's ».
    QToolBar* bar = addBand(QStringLiteral("Report"), "reportToolbar");

    first_ = addCommand(QStringLiteral("&First"), "actionFirstPage",
                        QKeySequence(Qt::CTRL | Qt::Key_Home), &ReportOutputWindow::firstPage);
    previous_ = addCommand(QStringLiteral("&Previous"), "actionPreviousPage",
                           QKeySequence(Qt::Key_PageUp), &ReportOutputWindow::previousPage);
    next_ = addCommand(QStringLiteral("&Next"), "actionNextPage", QKeySequence(Qt::Key_PageDown),
                       &ReportOutputWindow::nextPage);
    last_ = addCommand(QStringLiteral("&Last"), "actionLastPage",
                       QKeySequence(Qt::CTRL | Qt::Key_End), &ReportOutputWindow::lastPage);
    bar->addAction(first_);
    bar->addAction(previous_);

    auto* pageLabel = new QLabel(QStringLiteral(" P&age "), bar);
    pageNumber_ = new QSpinBox(bar);
    pageNumber_->setObjectName(QStringLiteral("pageNumber"));
    pageNumber_->setAccessibleName(QStringLiteral("Page"));
    // Without keyboard tracking the value changes only when the entry is finished, so typing 12
    // does not show page 1 on the way.
    pageNumber_->setKeyboardTracking(false);
    pageLabel->setBuddy(pageNumber_);
    pageTotal_ = new QLabel(bar);
    pageTotal_->setObjectName(QStringLiteral("pageTotal"));
    // The box counts from 1 and setCurrentPage() from 0. updateControls() blocks this signal while
    // it sets the box itself.
    connect(pageNumber_, &QSpinBox::valueChanged, this,
            [this](int value) { setCurrentPage(value - 1); });
    bar->addWidget(pageLabel);
    bar->addWidget(pageNumber_);
    bar->addWidget(pageTotal_);
    bar->addAction(next_);
    bar->addAction(last_);

    bar = addBand(QStringLiteral("Zoom"), "reportZoomToolbar");
    bar->addAction(addCommand(QStringLiteral("Zoom &Out"), "actionZoomOut", QKeySequence::ZoomOut,
                              &ReportOutputWindow::zoomOut));
    zoomChoice_ = new QComboBox(bar);
    zoomChoice_->setObjectName(QStringLiteral("zoomChoice"));
    zoomChoice_->setAccessibleName(QStringLiteral("Zoom"));
    zoomChoice_->addItem(QStringLiteral("Fit Width"), kFitWidth);
    zoomChoice_->addItem(QStringLiteral("Fit Page"), kFitPage);
    for (int step : kZoomSteps) {
        zoomChoice_->addItem(QStringLiteral("%1%").arg(step), step);
    }
    // activated comes only from a choice by the user, so applyZoom() can set the index without
    // coming back here.
    connect(zoomChoice_, &QComboBox::activated, this, [this](int index) {
        const int value = zoomChoice_->itemData(index).toInt();
        if (value == kFitWidth) {
            setZoomMode(ZoomMode::FitWidth);
        } else if (value == kFitPage) {
            setZoomMode(ZoomMode::FitPage);
        } else {
            setZoomPercent(value);
        }
    });
    bar->addWidget(zoomChoice_);
    bar->addAction(addCommand(QStringLiteral("Zoom &In"), "actionZoomIn", QKeySequence::ZoomIn,
                              &ReportOutputWindow::zoomIn));

    bar = addBand(QStringLiteral("Output"), "reportOutputToolbar");
    bar->addAction(addCommand(QStringLiteral("P&rint..."), "actionPrint", QKeySequence::Print,
                              &ReportOutputWindow::print));
    bar->addAction(addCommand(QStringLiteral("&Save as PDF..."), "actionSaveAsPdf",
                              QKeySequence::Save, &ReportOutputWindow::saveAsPdf));
    bar->addSeparator();
    bar->addAction(addCommand(QStringLiteral("&Close"), "actionClose", QKeySequence(Qt::Key_Escape),
                              &ReportOutputWindow::closeWindow));
}

// Works out from the size hints which bands start a new row. In a window 800 wide, bands of 400,
// 300 and 250 fill 400, then 700; the third would make 950, so it breaks and its row starts at
// 250.
void ReportOutputWindow::flowToolbars() {
    // Each band goes on the row of the one before while the row has room for it.
    const int room = width();
    int used = 0;
    for (size_t i = 0; i < bands_.size(); ++i) {
        const int needed = bands_[i]->sizeHint().width();
        // The first band never gets a break, even when it alone is wider than the window.
        const bool breakHere = i > 0 && used + needed > room;
        used = breakHere ? needed : used + needed;
        // Only breaks that differ from the last time are changed, as this runs on every resize and
        // every updateControls().
        if (breakHere != breakBefore_[i]) {
            breakBefore_[i] = breakHere;
            if (breakHere) {
                insertToolBarBreak(bands_[i]);
            } else {
                removeToolBarBreak(bands_[i]);
            }
        }
    }
}

void ReportOutputWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    flowToolbars();
}

void ReportOutputWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // A new font or style changes the bands' size hints, so the rows are worked out again though
    // the window kept its width.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        flowToolbars();
    }
}

int ReportOutputWindow::pageCount() const {
    return layout_->pageCount();
}

int ReportOutputWindow::currentPage() const {
    return view_->page();
}

// Takes any number and clamps it to the pages there are now, so previousPage() on page 0 asks for
// -1 and stays on 0. Choosing a page also drops a pending jump to the last one, which would
// otherwise pull the user away later.
void ReportOutputWindow::setCurrentPage(int page) {
    stopWaitingForLast();
    view_->setPage(std::clamp(page, 0, std::max(0, pageCount() - 1)));
    // Each page is shown from its top, wherever the one before was scrolled to.
    scroll_->verticalScrollBar()->setValue(0);
    updateControls();
}

// addCommand() takes a member function returning void, while close() returns bool, hence this
// wrapper.
void ReportOutputWindow::closeWindow() {
    close();
}

void ReportOutputWindow::firstPage() {
    setCurrentPage(0);
}

void ReportOutputWindow::previousPage() {
    setCurrentPage(currentPage() - 1);
}

void ReportOutputWindow::nextPage() {
    setCurrentPage(currentPage() + 1);
}

void ReportOutputWindow::lastPage() {
    // After a failure no more pages will come, so the last one laid out is the last there is.
    if (layout_->isComplete() || !layout_->failure().isEmpty()) {
        setCurrentPage(pageCount() - 1);
        return;
    }
    // The last page is not known yet: it is shown as soon as it is.
    if (!waitingForLast_) {
        // layoutGrew() makes the jump when the layout is complete. Until then the hourglass stays,
        // unless a page is chosen, the layout fails or the window closes.
        waitingForLast_ = true;
        services_.setMousePointer(PointerHourglass);
    }
}

// Does nothing when no wait is on, so it can be called from anywhere without resetting a pointer
// that someone else has set.
void ReportOutputWindow::stopWaitingForLast() {
    if (waitingForLast_) {
        waitingForLast_ = false;
        services_.setMousePointer(PointerDefault);
    }
}

// Runs on each grown() signal and is also called by waitForLayout() after a failure.
void ReportOutputWindow::layoutGrew() {
    const QString failure = layout_->failure();
    if (!failure.isEmpty() && !failureShown_) {
        // Set before the box opens, so a further call made while it is open cannot bring up a
        // second one.
        failureShown_ = true;
        stopWaitingForLast();
        services_.messageBox(
            QStringLiteral("The report \"%1\" could not be laid out to its end: %2")
                .arg(layout_->definition().title, failure),
            MsgExclamation, kReportBoxTitle);
    }
    // setCurrentPage() also clears the wait and gives the pointer back.
    if (waitingForLast_ && layout_->isComplete()) {
        setCurrentPage(pageCount() - 1);
    }
    updateControls();
    // The page shown may have changed: its rows now from the whole layout, its page count
    // now known.
    view_->update();
}

void ReportOutputWindow::updateControls() {
    const int page = currentPage();
    // True when no more pages will come, so a failed layout counts as well and its page total
    // loses the ellipsis.
    const bool complete = layout_->isComplete() || !layout_->failure().isEmpty();
    first_->setEnabled(page > 0);
    previous_->setEnabled(page > 0);
    next_->setEnabled(page + 1 < pageCount());
    // Last stays enabled during the layout even on the last page known so far, because lastPage()
    // can wait for the real one. Next has nothing to go to there.
    last_->setEnabled(page + 1 < pageCount() || !complete);
    // Setting the range or value can emit valueChanged, which would call setCurrentPage() and so
    // this method again from within itself.
    const QSignalBlocker block(pageNumber_);
    // The range is set before the value, as the box cuts values to its range: with an old range of
    // 1 to 3, page 5 would end up as 3.
    pageNumber_->setRange(1, std::max(1, pageCount()));
    pageNumber_->setValue(page + 1);
    const QString total = QLocale().toString(pageCount());
    pageTotal_->setText(complete ? QStringLiteral(" of %1 ").arg(total)
                                 : QStringLiteral(" of %1\u2026 ").arg(total));
    pageTotal_->setToolTip(complete ? QString()
                                    : QStringLiteral("The report is still being laid out"));
    // A longer page total widens its band, which may then no longer fit on its row.
    flowToolbars();
    const std::int64_t rows = layout_->rowCount();
    albums_->setText(rows == 1
                         ? QStringLiteral("1 album")
                         : QStringLiteral("%1 albums").arg(QLocale().toString(qlonglong(rows))));
    if (complete) {
        statusBar()->clearMessage();
    } else {
        statusBar()->showMessage(QStringLiteral("Laying out the report\u2026"));
    }
}

// Derived from the scale in use, so it holds in the fit modes too: a scale of 2.0 pixels per
// point, divided by 96/72, gives 150.
int ReportOutputWindow::zoomPercent() const {
    return int(std::lround(view_->scale() / kPixelsPerPointAt100 * 100.0));
}

void ReportOutputWindow::setZoomPercent(int percent) {
    zoomMode_ = ZoomMode::Percent;
    percent_ = std::clamp(percent, kZoomSteps.front(), kZoomSteps.back());
    applyZoom();
}

void ReportOutputWindow::setZoomMode(ZoomMode mode) {
    zoomMode_ = mode;
    applyZoom();
}

// Goes to the next step above the zoom in use, also from a fit: 113 goes to 125, and the mode
// becomes Percent. At 400 or more nothing happens.
void ReportOutputWindow::zoomIn() {
    const int now = zoomPercent();
    for (int step : kZoomSteps) {
        if (step > now) {
            setZoomPercent(step);
            return;
        }
    }
}

// The steps are searched from the largest down, so 113 goes to 100. At 25 there is no smaller step
// and the zoom stays.
void ReportOutputWindow::zoomOut() {
    const int now = zoomPercent();
    for (auto it = kZoomSteps.rbegin(); it != kZoomSteps.rend(); ++it) {
        if (*it < now) {
            setZoomPercent(*it);
            return;
        }
    }
}

void ReportOutputWindow::applyZoom() {
    const QSizeF paper = layout_->format().size;
    // The room without scroll bars, less the vertical one that a fitted width always needs,
    // so the fit does not flicker as the bar comes and goes.
    const QSize room = scroll_->maximumViewportSize();
    // One pixel to spare, as the view rounds the paper up to whole pixels.
    const double desk = 2.0 * ReportPageView::kDeskMargin + 1;
    // Screen pixels per point of paper: at 150% this is 2.0, so a paper 612 points wide takes 1224
    // pixels.
    double scale = percent_ / 100.0 * kPixelsPerPointAt100;
    // A percentage that is not one of the steps gives -1, which leaves the combo box without a
    // selection.
    int choice = zoomChoice_->findData(percent_);
    if (zoomMode_ == ZoomMode::FitWidth) {
        const double width = room.width() - scroll_->verticalScrollBar()->sizeHint().width() - desk;
        scale = width / paper.width();
        choice = zoomChoice_->findData(kFitWidth);
    } else if (zoomMode_ == ZoomMode::FitPage) {
        // The tighter direction decides. With 918 x 594 pixels left for a paper of 612 x 792
        // points the ratios are 1.5 and 0.75, so the scale is 0.75, about 56%.
        scale = std::min((room.width() - desk) / paper.width(),
                         (room.height() - desk) / paper.height());
        choice = zoomChoice_->findData(kFitPage);
    }
    // Never smaller than the smallest step, however small the window.
    view_->setScale(std::max(scale, kZoomSteps.front() / 100.0 * kPixelsPerPointAt100));
    zoomChoice_->setCurrentIndex(choice);
}

bool ReportOutputWindow::eventFilter(QObject* watched, QEvent* event) {
    // A fixed percentage does not depend on the window's size, so only the fit modes react. The
    // event is passed on either way.
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize &&
        zoomMode_ != ZoomMode::Percent) {
        applyZoom();
    }
    return QMainWindow::eventFilter(watched, event);
}

void ReportOutputWindow::closeEvent(QCloseEvent* event) {
    // Gives the pointer back at once, without waiting for the destructor.
    stopWaitingForLast();
    QMainWindow::closeEvent(event);
}

void ReportOutputWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (windowTitle().isEmpty()) {
        clearShownWindowTitle(*this);
    }
}

} // namespace cw
