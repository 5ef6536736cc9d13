#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

namespace cw {

// The command line's import and export, for the catalogue "Cratewise Data.cwf" in the current
// folder, with no window and no display:
//   --import FILE.csv [--dry-run] [--skip-refused] [--shorten-long] [--encoding NAME]
//   --export FILE.csv [--for-spreadsheet]
// args are the program's arguments without its own name. The catalogue's lock is taken as the
// window takes it, so a running Cratewise makes the command say the catalogue is in use.
// Prints the refused rows and a summary on out, errors on err (each "cratewise: ..."), and a
// progress line on err while err is a terminal. Returns the exit status: 0 done; 2 rows refused
// without
// --skip-refused (nothing stored); 1 any other refusal or failure.
int runTransferCommand(const QStringList& args, QTextStream& out, QTextStream& err);

// Whether args ask for an import or an export.
bool isTransferCommand(const QStringList& args);

// The lines --help gives for both commands.
QString transferCommandHelp();

} // namespace cw
