#include "services/window_printer.h"

#include "services/cups_library.h"

#include <QDir>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryFile>

namespace cw {
namespace {

const QString kJobTitle = QStringLiteral("Cratewise record");

// Paints the image at the top left of the printable area at its size on screen, scaled down
// only when it would not fit the page.
void paintOnPrinter(QPrinter& printer, const QImage& image, double logicalDpi,
                    const QString& device) {
    QPainter painter;
    if (!painter.begin(&printer)) {
        throw PrintError(QStringLiteral("%1 could not begin the job.").arg(device));
    }
    const double scale = printer.resolution() / (logicalDpi > 0 ? logicalDpi : 96.0);
    QSizeF target(image.width() / image.devicePixelRatio() * scale,
                  image.height() / image.devicePixelRatio() * scale);
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    if (target.width() > page.width() || target.height() > page.height()) {
        target.scale(page.size(), Qt::KeepAspectRatio);
    }
    painter.drawImage(QRectF(QPointF(0, 0), target), image);
    if (!painter.end() || printer.printerState() == QPrinter::Error) {
        throw PrintError(QStringLiteral("The print job on %1 failed.").arg(device));
    }
}

// Hands a finished PDF to the CUPS queue and checks that the queue took it. Qt's own CUPS
// engine drops the result of this submission, so a queue that refuses jobs would look like
// a successful print; that is why pages are rendered to PDF here and submitted by hand, for
// the window and for the reports alike.
void submitToCups(const QString& printerId, const QString& pdfPath, const QString& title,
                  int copies = 1, bool collate = true) {
    // Qt names an instance of a queue "queue/instance".
    const QByteArray id = printerId.toLocal8Bit();
    const qsizetype slash = id.indexOf('/');
    const QByteArray queue = slash < 0 ? id : id.left(slash);
    const QByteArray instance = slash < 0 ? QByteArray() : id.mid(slash + 1);

    const CupsLibrary& cups = cupsLibrary();
    // The queue's and the instance's saved options go with the job, as lp sends them.
    cups_dest_t* dest = cups.getNamedDest(CUPS_HTTP_DEFAULT, queue.constData(),
                                          instance.isEmpty() ? nullptr : instance.constData());
    int optionCount = 0;
    cups_option_t* options = nullptr;
    for (int i = 0; dest && i < dest->num_options; ++i) {
        optionCount =
            cups.addOption(dest->options[i].name, dest->options[i].value, optionCount, &options);
    }
    if (copies > 1) {
        optionCount =
            cups.addOption("copies", QByteArray::number(copies).constData(), optionCount, &options);
        optionCount = cups.addOption("collate", collate ? "true" : "false", optionCount, &options);
    }
    const int jobId = cups.printFile(queue.constData(), QFile::encodeName(pdfPath).constData(),
                                     title.toUtf8().constData(), optionCount, options);
    const QString error = QString::fromUtf8(cups.lastErrorString());
    cups.freeOptions(optionCount, options);
    if (dest) {
        cups.freeDests(1, dest);
    }
    if (jobId == 0) {
        throw PrintError(
            QStringLiteral("The printer \"%1\" did not take the job: %2").arg(printerId, error));
    }
}

class DefaultPrinter final : public WindowPrinter {
public:
    void printImage(const QImage& image, double logicalDpi) override {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (info.isNull()) {
            throw PrintError(QStringLiteral("There is no default printer."));
        }
        const QString device = QStringLiteral("The printer \"%1\"").arg(info.printerName());

        QTemporaryFile file(QDir::temp().filePath(QStringLiteral("cratewise-print-XXXXXX.pdf")));
        if (!file.open()) {
            throw PrintError(
                QStringLiteral("%1 could not begin the job: %2.").arg(device, file.errorString()));
        }
        file.close(); // the printer writes the file by its name; the object keeps it until done
        {
            QPrinter pdf(QPrinter::HighResolution);
            pdf.setOutputFormat(QPrinter::PdfFormat);
            pdf.setOutputFileName(file.fileName());
            pdf.setDocName(kJobTitle);
            // The queue's own paper and margins, so CUPS prints the page without rescaling.
            const QPageLayout layout = QPrinter(info).pageLayout();
            if (layout.isValid()) {
                pdf.setPageLayout(layout);
            }
            paintOnPrinter(pdf, image, logicalDpi, device);
        }
        submitToCups(info.printerName(), file.fileName(), kJobTitle);
    }

    void printPdf(const QString& pdfPath, const PrintJob& job) override {
        QString printer = job.printer;
        if (printer.isEmpty()) {
            const QPrinterInfo info = QPrinterInfo::defaultPrinter();
            if (info.isNull()) {
                throw PrintError(QStringLiteral("There is no default printer."));
            }
            printer = info.printerName();
        }
        submitToCups(printer, pdfPath, job.title, job.copies, job.collate);
    }
};

class PdfPrinter final : public WindowPrinter {
public:
    explicit PdfPrinter(QString path) : path_(std::move(path)) {}
    void printImage(const QImage& image, double logicalDpi) override {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path_);
        printer.setDocName(kJobTitle);
        paintOnPrinter(printer, image, logicalDpi,
                       QStringLiteral("The PDF file \"%1\"").arg(path_));
    }

    void printPdf(const QString& pdfPath, const PrintJob& job) override {
        (void)job;
        QFile from(pdfPath);
        QFile to(path_);
        if (!from.open(QIODevice::ReadOnly) ||
            !to.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            to.write(from.readAll()) != from.size()) {
            throw PrintError(
                QStringLiteral("The PDF file \"%1\" could not be written.").arg(path_));
        }
    }

private:
    QString path_;
};

} // namespace

std::unique_ptr<WindowPrinter> makeDefaultPrinter() {
    return std::make_unique<DefaultPrinter>();
}

std::unique_ptr<WindowPrinter> makePdfPrinter(const QString& path) {
    return std::make_unique<PdfPrinter>(path);
}

} // namespace cw
