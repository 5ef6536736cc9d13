// Printing a report and saving it as PDF.
#include "reports/report_layout.h"
#include "reports/report_output_window.h"
#include "reports/report_pdf_writer.h"
#include "services/busy_pointer.h"
#include "services/window_printer.h"
#include "services/window_services.h"
#include "store/temp_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QProgressDialog>
#include <QSaveFile>
#include <QTemporaryFile>
#include <exception>
#include <stdexcept>

namespace cw {
namespace {

// The paper fitted into the device's page, centred, keeping its proportions.
QRectF fitted(QSizeF paper, QSizeF page) {
    // The smaller ratio wins, so neither side runs over the page. For a paper of 612 x 792 points
    // on a page of 1224 x 1600 device units the ratios are 2.0 and about 2.02; s is 2.0, the paper
    // covers 1224 x 1584, and the 16 units left over go half above and half below.
    const double s = std::min(page.width() / paper.width(), page.height() / paper.height());
    const QSizeF size = paper * s;
    return QRectF(QPointF((page.width() - size.width()) / 2, (page.height() - size.height()) / 2),
                  size);
}

// Pages first..last (1-based, 0 for the ends) as 0-based pages within the report.
std::pair<int, int> pageRange(int firstPage, int lastPage, int pageCount) {
    // Out-of-range requests are pulled into the report rather than refused. With 10 pages, 3 and 0
    // give {2, 9}, while 8 and 4 give {7, 7}, as the last page is never let fall before the first.
    // pageCount must be at least 1, or the clamp bounds would cross.
    const int first = std::clamp(firstPage > 0 ? firstPage - 1 : 0, 0, pageCount - 1);
    const int last = std::clamp(lastPage > 0 ? lastPage - 1 : pageCount - 1, first, pageCount - 1);
    return {first, last};
}

} // namespace

// Returns true only when every page is laid out; false means that the layout failed or the user
// cancelled. Savers and printers call it first, because page ranges are clamped against a page
// count that is final only then. The wait runs a local event loop, so grown() and the Cancel
// button are still handled.
bool ReportOutputWindow::waitForLayout(const QString& doing) {
    auto failed = [this] {
        return !layout_->failure().isEmpty();
    };
    if (!layout_->isComplete() && !failed()) {
        // The range 0 to 0 shows a busy bar without a percentage, as the number of pages still to
        // come is not known.
        QProgressDialog progress(doing, QStringLiteral("Cancel"), 0, 0, this);
        progress.setWindowTitle(kReportBoxTitle);
        progress.setWindowModality(Qt::ApplicationModal);
        progress.setMinimumDuration(300);
        progress.setValue(0);
        QEventLoop loop;
        // grown() also fires for pages in between, so the loop ends only on the last page or a
        // failure. The loop is the context object, so the connection goes with it and the lambda
        // cannot run once its captured locals are gone.
        connect(layout_.get(), &ReportLayout::grown, &loop, [&] {
            if (layout_->isComplete() || failed()) {
                loop.quit();
            }
        });
        // Cancel ends the wait, not the layout. The function then returns false, unless the layout
        // was completed in the meantime.
        connect(&progress, &QProgressDialog::canceled, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (failed()) {
        layoutGrew(); // says why, once
        return false;
    }
    return layout_->isComplete();
}

// Paints the 0-based pages first to last, both included, onto a painter already begun on device.
// Returns false when cancelled and throws when a page cannot be started or read; ending or
// aborting the job is left to the caller. Device must offer newPage(), width() and height().
template <class Device>
bool ReportOutputWindow::paintPages(Device& device, QPainter& painter, int first, int last,
                                    const QString& doing) {
    // Long jobs show their progress and can be cancelled; the rest of the program waits.
    QProgressDialog progress(doing, QStringLiteral("Cancel"), 0, last - first + 1, this);
    progress.setWindowTitle(kReportBoxTitle);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(500);
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    for (int page = first; page <= last; ++page) {
        // Beginning the painter has already opened the first page, so a new one is started only
        // between pages: three pages take two calls.
        if (page > first && !device.newPage()) {
            throw std::runtime_error("a new page could not be started");
        }
        const QRectF paper =
            fitted(layout_->format().size, QSizeF(device.width(), device.height()));
        layout_->paintPage(page, painter, paper);
        // Events are handled a few times a second, not on every page: the window repaints
        // and Cancel answers, without the event loop slowing the job down.
        if (sinceEvents.elapsed() >= 100) {
            // On a modal dialog setValue() also handles pending events, so a click on Cancel is
            // seen by the check below. The value counts pages done: with first 4 and page 6 it is
            // 3.
            progress.setValue(page - first + 1);
            sinceEvents.restart();
            if (progress.wasCanceled()) {
                return false;
            }
        }
    }
    // Reaching the maximum makes the dialog reset and hide itself, also after a job too short to
    // have reported any progress.
    progress.setValue(last - first + 1);
    return true;
}

// The common path of savePdf() and print(): writes the chosen pages to an open device. Both
// callers take false as a cancelled job and say nothing; failures reach them as exceptions.
bool ReportOutputWindow::writePdf(QIODevice& out, int firstPage, int lastPage,
                                  const QPageLayout& paper, const QString& doing) {
    const auto [first, last] = pageRange(firstPage, lastPage, pageCount());
    // Long jobs show their progress and can be cancelled; the rest of the program waits.
    QProgressDialog progress(doing, QStringLiteral("Cancel"), 0, last - first + 1, this);
    progress.setWindowTitle(kReportBoxTitle);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(500);
    // processEvents() lets a click on Cancel arrive while the pages are being written; from then
    // on the callback returns false.
    return writeReportPdf(*layout_, out, first, last, paper, [&](int done) {
        progress.setValue(done);
        QCoreApplication::processEvents();
        return !progress.wasCanceled();
    });
}

// Returns true only once the finished PDF stands at path. A failure to open, write or commit shows
// a message box and returns false; a cancelled job returns false without one.
bool ReportOutputWindow::savePdf(const QString& path, int firstPage, int lastPage) {
    if (!waitForLayout(QStringLiteral("Laying out the report before saving it\u2026"))) {
        return false;
    }
    const BusyPointer busy(services_);
    auto refuse = [&](const QString& reason) {
        // busy is still in scope while the box is open, so the pointer is set back by hand first.
        services_.setMousePointer(PointerDefault);
        services_.messageBox(
            QStringLiteral("The report cannot be saved as \"%1\": %2.").arg(path, reason),
            MsgExclamation, kReportBoxTitle);
        return false;
    };
    // A temporary file beside the PDF takes its place only when every page is in it, so a
    // cancelled or failed save leaves no half PDF and the file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return refuse(file.errorString().toLower());
    }
    bool complete = false;
    try {
        // The page layout has no margins because the painted page is the whole sheet, with the
        // margins of PageFormat already inside it.
        complete = writePdf(
            file, firstPage, lastPage,
            QPageLayout(layout_->format().pageSize(), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)),
            QStringLiteral("Saving the report as PDF..."));
    } catch (const std::exception& e) {
        file.cancelWriting();
        return refuse(QString::fromUtf8(e.what()));
    }
    if (!complete) {
        file.cancelWriting();
        return false;
    }
    // commit() puts the new file in place of the old one, and it also reports write errors that
    // went unnoticed earlier, such as a full disk.
    if (!file.commit()) {
        return refuse(file.errorString().toLower());
    }
    return true;
}

// Paints straight onto the printer, whereas print() goes by way of a PDF. The page numbers are
// 1-based, with 0 for either end of the report.
bool ReportOutputWindow::printTo(QPrinter& printer, int firstPage, int lastPage) {
    if (!waitForLayout(QStringLiteral("Laying out the report before printing it\u2026"))) {
        return false;
    }
    const BusyPointer busy(services_);
    auto refuse = [&](const QString& prompt) {
        services_.setMousePointer(PointerDefault);
        services_.messageBox(prompt, MsgExclamation, kReportBoxTitle);
        return false;
    };
    const auto [first, last] = pageRange(firstPage, lastPage, pageCount());
    QPainter painter;
    if (!painter.begin(&printer)) {
        return refuse(QStringLiteral("Unable to print the report."));
    }
    try {
        if (!paintPages(printer, painter, first, last, QStringLiteral("Printing the report..."))) {
            // The abort comes before end(), which would otherwise finish the job with the pages
            // painted so far.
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
    // Ending the painter closes the print job, so trouble at this last step still counts as a
    // failure.
    if (!painter.end()) {
        return refuse(QStringLiteral("Unable to print the report."));
    }
    return true;
}

// Waits for the layout before asking for a printer, since the request carries the page count. The
// choice then leads either to savePdf(), when a file was chosen as the output, or to a temporary
// PDF handed to printDocument().
void ReportOutputWindow::print() {
    if (!waitForLayout(QStringLiteral("Laying out the report before printing it\u2026"))) {
        return;
    }
    const QString title = layout_->definition().title;
    PrintRequest request;
    request.title = QStringLiteral("Print Report");
    request.documentName = title;
    request.pageCount = pageCount();
    request.currentPage = currentPage() + 1;
    request.pageLayout =
        QPageLayout(layout_->format().pageSize(), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
    const std::optional<PrintChoice> choice = services_.choosePrinter(this, request);
    if (!choice) {
        return;
    }
    if (!choice->outputFile.isEmpty()) {
        savePdf(choice->outputFile, choice->firstPage, choice->lastPage);
        return;
    }
    // The pointer needs no reset here: the BusyPointer below lives inside the try block and is
    // destroyed before a handler runs.
    auto refuse = [&](const QString& reason) {
        services_.messageBox(QStringLiteral("Unable to print the report: %1").arg(reason),
                             MsgExclamation, kReportBoxTitle);
    };
    // The pages go to the queue as one PDF, by the same submission as the window's print,
    // which hears whether the queue took the job.
    QTemporaryFile file(QDir(tempFolder()).filePath(QStringLiteral("cratewise-report-XXXXXX.pdf")));
    // The temporary file is removed when this function returns, on every path, so printDocument()
    // must be done with it by then.
    if (!file.open()) {
        refuse(QStringLiteral("no temporary file can be made in \"%1\": %2.")
                   .arg(tempFolder(), file.errorString().toLower()));
        return;
    }
    try {
        const QPageLayout paper =
            choice->pageLayout.isValid() ? choice->pageLayout : request.pageLayout;
        if (!writePdf(file, choice->firstPage, choice->lastPage, paper,
                      QStringLiteral("Printing the report..."))) {
            return;
        }
        // printDocument() gets the file's name, not this open object, so bytes still in the buffer
        // must be written out first.
        if (!file.flush()) {
            throw std::runtime_error(file.errorString().toStdString());
        }
        const BusyPointer busy(services_);
        services_.printDocument(file.fileName(),
                                PrintJob{choice->printer, title, choice->copies, choice->collate});
    } catch (const PrintError& e) {
        // A PrintError's reason goes into the message as it stands; the text of other exceptions
        // gets a full stop added.
        refuse(e.reason());
    } catch (const std::exception& e) {
        refuse(QString::fromUtf8(e.what()) + QLatin1Char('.'));
    }
}

void ReportOutputWindow::saveAsPdf() {
    QString name = layout_->definition().title;
    // A slash would be read as a folder separator: "Rock/Pop" is offered as "Rock-Pop.pdf" in the
    // home folder, not as "Pop.pdf" in a folder "Rock".
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    const QString path = services_.chooseSaveFile(
        this, QStringLiteral("Save Report as PDF"),
        QDir::home().filePath(name + QStringLiteral(".pdf")), QStringLiteral("PDF files (*.pdf)"));
    if (!path.isEmpty()) {
        savePdf(path);
    }
}

} // namespace cw
