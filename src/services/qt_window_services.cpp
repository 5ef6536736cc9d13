/*
 * Carries out the window services with Qt's dialogs, override cursor and clipboard, and passes
 * printing on to a WindowPrinter. The text calls act on whichever widget has the keyboard focus,
 * looked up afresh each time, and treat a line edit, a combo box's edit field and a
 * LimitedTextEdit as text boxes. The pointer last asked for is shared state: setMousePointer
 * changes it, and messageBox reads it to know whether to lift the hourglass while it waits for an
 * answer.
 */
#include "services/qt_window_services.h"

#include "services/limited_text_edit.h"
#include "services/owner_activation.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QScreen>

namespace cw {
namespace {

QLineEdit* lineEditOf(QWidget* w) {
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        return edit;
    }
    // A combo box that is not editable has no line edit, so this gives null for it as for any
    // other widget.
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        return combo->lineEdit();
    }
    return nullptr;
}

} // namespace

int messageBoxWidthForTitle(const QString& title) {
    // Window managers draw titles in a bold face about the size of the system's, between the
    // window's icon at the left and its buttons (close, perhaps more) at the right.
    constexpr int kTitleBarButtons = 3 * 32 + 32 + 24;
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    // The allowance comes to 3 * 32 + 32 + 24 = 152 pixels, so a title 200 pixels wide asks for
    // 352.
    return QFontMetrics(titleFont).horizontalAdvance(title) + kTitleBarButtons;
}

QtWindowServices::QtWindowServices(std::unique_ptr<WindowPrinter> printer)
    : printer_(printer ? std::move(printer) : makeDefaultPrinter()) {}

QtWindowServices::~QtWindowServices() {
    if (pointer_ != PointerDefault) {
        QApplication::restoreOverrideCursor();
    }
}

MessageAnswer QtWindowServices::messageBox(const QString& prompt, int style, const QString& title) {
    // A transient dialog of the window in front, or of the main window when none of ours is
    // active: never a free window the manager may put behind the others.
    QWidget* owner = QApplication::activeModalWidget();
    // A modal window comes first because it blocks input to the others. If shownOwnerWindow gives
    // null too, the box simply has no parent.
    if (!owner) {
        owner = QApplication::activeWindow() ? QApplication::activeWindow() : shownOwnerWindow();
    }
    QMessageBox box(owner);
    box.setWindowTitle(title.isEmpty() ? kApplicationTitle : title);
    box.setText(prompt);
    switch (style) {
    case MsgExclamation:
        box.setIcon(QMessageBox::Warning);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case MsgYesNoQuestion:
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        break;
    case MsgYesNoCancelQuestion:
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        // Escape, or closing the box from its title bar, counts as Cancel and not as No.
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    default:
        box.setIcon(QMessageBox::NoIcon);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
    // A box is never narrower than its title, which the window manager would cut
    // ("Crat…e 1.0"): a strut under the rest of the box's grid.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        // The spacer goes in a new row after the last and spans every column, so its width holds
        // for the whole grid while its height of 0 adds nothing visible. The grid takes ownership
        // of it.
        grid->addItem(new QSpacerItem(messageBoxWidthForTitle(box.windowTitle()), 0,
                                      QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    // A box raised while the hourglass shows must still be answerable with the arrow.
    const bool busy = pointer_ == PointerHourglass;
    // Override cursors stack: the arrow goes on top of the hourglass, and the matching restore
    // after exec brings the hourglass back. pointer_ is left alone throughout.
    if (busy) {
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    const int pressed = box.exec();
    if (busy) {
        QApplication::restoreOverrideCursor();
    }
    if (pressed == QMessageBox::Yes) {
        return MessageAnswer::Yes;
    }
    if (pressed == QMessageBox::No) {
        return MessageAnswer::No;
    }
    if (pressed == QMessageBox::Cancel) {
        return MessageAnswer::Cancel;
    }
    return MessageAnswer::Ok;
}

void QtWindowServices::beep() {
    QApplication::beep();
}

// Qt stacks override cursors, so one is pushed only on the change to the hourglass and popped only
// on the change away from it. Asking for the hourglass twice pushes once, and a single call with
// another pointer then clears it. Pointers other than the hourglass are remembered but show no
// cursor of their own.
void QtWindowServices::setMousePointer(int pointer) {
    const bool wasBusy = pointer_ == PointerHourglass;
    const bool busy = pointer == PointerHourglass;
    pointer_ = pointer;
    if (busy && !wasBusy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (!busy && wasBusy) {
        QApplication::restoreOverrideCursor();
    }
}

QWidget* QtWindowServices::activeControl() const {
    return QApplication::focusWidget();
}

// True when the focus is in a box that selectedText and setSelectedText can work on, even if
// nothing is selected there at the moment.
bool QtWindowServices::hasSelectedText() const {
    QWidget* w = activeControl();
    return lineEditOf(w) != nullptr || qobject_cast<LimitedTextEdit*>(w) != nullptr;
}

QString QtWindowServices::selectedText() const {
    QWidget* w = activeControl();
    if (QLineEdit* edit = lineEditOf(w)) {
        return edit->selectedText();
    }
    if (auto* text = qobject_cast<LimitedTextEdit*>(w)) {
        QString s = text->textCursor().selectedText();
        // A text cursor gives paragraph breaks as U+2029; callers get LF instead.
        s.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        return s;
    }
    return QString();
}

void QtWindowServices::setSelectedText(const QString& text) {
    QWidget* w = activeControl();
    if (QLineEdit* edit = lineEditOf(w)) {
        // Read-only stops the user's own editing but not a call to insert, so it has to be checked
        // here.
        if (edit->isReadOnly()) {
            return;
        }
        // insert() replaces the selection and counts as a user edit; the box's limit keeps
        // what fits.
        edit->insert(text);
        return;
    }
    if (auto* box = qobject_cast<LimitedTextEdit*>(w)) {
        if (!box->isReadOnly()) {
            box->insertLimited(text);
        }
    }
}

void QtWindowServices::clipboardClear() {
    QApplication::clipboard()->clear();
}

void QtWindowServices::clipboardSetText(const QString& text) {
    QApplication::clipboard()->setText(text);
}

QString QtWindowServices::clipboardText() const {
    return QApplication::clipboard()->text();
}

void QtWindowServices::printWindow(QWidget& window) {
    QWidget* client = &window;
    const QPixmap shot = client->grab();
    // A window with no screen is taken to be at 96 dots per inch.
    const double dpi = window.screen() ? window.screen()->logicalDotsPerInch() : 96.0;
    printer_->printImage(shot.toImage(), dpi);
}

void QtWindowServices::printDocument(const QString& pdfPath, const PrintJob& job) {
    printer_->printPdf(pdfPath, job);
}

std::optional<PrintChoice> QtWindowServices::choosePrinter(QWidget* parent,
                                                           const PrintRequest& request) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(request.documentName);
    if (request.pageLayout.isValid()) {
        printer.setPageLayout(request.pageLayout);
    }
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(request.title);
    // The upper bound is at least 1, so a page count of 0 gives the range 1 to 1 and not a
    // reversed one.
    dialog.setMinMax(1, std::max(1, request.pageCount));
    dialog.setOptions(QAbstractPrintDialog::PrintPageRange |
                      QAbstractPrintDialog::PrintCurrentPage | QAbstractPrintDialog::PrintToFile |
                      QAbstractPrintDialog::PrintShowPageSize |
                      QAbstractPrintDialog::PrintCollateCopies);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    PrintChoice choice;
    // Printing to a file shows up as the PDF output format. Just one of outputFile and printer is
    // filled in, which tells the caller where the job goes.
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        choice.outputFile = printer.outputFileName();
    } else {
        choice.printer = printer.printerName();
    }
    // When neither a range nor the current page was picked, firstPage and lastPage keep the values
    // PrintChoice starts with. The current page becomes a range of one: page 3 gives 3 to 3.
    if (printer.printRange() == QPrinter::PageRange) {
        choice.firstPage = printer.fromPage();
        choice.lastPage = printer.toPage();
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        choice.firstPage = choice.lastPage = request.currentPage;
    }
    choice.copies = std::max(1, printer.copyCount());
    choice.collate = printer.collateCopies();
    choice.pageLayout = printer.pageLayout();
    return choice;
}

QString QtWindowServices::chooseSaveFile(QWidget* parent, const QString& title,
                                         const QString& suggestedPath, const QString& filter) {
    QFileDialog dialog(parent, title, suggestedPath, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    static const QRegularExpression suffix(QStringLiteral("\\*\\.(\\w+)"));
    const QRegularExpressionMatch m = suffix.match(filter);
    // The first pattern in the filter supplies the suffix added to a name typed without one: "Text
    // (*.txt)" gives "txt". A filter with only "*.*" does not match, and the name is then left as
    // typed.
    if (m.hasMatch()) {
        dialog.setDefaultSuffix(m.captured(1));
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        // A null string tells the caller that no file was chosen.
        return QString();
    }
    return dialog.selectedFiles().constFirst();
}

bool QtWindowServices::fileExists(const QString& name) const {
    const QFileInfo info(name);
    // A folder of that name does not count, and neither does a link whose target is gone.
    return info.exists() && !info.isDir();
}

void QtWindowServices::setPrinter(std::unique_ptr<WindowPrinter> printer) {
    // Null brings back the default printer, as in the constructor, because printWindow and
    // printDocument use printer_ without checking it.
    printer_ = printer ? std::move(printer) : makeDefaultPrinter();
}

} // namespace cw
