/*
 * Shows a finished report layout in a window with page turning and zoom, and sends it to a printer
 * or a PDF file. The window owns the layout, while the page view holds the current page and scale.
 * Toolbar commands run through addCommand's guarded handler; page changes meet in setCurrentPage
 * and zoom changes in applyZoom, which also bring the controls into step. Printing and saving each
 * prepare a device and then share paintPages, which reports cancelling by its result and errors by
 * exceptions.
 */
#include "report_output_window.h"

#include "app/handler_guard.h"
#include "app/window_services.h"
#include "native_window_title.h"
#include "report_layout.h"
#include "report_page_view.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolBar>
#include <array>
#include <cmath>
#include <exception>

namespace cw {
namespace {

// Must stay in ascending order: zoomIn takes the first larger step, zoomOut searches from the
// back, and the first and last entries are the zoom limits.
constexpr std::array<int, 9> kZoomSteps{25, 50, 75, 100, 125, 150, 200, 300, 400};
// The two fit choices share the combo box's item data with the percentages; being negative, they
// cannot be mistaken for one.
constexpr int kFitWidth = -1;
constexpr int kFitPage = -2;
// At 100% a point of paper is a point on a 96-dpi screen.
constexpr double kPixelsPerPointAt100 = 96.0 / 72.0;

// The paper fitted into the device's page, centred, keeping its proportions.
QRectF fitted(QSizeF paper, QSizeF page) {
    // A4, 595 x 842, on a page of 1190 x 1700 has ratios 2 and about 2.02. The smaller, 2, gives
    // 1190 x 1684, leaving 8 above and below.
    const double s = std::min(page.width() / paper.width(), page.height() / paper.height());
    const QSizeF size = paper * s;
    return QRectF(QPointF((page.width() - size.width()) / 2, (page.height() - size.height()) / 2),
                  size);
}

// The hourglass while a long job runs, the arrow again however it ends.
class BusyPointer {
public:
    // The earlier pointer is not remembered, so an inner BusyPointer would bring back the arrow
    // while an outer job still runs.
    explicit BusyPointer(WindowServices& services) : services_(services) {
        services_.setMousePointer(PointerHourglass);
    }
    ~BusyPointer() { services_.setMousePointer(PointerDefault); }
    // A copy would restore the arrow when it is destroyed, before the job itself is over.
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

private:
    WindowServices& services_;
};

} // namespace

// The layout must not be null, as it is used at once. The services are kept by reference and must
// outlive the window.
ReportOutputWindow::ReportOutputWindow(std::unique_ptr<ReportLayout> layout,
                                       WindowServices& services, QWidget* parent)
    : QMainWindow(parent, Qt::Window), layout_(std::move(layout)), services_(services) {
    setObjectName(QStringLiteral("reportOutputWindow"));
    // Closing deletes the window, so it has to be created with new and must not be touched after
    // it closes.
    setAttribute(Qt::WA_DeleteOnClose);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("reportScroll"));
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll_->setBackgroundRole(QPalette::Dark);
    view_ = new ReportPageView(*layout_);
    // The scroll area takes ownership of the view, which is why the view is created without a
    // parent.
    scroll_->setWidget(view_);
    // The viewport is watched instead of the window, as its size is what the fit modes depend on.
    scroll_->viewport()->installEventFilter(this);
    setCentralWidget(scroll_);

    // Has to come before applyZoom() and updateControls(), which use the combo box, page field and
    // actions made here.
    buildToolbar();
    auto* albums = new QLabel(
        layout_->rowCount() == 1
            ? QStringLiteral("1 album")
            : QStringLiteral("%1 albums").arg(QLocale().toString(qlonglong(layout_->rowCount()))),
        this);
    albums->setObjectName(QStringLiteral("albumCount"));
    statusBar()->addPermanentWidget(albums);

    // Keeps the keyboard on the page at first, not in the page number or zoom field.
    scroll_->setFocus();
    applyZoom();
    updateControls();
}

ReportOutputWindow::~ReportOutputWindow() = default;

QAction* ReportOutputWindow::addCommand(const QString& text, const char* objectName,
                                        const QKeySequence& key,
                                        void (ReportOutputWindow::*slot)()) {
    auto* action = new QAction(text, this);
    action->setObjectName(QString::fromLatin1(objectName));
    if (!key.isEmpty()) {
        action->setShortcut(key);
        // The tooltip drops the mnemonic mark and adds the shortcut, so "&First" becomes "First
        // (Ctrl+Home)" where the platform writes keys that way.
        action->setToolTip(QStringLiteral("%1 (%2)").arg(QString(text).remove(QLatin1Char('&')),
                                                         key.toString(QKeySequence::NativeText)));
    }
    connect(action, &QAction::triggered, this,
            [this, slot] { runGuarded(services_, [this, slot] { (this->*slot)(); }); });
    // Adding the action to the window as well makes its shortcut work independently of the
    // toolbar.
    addAction(action);
    return action;
}

void ReportOutputWindow::buildToolbar() {
    auto* bar = addToolBar(QStringLiteral("Report"));
    bar->setObjectName(QStringLiteral("reportToolbar"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);

    first_ = addCommand(QStringLiteral("&First"), "actionFirstPage",
                        QKeySequence(Qt::CTRL | Qt::Key_Home), &ReportOutputWindow::firstPage);
    previous_ = addCommand(QStringLiteral("&Previous"), "actionPreviousPage",
                           QKeySequence(Qt::Key_PageUp), &ReportOutputWindow::previousPage);
    next_ = addCommand(QStringLiteral("&Next"), "actionNextPage", QKeySequence(Qt::Key_PageDown),
                       &ReportOutputWindow::nextPage);
    last_ = addCommand(QStringLiteral("&Last"), "actionLastPage",
                       QKeySequence(Qt::CTRL | Qt::Key_End), &ReportOutputWindow::lastPage);
    // The order of these calls is the order on the bar; the page field goes between Previous and
    // Next.
    bar->addAction(first_);
    bar->addAction(previous_);

    auto* pageLabel = new QLabel(QStringLiteral(" P&age "), bar);
    pageNumber_ = new QSpinBox(bar);
    pageNumber_->setObjectName(QStringLiteral("pageNumber"));
    pageNumber_->setAccessibleName(QStringLiteral("Page"));
    // Users count pages from 1. The inner max keeps the range valid if there were no pages.
    pageNumber_->setRange(1, std::max(1, pageCount()));
    // Without this, typing 12 would jump to page 1 before going on to page 12.
    pageNumber_->setKeyboardTracking(false);
    // Lets the "a" mnemonic in the label move the focus to the page field.
    pageLabel->setBuddy(pageNumber_);
    pageTotal_ = new QLabel(QStringLiteral(" of %1 ").arg(QLocale().toString(pageCount())), bar);
    pageTotal_->setObjectName(QStringLiteral("pageTotal"));
    // Connected after the range is set, because raising the minimum from 0 to 1 changes the value
    // and would already call setCurrentPage.
    connect(pageNumber_, &QSpinBox::valueChanged, this,
            [this](int value) { setCurrentPage(value - 1); });
    bar->addWidget(pageLabel);
    bar->addWidget(pageNumber_);
    bar->addWidget(pageTotal_);
    bar->addAction(next_);
    bar->addAction(last_);
    bar->addSeparator();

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
    // activated fires only on a user's choice, so the setCurrentIndex call in applyZoom does not
    // come back here.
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
    bar->addSeparator();
    bar->addAction(addCommand(QStringLiteral("P&rint..."), "actionPrint", QKeySequence::Print,
                              &ReportOutputWindow::print));
    bar->addAction(addCommand(QStringLiteral("&Save as PDF..."), "actionSaveAsPdf",
                              QKeySequence::Save, &ReportOutputWindow::saveAsPdf));
    bar->addSeparator();
    bar->addAction(addCommand(QStringLiteral("&Close"), "actionClose", QKeySequence(Qt::Key_Escape),
                              &ReportOutputWindow::closeWindow));
}

int ReportOutputWindow::pageCount() const {
    return layout_->pageCount();
}

int ReportOutputWindow::currentPage() const {
    return view_->page();
}

// Takes any number and clamps it, so previousPage and nextPage can step past either end without a
// check. The inner max keeps the upper bound from falling below the lower one.
void ReportOutputWindow::setCurrentPage(int page) {
    view_->setPage(std::clamp(page, 0, std::max(0, pageCount() - 1)));
    // Each page starts at its top, even when the last one was scrolled down.
    scroll_->verticalScrollBar()->setValue(0);
    updateControls();
}

// Wraps close(), whose bool result does not fit the void member function that addCommand expects.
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
    setCurrentPage(pageCount() - 1);
}

void ReportOutputWindow::updateControls() {
    const int page = currentPage();
    first_->setEnabled(page > 0);
    previous_->setEnabled(page > 0);
    // The page is 0-based: on the last of 5 pages, 4 + 1 is not below 5, so Next and Last are
    // disabled.
    next_->setEnabled(page + 1 < pageCount());
    last_->setEnabled(page + 1 < pageCount());
    // Blocks the field's valueChanged signal, which would otherwise call setCurrentPage again from
    // within this update.
    const QSignalBlocker block(pageNumber_);
    pageNumber_->setValue(page + 1);
}

// Works back from the scale the view really has, so it is also right in the fit modes: 2 pixels
// per point is 150%. Rounding matters, as 99.99 cut to 99 would make zoomIn choose 100 again.
int ReportOutputWindow::zoomPercent() const {
    return int(std::lround(view_->scale() / kPixelsPerPointAt100 * 100.0));
}

// An explicit percentage ends any fit mode, so later resizing leaves the scale alone.
void ReportOutputWindow::setZoomPercent(int percent) {
    zoomMode_ = ZoomMode::Percent;
    percent_ = std::clamp(percent, kZoomSteps.front(), kZoomSteps.back());
    applyZoom();
}

void ReportOutputWindow::setZoomMode(ZoomMode mode) {
    zoomMode_ = mode;
    applyZoom();
}

// Starts from what is shown, not from percent_: a fitted page at 90% goes to 100%. At the largest
// step nothing changes.
void ReportOutputWindow::zoomIn() {
    const int now = zoomPercent();
    for (int step : kZoomSteps) {
        if (step > now) {
            setZoomPercent(step);
            return;
        }
    }
}

// The mirror of zoomIn: from a fitted 90% it goes to 75%, and at the smallest step nothing
// happens.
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
    // Starts from the plain percentage, which the fit modes below replace; 150% gives 2 pixels per
    // point.
    double scale = percent_ / 100.0 * kPixelsPerPointAt100;
    // For a percentage that is not in the list, such as 110, findData returns -1 and the box then
    // shows no selection.
    int choice = zoomChoice_->findData(percent_);
    if (zoomMode_ == ZoomMode::FitWidth) {
        // With a room of 900 pixels, a bar of 16 and a desk of 33, 851 pixels remain; A4 at 595
        // points then gets a scale of about 1.43, or 107%.
        const double width = room.width() - scroll_->verticalScrollBar()->sizeHint().width() - desk;
        scale = width / paper.width();
        choice = zoomChoice_->findData(kFitWidth);
    } else if (zoomMode_ == ZoomMode::FitPage) {
        // The whole page has to be visible, so the tighter of width and height decides and no
        // scroll bar is allowed for.
        scale = std::min((room.width() - desk) / paper.width(),
                         (room.height() - desk) / paper.height());
        choice = zoomChoice_->findData(kFitPage);
    }
    // Never smaller than the smallest step, however small the window.
    view_->setScale(std::max(scale, kZoomSteps.front() / 100.0 * kPixelsPerPointAt100));
    zoomChoice_->setCurrentIndex(choice);
}

bool ReportOutputWindow::eventFilter(QObject* watched, QEvent* event) {
    // A fixed percentage does not depend on the room, so resizing matters only to the fit modes.
    // The event is passed on in either case, as the scroll area needs it too.
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize &&
        zoomMode_ != ZoomMode::Percent) {
        applyZoom();
    }
    return QMainWindow::eventFilter(watched, event);
}

void ReportOutputWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The title is checked on each show, after the base class has handled the event.
    if (windowTitle().isEmpty()) {
        clearShownWindowTitle(*this);
    }
}

// Paints pages first to last, 0-based and inclusive, with a painter that the caller has already
// begun and must end itself. False means the user cancelled; errors leave as exceptions, so the
// caller must catch them to undo its output.
template <class Device>
bool ReportOutputWindow::paintPages(Device& device, QPainter& painter, int first, int last,
                                    const QString& doing) {
    // Long jobs show their progress and can be cancelled; the rest of the program waits.
    QProgressDialog progress(doing, QStringLiteral("Cancel"), 0, last - first + 1, this);
    progress.setWindowTitle(kReportBoxTitle);
    // Blocks the other windows, so nobody can turn pages, start a second job or close this window
    // while the loop handles events.
    progress.setWindowModality(Qt::ApplicationModal);
    // Jobs expected to finish within half a second show no dialog.
    progress.setMinimumDuration(500);
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    for (int page = first; page <= last; ++page) {
        // The painter's begin() has opened the first sheet; another call before page first would
        // leave a blank one in front.
        if (page > first && !device.newPage()) {
            throw std::runtime_error("a new page could not be started");
        }
        const QRectF paper =
            fitted(layout_->format().size, QSizeF(device.width(), device.height()));
        layout_->paintPage(page, painter, paper);
        // Events are handled a few times a second, not on every page: the window repaints
        // and Cancel answers, without the event loop slowing the job down.
        if (sinceEvents.elapsed() >= 100) {
            // On a modal progress dialog setValue also handles pending events, so a click on
            // Cancel is seen by the test just below.
            progress.setValue(page - first + 1);
            sinceEvents.restart();
            if (progress.wasCanceled()) {
                return false;
            }
        }
    }
    // Reaching the maximum closes the dialog. With all pages painted, the job counts as complete.
    progress.setValue(last - first + 1);
    return true;
}

// Returns true only once the file is in place. Errors are shown before false is returned, so the
// caller has nothing left to report.
bool ReportOutputWindow::savePdf(const QString& path) {
    const BusyPointer busy(services_);
    auto refuse = [&](const QString& reason) {
        services_.setMousePointer(PointerDefault);
        services_.messageBox(
            QStringLiteral("The report cannot be saved as \"%1\": %2.").arg(path, reason),
            MsgExclamation, kReportBoxTitle);
        return false;
    };
    // The data goes to a temporary file first; a failed or cancelled save leaves an earlier PDF at
    // path as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return refuse(file.errorString().toLower());
    }
    QString failure;
    bool complete = false;
    {
        QPdfWriter writer(&file);
        writer.setPageSize(layout_->format().pageSize());
        // The layout's positions already include its margins, so the writer must not add its own.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        // Makes one device unit equal one point: Letter is 612 x 792 in both, and fitted() scales
        // by 1.
        writer.setResolution(72);
        writer.setTitle(layout_->definition().title);
        writer.setCreator(QStringLiteral("Cratewise 1.0"));
        QPainter painter;
        if (!painter.begin(&writer)) {
            failure = QStringLiteral("the PDF could not be started");
        } else {
            try {
                complete = paintPages(writer, painter, 0, pageCount() - 1,
                                      QStringLiteral("Saving the report as PDF..."));
            } catch (const std::exception& e) {
                // The exception stops here, so the painter is still ended and the unfinished file
                // dropped before the message appears.
                failure = QString::fromUtf8(e.what());
            }
            // The painter must end before the writer it paints on is destroyed at the close of
            // this block.
            painter.end();
        }
    }
    if (!failure.isEmpty() || !complete) {
        file.cancelWriting();
        return failure.isEmpty() ? false : refuse(failure);
    }
    if (!file.commit()) {
        return refuse(file.errorString().toLower());
    }
    return true;
}

// Takes 1-based page numbers, with 0 for an open end, and returns false after an error or a
// cancel.
bool ReportOutputWindow::printTo(QPrinter& printer, int firstPage, int lastPage) {
    const BusyPointer busy(services_);
    auto refuse = [&](const QString& prompt) {
        services_.setMousePointer(PointerDefault);
        services_.messageBox(prompt, MsgExclamation, kReportBoxTitle);
        return false;
    };
    const int first = std::clamp(firstPage > 0 ? firstPage - 1 : 0, 0, pageCount() - 1);
    // The lower bound is first, so a reversed range such as 5 to 2 prints page 5 alone. Clamping
    // needs at least one page, which pagination provides.
    const int last =
        std::clamp(lastPage > 0 ? lastPage - 1 : pageCount() - 1, first, pageCount() - 1);
    QPainter painter;
    if (!painter.begin(&printer)) {
        return refuse(QStringLiteral("Unable to print the report."));
    }
    try {
        if (!paintPages(printer, painter, first, last, QStringLiteral("Printing the report..."))) {
            // Cancelling drops the job without a message; the painter is ended after the abort.
            printer.abort();
            painter.end();
            return false;
        }
    } catch (const std::exception& e) {
        printer.abort();
        painter.end();
        return refuse(
            QStringLiteral("Unable to print the report: %1.").arg(QString::fromUtf8(e.what())));
    }
    // Some failures show up only when the job is closed, so this result is checked too.
    if (!painter.end()) {
        return refuse(QStringLiteral("Unable to print the report."));
    }
    return true;
}

void ReportOutputWindow::print() {
    QPrinter printer(QPrinter::HighResolution);
    // Makes the device area the full sheet, matching a layout whose size is that of the paper with
    // margins inside.
    printer.setFullPage(true);
    printer.setPageSize(layout_->format().pageSize());
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setDocName(layout_->definition().title);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Print Report"));
    dialog.setMinMax(1, pageCount());
    dialog.setOptions(QAbstractPrintDialog::PrintPageRange |
                      QAbstractPrintDialog::PrintCurrentPage | QAbstractPrintDialog::PrintToFile |
                      QAbstractPrintDialog::PrintShowPageSize);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    // Left at 0, both ends stay open and the whole report is printed.
    int first = 0;
    int last = 0;
    if (printer.printRange() == QPrinter::PageRange) {
        first = printer.fromPage();
        last = printer.toPage();
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        first = last = currentPage() + 1;
    }
    // The result can be ignored, as printTo has already told the user of any error.
    printTo(printer, first, last);
}

void ReportOutputWindow::saveAsPdf() {
    QString name = layout_->definition().title;
    // The title becomes a file name, where a slash would point into another folder.
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    QFileDialog dialog(this, QStringLiteral("Save Report as PDF"),
                       QDir::home().filePath(name + QStringLiteral(".pdf")),
                       QStringLiteral("PDF files (*.pdf)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Adds the ending when the user types a name without one.
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    savePdf(dialog.selectedFiles().constFirst());
}

} // namespace cw
