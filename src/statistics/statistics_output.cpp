// Saving, printing and copying the current chart.
#include "services/busy_pointer.h"
#include "services/window_printer.h"
#include "services/window_services.h"
#include "statistics/chart_panel.h"
#include "statistics/statistics_window.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QMimeData>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTemporaryFile>

namespace cw {
namespace {

// filePath() would read a slash in the title as a folder, so "A/B" becomes "A-B".
QString fileNameFor(const QString& title) {
    QString name = title;
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    return name;
}

// The chart on one landscape page of paper, as large as it fits.
bool writePdf(const ChartPanel& panel, QIODevice& device, const QPageLayout& paper) {
    QPdfWriter pdf(&device);
    pdf.setTitle(panel.shape().title);
    pdf.setCreator(QStringLiteral("Cratewise"));
    // Set before begin(), so that the page is begun with this size and these margins.
    pdf.setPageLayout(paper);
    QPainter painter;
    if (!painter.begin(&pdf)) {
        return false;
    }
    // The area inside the margins, in pixels at the writer's resolution. Just its size is used
    // below, because the painter's origin already lies at the corner of that area; adding the
    // rectangle's own offset would count the margins twice.
    const QRect page = pdf.pageLayout().paintRectPixels(pdf.resolution());
    panel.paintChart(painter, QRectF(QPointF(0, 0), QSizeF(page.size())));
    return painter.end();
}

} // namespace

// Draws the chart into memory and opens the target after that, so a chart that cannot be drawn
// leaves an existing file as it was.
void StatisticsWindow::saveChart() {
    ChartPanel* p = currentPanel();
    const QString path = services_.chooseSaveFile(
        this, QStringLiteral("Save Chart"),
        QDir::home().filePath(fileNameFor(p->shape().title) + QStringLiteral(".png")),
        QStringLiteral("PNG images (*.png);;SVG images (*.svg)"));
    if (path.isEmpty()) {
        return;
    }
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // The suffix of the path decides the format, not the filter picked in the dialog: "a.SVG"
        // is written as SVG, while "a.png", "a.jpg" and a plain "a" are written as PNG.
        const bool svg =
            QFileInfo(path).suffix().compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0;
        if (svg ? !p->writeSvg(buffer) : !p->chartImage().save(&buffer, "PNG")) {
            services_.messageBox(QStringLiteral("Unable to draw the chart for \"%1\".").arg(path),
                                 MsgExclamation, kStatisticsCaption);
            return;
        }
    }
    // Written beside the target and renamed into place, so a failure leaves no half a file.
    QSaveFile file(path);
    // A short write counts as a failure too. Without commit() QSaveFile drops what was written and
    // the old file stays.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        services_.messageBox(
            QStringLiteral("Unable to save the chart as \"%1\": %2.").arg(path, file.errorString()),
            MsgExclamation, kStatisticsCaption);
    }
}

void StatisticsWindow::printChart() {
    ChartPanel* p = currentPanel();
    PrintRequest request;
    request.title = QStringLiteral("Print Chart");
    request.documentName = p->shape().title;
    request.pageLayout = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                     QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    const std::optional<PrintChoice> choice = services_.choosePrinter(this, request);
    if (!choice) {
        return;
    }
    auto refuse = [&](const QString& reason) {
        services_.messageBox(QStringLiteral("Unable to print the chart: %1").arg(reason),
                             MsgExclamation, kStatisticsCaption);
    };
    // An invalid layout in the choice falls back to the requested landscape A4 with its 15 mm
    // margins.
    const QPageLayout paper =
        choice->pageLayout.isValid() ? choice->pageLayout : request.pageLayout;
    // With an output file in the choice the PDF is written straight to it and no print job is
    // made.
    if (!choice->outputFile.isEmpty()) {
        QSaveFile file(choice->outputFile);
        if (!file.open(QIODevice::WriteOnly) || !writePdf(*p, file, paper) || !file.commit()) {
            refuse(QStringLiteral("\"%1\" cannot be written: %2.")
                       .arg(choice->outputFile, file.errorString()));
        }
        return;
    }
    // The page goes to the queue as a PDF, by the same submission as the reports, which hears
    // whether the queue took the job.
    QTemporaryFile file(QDir::temp().filePath(QStringLiteral("cratewise-chart-XXXXXX.pdf")));
    // open() creates the file and settles its name, which is passed on below. The file is deleted
    // when this object goes out of scope.
    if (!file.open()) {
        refuse(QStringLiteral("no temporary file can be made: %1.").arg(file.errorString()));
        return;
    }
    // flush() moves the buffered bytes into the file before it is handed over by name; without it
    // the end of the PDF could still be in memory.
    if (!writePdf(*p, file, paper) || !file.flush()) {
        refuse(QStringLiteral("the page could not be drawn."));
        return;
    }
    try {
        // Lives inside the try block, so it is gone before the handler shows its message.
        const BusyPointer busy(services_);
        services_.printDocument(file.fileName(), PrintJob{choice->printer, p->shape().title,
                                                          choice->copies, choice->collate});
    } catch (const PrintError& e) {
        refuse(e.reason());
    }
}

void StatisticsWindow::copyChart() {
    ChartPanel* p = currentPanel();
    // The image for a picture, the numbers for a spreadsheet or a text: whoever pastes takes
    // what suits it.
    auto* data = new QMimeData();
    data->setImageData(p->chartImage());
    data->setText(p->numbersAsText());
    // The clipboard takes ownership of data, so it is not deleted here.
    QApplication::clipboard()->setMimeData(data);
}

void StatisticsWindow::copyNumbers() {
    services_.clipboardSetText(currentPanel()->numbersAsText());
}

} // namespace cw
