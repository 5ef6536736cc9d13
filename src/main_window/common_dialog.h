#pragma once

#include <QObject>
#include <QString>
#include <memory>

namespace cw {

class HelpWindow;
class WindowServices;

// The main window's invisible help control: the caller sets the command and the help file,
// then ShowHelp sends the command for that file to the help window.
class CommonDialog : public QObject {
    Q_OBJECT
    Q_PROPERTY(int HelpCommand READ HelpCommand WRITE setHelpCommand)
    Q_PROPERTY(QString HelpFile READ HelpFile WRITE setHelpFile)
public:
    // The help commands understood by ShowHelp.
    enum : int {
        HelpContents = 3, // show the contents topic of the file
    };

    CommonDialog(WindowServices& services, QObject* parent = nullptr);
    ~CommonDialog() override;

    int HelpCommand() const { return helpCommand_; }
    void setHelpCommand(int command) { helpCommand_ = command; }
    const QString& HelpFile() const { return helpFile_; }
    void setHelpFile(const QString& path) { helpFile_ = path; }

    // Contents: opens the help window at the file's contents topic, or brings the open one to
    // the front there. A help file that cannot be read is reported in a message box that names
    // it. Throws std::invalid_argument for a command it does not know.
    void ShowHelp();

    // The help window, once ShowHelp has opened it; null before.
    HelpWindow* helpWindow() const { return window_.get(); }

private:
    WindowServices& services_;
    int helpCommand_ = 0;
    QString helpFile_;
    std::unique_ptr<HelpWindow> window_;
};

} // namespace cw
