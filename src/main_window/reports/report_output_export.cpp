// Printing a report and saving it as PDF.
#include "main_window/reports/report_layout.h"
#include "main_window/reports/report_output_window.h"
#include "services/busy_pointer.h"
#include "services/window_services.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QSaveFile>
#include <exception>
#include <stdexcept>

namespace cw {
namespace {

// The paper fitted into the device's page, centred, keeping its proportions.
QRectF fitted(QSizeF paper, QSizeF page) {
    // The smaller ratio wins, so neither side overflows. Letter, 612 x 792, on a page of 1224 x
    // 2000 has ratios 2 and about 2.53; at 2 it becomes 1224 x 1584 and starts 208 from the top.
    const double s = std::min(page.width() / paper.width(), page.height() / paper.height());
    const QSizeF size = paper * s;
    return QRectF(QPointF((page.width() - size.width()) / 2, (page.height() - size.height()) / 2),
                  size);
}

} // namespace

// Works for the PDF writer and the printer alike, as both offer newPage(), width() and height().
// Pages are 0-based and last is included. Returns false on Cancel and throws when a page cannot be
// started or its rows cannot be read.
template <class Device>
bool ReportOutputWindow::paintPages(Device& device, QPainter& painter, int first, int last,
                                    const QString& doing) {
    // Long jobs show their progress and can be cancelled; the rest of the program waits.
    QProgressDialog progress(doing, QStringLiteral("Cancel"), 0, last - first + 1, this);
    progress.setWindowTitle(kReportBoxTitle);
    // Handling events inside the loop would otherwise let the user close this window, which
    // deletes it, in the middle of the job.
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(500);
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    for (int page = first; page <= last; ++page) {
        // Starting the painter has already opened the first page, so pages 0 to 2 need two calls.
        if (page > first && !device.newPage()) {
            throw std::runtime_error("a new page could not be started");
        }
        const QRectF paper =
            fitted(layout_->format().size, QSizeF(device.width(), device.height()));
        layout_->paintPage(page, painter, paper);
        // Events are handled a few times a second, not on every page: the window repaints
        // and Cancel answers, without the event loop slowing the job down.
        if (sinceEvents.elapsed() >= 100) {
            progress.setValue(page - first + 1);
            sinceEvents.restart();
            if (progress.wasCanceled()) {
                return false;
            }
        }
    }
    progress.setValue(last - first + 1);
    return true;
}

bool ReportOutputWindow::savePdf(const QString& path) {
    const BusyPointer busy(services_);
    auto refuse = [&](const QString& reason) {
        // The arrow comes back before the message box, because busy is still alive while the user
        // reads it.
        services_.setMousePointer(PointerDefault);
        services_.messageBox(
            QStringLiteral("The report cannot be saved as \"%1\": %2.").arg(path, reason),
            MsgExclamation, kReportBoxTitle);
        return false;
    };
    // QSaveFile writes to a temporary file, so an existing file at path stays untouched until
    // commit().
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return refuse(file.errorString().toLower());
    }
    // Two results are kept apart: a failure text means an error to report, while complete left
    // false without one means the user cancelled.
    QString failure;
    bool complete = false;
    {
        // The inner block makes the writer go away before the file is committed or cancelled.
        QPdfWriter writer(&file);
        writer.setPageSize(layout_->format().pageSize());
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        // At 72 dpi a device unit is one point, the layout's own unit, so the paper is painted at
        // about its natural scale.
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
                failure = QString::fromUtf8(e.what());
            }
            painter.end();
        }
    }
    // A cancelled job ends without a message, since the user asked for it.
    if (!failure.isEmpty() || !complete) {
        file.cancelWriting();
        return failure.isEmpty() ? false : refuse(failure);
    }
    if (!file.commit()) {
        return refuse(file.errorString().toLower());
    }
    return true;
}

// Page numbers are 1-based here, and 0 leaves that end of the range open.
bool ReportOutputWindow::printTo(QPrinter& printer, int firstPage, int lastPage) {
    const BusyPointer busy(services_);
    auto refuse = [&](const QString& prompt) {
        services_.setMousePointer(PointerDefault);
        services_.messageBox(prompt, MsgExclamation, kReportBoxTitle);
        return false;
    };
    // With 10 pages, 3 to 5 becomes 2 to 4, 0 and 0 becomes 0 to 9, and 8 to 99 becomes 7 to 9.
    const int first = std::clamp(firstPage > 0 ? firstPage - 1 : 0, 0, pageCount() - 1);
    const int last =
        std::clamp(lastPage > 0 ? lastPage - 1 : pageCount() - 1, first, pageCount() - 1);
    QPainter painter;
    if (!painter.begin(&printer)) {
        return refuse(QStringLiteral("Unable to print the report."));
    }
    try {
        if (!paintPages(printer, painter, first, last, QStringLiteral("Printing the report..."))) {
            // Aborting comes before end(), as ending the painter first would finish the job
            // normally.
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
    if (!painter.end()) {
        return refuse(QStringLiteral("Unable to print the report."));
    }
    return true;
}

void ReportOutputWindow::print() {
    QPrinter printer(QPrinter::HighResolution);
    // Coordinates then cover the whole sheet; the layout carries its own margins, and the
    // printer's would be added to them.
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
    int first = 0;
    int last = 0;
    if (printer.printRange() == QPrinter::PageRange) {
        first = printer.fromPage();
        last = printer.toPage();
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        // currentPage() is 0-based, printTo expects 1-based numbers.
        first = last = currentPage() + 1;
    }
    printTo(printer, first, last);
}

void ReportOutputWindow::saveAsPdf() {
    QString name = layout_->definition().title;
    // A slash would be read as a folder separator, so "Jazz/Blues" is offered as "Jazz-Blues.pdf".
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    QFileDialog dialog(this, QStringLiteral("Save Report as PDF"),
                       QDir::home().filePath(name + QStringLiteral(".pdf")),
                       QStringLiteral("PDF files (*.pdf)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    savePdf(dialog.selectedFiles().constFirst());
}

} // namespace cw
