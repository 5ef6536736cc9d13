#pragma once

#include "transfer/transfer_request.h"

#include <QString>
#include <QStringList>

namespace cw {

// What the command line asks for. It is read from argv alone, before any window, file or
// application object is made, so --version and --help answer on a machine with no display.
// One parser reads every option: ours, the import's and export's (declared with the transfer)
// and Qt's standard ones, each with one dash or two, its value after '=' or as the next
// argument. Anything else is refused.
struct CommandLine {
    enum class Action {
        OpenWindow,  // the catalogue named, or the current folder's, in the window
        ShowVersion, // --version
        ShowHelp,    // --help
        Transfer,    // --import FILE [--dry-run] [--skip-refused] ..., or --export FILE ...
        Refuse,      // anything else: `error` says why
    };
    Action action = Action::OpenWindow;
    // The catalogue's absolute path: FILE.cwf when one is given, else the current folder's
    // "Cratewise Data.cwf". Every part of the program uses this one path.
    QString catalogue;
    // For Transfer: what to run (its catalogue is `catalogue`).
    TransferRequest transfer;
    // Qt's own options as Qt reads them ("-platform", "offscreen"), for QApplication's argv.
    QStringList qtArguments;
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

// The usage: every option of ours on a line of its own, within 80 columns, and where the
// catalogue is.
QString helpText();

} // namespace cw
