#pragma once

#include "services/window_printer.h"
#include "services/window_services.h"

#include <memory>

namespace cw {

// The desktop's own boxes, pointer, clipboard and printer.
// The width a message box needs for its title to show whole in a window manager's title bar.
int messageBoxWidthForTitle(const QString& title);

// The desktop's own boxes, pointer, clipboard and printer.
class QtWindowServices : public WindowServices {
public:
    // Prints to the system's default printer unless given another.
    explicit QtWindowServices(std::unique_ptr<WindowPrinter> printer = nullptr);
    ~QtWindowServices() override;

    // Default arguments follow the static type of the call, so these must equal those in
    // WindowServices.
    MessageAnswer messageBox(const QString& prompt, int style = MsgOkOnly,
                             const QString& title = QString()) override;
    void beep() override;
    void setMousePointer(int pointer) override;
    // Reports the remembered code, such as 11 for the hourglass, without asking Qt.
    int mousePointer() const override { return pointer_; }

    QWidget* activeControl() const override;
    bool hasSelectedText() const override;
    QString selectedText() const override;
    void setSelectedText(const QString& text) override;

    void clipboardClear() override;
    void clipboardSetText(const QString& text) override;
    QString clipboardText() const override;

    void printWindow(QWidget& window) override;
    void printDocument(const QString& pdfPath, const PrintJob& job) override;
    std::optional<PrintChoice> choosePrinter(QWidget* parent, const PrintRequest& request) override;
    QString chooseSaveFile(QWidget* parent, const QString& title, const QString& suggestedPath,
                           const QString& filter) override;
    bool fileExists(const QString& name) const override;

    void setPrinter(std::unique_ptr<WindowPrinter> printer);

private:
    std::unique_ptr<WindowPrinter> printer_;
    int pointer_ = PointerDefault;
};

} // namespace cw
