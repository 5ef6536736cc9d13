#pragma once

#include <QString>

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

    // A bare name is looked up in the current directory.
    virtual bool fileExists(const QString& name) const = 0;
};

// " 25" for non-negative numbers, "-5" otherwise: the form used when a number is joined to
// a message with a leading blank.
QString signedNumberText(long long n);
// "25", "-5".
QString plainNumberText(long long n);

} // namespace cw
