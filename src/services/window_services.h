#pragma once

#include <QPageLayout>
#include <QString>
#include <optional>

class QWidget;

namespace cw {

// Message box style codes the windows pass.
enum MessageStyle : int {
    MsgOkOnly = 0,
    MsgExclamation = 48,
    MsgYesNoQuestion = 36,
    MsgYesNoCancelQuestion = 35, // Esc answers Cancel
};

enum class MessageAnswer { Ok, Yes, No, Cancel };

// Application pointer codes.
enum MousePointer : int {
    PointerDefault = 0,
    PointerHourglass = 11,
};

inline const QString kApplicationTitle = QStringLiteral("Cratewise");

// What a window asks of the print dialog: a document of pageCount pages, the current one
// (1-based) for "current page", and the paper it was laid out on.
struct PrintRequest {
    QString title; // of the dialog
    QString documentName;
    int pageCount = 1;
    int currentPage = 1;
    QPageLayout pageLayout;
};

// What the user chose in the print dialog.
struct PrintChoice {
    QString printer;    // the queue; empty: the default printer
    QString outputFile; // set instead of a queue when the user chose to print to a file
    int firstPage = 0;  // 1-based, inclusive; 0 for every page
    int lastPage = 0;
    int copies = 1;
    bool collate = true;
    QPageLayout pageLayout; // the paper chosen; invalid: the document's own
};

// A finished document (PDF) handed to a printer queue.
struct PrintJob {
    QString printer; // empty: the default printer
    QString title;
    int copies = 1;
    bool collate = true;
};

// The one seam through which every window reaches the desktop: boxes, beeps, the pointer,
// the focused control's selection, the clipboard, printing and the file test. Tests swap in
// RecordingWindowServices so no test waits on a person.
class WindowServices {
public:
    virtual ~WindowServices() = default;

    // A box given no title carries the application title.
    virtual MessageAnswer messageBox(const QString& prompt, int style = MsgOkOnly,
                                     const QString& title = QString()) = 0;
    virtual void beep() = 0;

    virtual void setMousePointer(int pointer) = 0;
    virtual int mousePointer() const = 0;

    // The control with the focus in the active window, or null.
    virtual QWidget* activeControl() const = 0;
    // False when the active control has no selected-text property.
    virtual bool hasSelectedText() const = 0;
    virtual QString selectedText() const = 0;
    // Replaces the selection (inserts at the caret when nothing is selected); the empty text
    // deletes the selection. Text beyond the control's input limit is dropped.
    virtual void setSelectedText(const QString& text) = 0;

    virtual void clipboardClear() = 0;
    virtual void clipboardSetText(const QString& text) = 0;
    virtual QString clipboardText() const = 0;

    // Prints the image of the window's client area to the default printer; throws PrintError.
    virtual void printWindow(QWidget& window) = 0;
    // Prints a finished PDF on the job's printer and waits for the queue's answer; throws
    // PrintError when there is no such printer or the queue does not take the job.
    virtual void printDocument(const QString& pdfPath, const PrintJob& job) = 0;

    // The system's print dialog; nothing when the user cancels.
    virtual std::optional<PrintChoice> choosePrinter(QWidget* parent,
                                                     const PrintRequest& request) = 0;
    // A dialog that asks where to save a file, starting at suggestedPath; filter as for
    // QFileDialog ("PDF files (*.pdf)"), whose first suffix is added to a bare name. The empty
    // text when the user cancels.
    virtual QString chooseSaveFile(QWidget* parent, const QString& title,
                                   const QString& suggestedPath, const QString& filter) = 0;

    // A bare name is looked up in the current directory.
    virtual bool fileExists(const QString& name) const = 0;
};

// " 25" for non-negative numbers, "-5" otherwise: the form used when a number is joined to
// a message with a leading blank.
QString signedNumberText(long long n);
// "25", "-5".
QString plainNumberText(long long n);

} // namespace cw
