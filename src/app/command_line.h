#pragma once

#include <QString>
#include <QStringList>

namespace cw {

// What the command line asks for. It is read from argv alone, before any window, file or
// application object is made, so --version and --help answer on a machine with no display.
struct CommandLine {
    enum class Action {
        OpenWindow,  // no options: the catalogue in the current folder, in the window
        ShowVersion, // --version
        ShowHelp,    // --help
        Transfer,    // --import FILE [its options], or --export FILE [--for-spreadsheet]
        Refuse,      // anything else: `error` says why
    };
    Action action = Action::OpenWindow;
    // For Transfer: the arguments as given (without the program's name), to hand on whole.
    QStringList arguments;
    // For Transfer: "--import" or "--export".
    QString transferOption;
    // For Refuse: one line naming the option or argument that is not understood.
    QString error;
};

// args: the program's arguments without its own name.
CommandLine parseCommandLine(const QStringList& args);

// argv as Qt strings, in the local 8-bit encoding file names are in.
QStringList argumentsOf(int argc, char** argv);

// The project's version, "1.0".
QString programVersion();

// "Cratewise 1.0".
QString versionText();

// The usage: every option on a line of its own, and where the catalogue is.
QString helpText();

} // namespace cw
