#pragma once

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

// Where a window's image goes when it is printed. The product prints to the system's default
// printer; tests print to a PDF file or to a printer that always fails.
class WindowPrinter {
public:
    virtual ~WindowPrinter() = default;
    // Prints the image at its size on screen (logicalDpi is the screen's dots per inch).
    virtual void printImage(const QImage& image, double logicalDpi) = 0;
};

// The system's default printer (CUPS on Linux), with no dialog. A queue that refuses the job
// is a failure, as is the lack of a default printer.
std::unique_ptr<WindowPrinter> makeDefaultPrinter();
// A PDF file at path; handy for tests and for a machine without printers.
std::unique_ptr<WindowPrinter> makePdfPrinter(const QString& path);

} // namespace cw
