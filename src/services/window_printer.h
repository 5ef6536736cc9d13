#pragma once

#include "services/window_services.h"

#include <QImage>
#include <QString>
#include <memory>
#include <stdexcept>

namespace cw {

// A print that could not be made: no default printer, a printer that would not begin, or a
// job that failed.
class PrintError : public std::runtime_error {
public:
    explicit PrintError(const QString& reason) : std::runtime_error(reason.toStdString()) {}
    QString reason() const { return QString::fromStdString(what()); }
};

// Where a window's image and a finished document go when they are printed. The product prints
// to the system's printers; tests print to a PDF file or to a printer that always fails.
class WindowPrinter {
public:
    virtual ~WindowPrinter() = default;
    // Prints the image at its size on screen (logicalDpi is the screen's dots per inch).
    virtual void printImage(const QImage& image, double logicalDpi) = 0;
    // Prints a finished PDF file on the job's printer.
    virtual void printPdf(const QString& pdfPath, const PrintJob& job) = 0;
};

// The system's printers (CUPS on Linux), with no dialog: the window's image goes to the default
// printer, a document to the job's printer or the default. A queue that refuses the job is a
// failure, as is the lack of a default printer.
std::unique_ptr<WindowPrinter> makeDefaultPrinter();
// A PDF file at path; handy for tests and for a machine without printers. A document is copied
// there as it is.
std::unique_ptr<WindowPrinter> makePdfPrinter(const QString& path);

} // namespace cw
