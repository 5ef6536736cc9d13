/*
 * Prints an image on a single page, either on the system's default printer or into a PDF file.
 * Both printers set up a new QPrinter for each call and hand it to one shared painting routine, so
 * scaling and failure checks are the same for both. Failures leave as PrintError.
 */
#include "window_printer.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace cw {
namespace {

void paintOnPrinter(QPrinter& printer, const QImage& image, double logicalDpi) {
    QPainter painter;
    if (!painter.begin(&printer)) {
        throw PrintError(QStringLiteral("The printer \"%1\" could not begin the job.")
                             .arg(printer.printerName()));
    }
    // At its size on screen: scale screen pixels to printer resolution.
    const double scale = printer.resolution() / (logicalDpi > 0 ? logicalDpi : 96.0);
    // Dividing by the pixel ratio gives logical pixels: an 800-pixel-wide image at ratio 2 counts
    // as 400, and from 96 dpi to a 1200 dpi printer the scale of 12.5 makes it 5000 wide.
    const QSizeF target(image.width() / image.devicePixelRatio() * scale,
                        image.height() / image.devicePixelRatio() * scale);
    painter.drawImage(QRectF(QPointF(0, 0), target), image);
    if (!painter.end()) {
        throw PrintError(
            QStringLiteral("The print job on \"%1\" failed.").arg(printer.printerName()));
    }
    // A true result from end() does not rule out a printer error, so the state is read as well.
    if (printer.printerState() == QPrinter::Error) {
        throw PrintError(
            QStringLiteral("The print job on \"%1\" failed.").arg(printer.printerName()));
    }
}

class DefaultPrinter final : public WindowPrinter {
public:
    void printImage(const QImage& image, double logicalDpi) override {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (info.isNull()) {
            throw PrintError(QStringLiteral("There is no default printer."));
        }
        QPrinter printer(info, QPrinter::HighResolution);
        printer.setDocName(QStringLiteral("Cratewise record"));
        paintOnPrinter(printer, image, logicalDpi);
    }
};

class PdfPrinter final : public WindowPrinter {
public:
    explicit PdfPrinter(QString path) : path_(std::move(path)) {}
    void printImage(const QImage& image, double logicalDpi) override {
        QPrinter printer(QPrinter::HighResolution);
        // Set explicitly, so that a path without a .pdf suffix still yields a PDF.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path_);
        paintOnPrinter(printer, image, logicalDpi);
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
