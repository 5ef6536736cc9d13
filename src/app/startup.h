#pragma once

#include <QString>
#include <memory>

class QApplication;

namespace cw {

class AboutBox;
class HolderServer;
class MemoryStatusSource;
class WindowServices;
class TerminationSignals;
class frmDataEnt;

struct StartupOptions {
    // The catalogue's absolute path; empty: "Cratewise Data.cwf" in the current folder.
    QString cataloguePath;
    // How long the splash stays up; tests and benchmarks shorten it.
    int splashIntervalMs = 4000;
    // Where the memory check reads the memory status; null: the system's own (/proc).
    const MemoryStatusSource* memorySource = nullptr;
};

// One run of Cratewise: the main window and its About box, from the start-up until the main
// window ends the program. The start-up and the event loop are separate steps, so the
// start-up can be driven to a usable main window without entering the loop.
class CratewiseProgram {
public:
    explicit CratewiseProgram(WindowServices& services, const StartupOptions& options = {});
    ~CratewiseProgram();
    CratewiseProgram(const CratewiseProgram&) = delete;
    CratewiseProgram& operator=(const CratewiseProgram&) = delete;

    // The main window's load handler with the memory check and the splash in front of its
    // own steps. True: the main window is shown and takes input. False: the program must end;
    // the reason has been shown and exitStatus() is non-zero.
    bool start();
    // Runs the event loop until the main window ends the program; gives the exit status.
    int exec();

    // Set once the program is to end (start() failed, or File > Exit, or the close box).
    bool ended() const { return ended_; }
    int exitStatus() const { return status_; }

    frmDataEnt& mainWindow() const { return *window_; }
    AboutBox& aboutBox() const { return *about_; }

private:
    // Steps 1 to 4 of the load handler: memory check, hide, splash, close the splash again.
    bool loadPrelude();
    // Focus in Artist and the window active, once it is shown and enabled.
    void takeInput();
    void end(int status);
    // A signal or the session manager: every box closed, then the window ends without asking.
    void endForSession();
    // Answers the catalogue's later starts (it raises the window), once the file exists.
    void listenForOtherStarts();

    WindowServices& services_;
    StartupOptions options_;
    std::unique_ptr<frmDataEnt> window_;
    std::unique_ptr<AboutBox> about_;
    std::unique_ptr<TerminationSignals> signals_;
    std::unique_ptr<HolderServer> holder_;
    bool ended_ = false;
    int status_ = 0;
};

// Runs Cratewise from the load handler to the end of the event loop; returns the exit status.
int runCratewise(QApplication& app, WindowServices& services, const StartupOptions& options = {});

} // namespace cw
