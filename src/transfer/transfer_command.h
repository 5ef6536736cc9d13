#pragma once

#include "transfer/transfer_request.h"

class QTextStream;

namespace cw {

// The command line's import and export, with no window and no display, on the request's
// catalogue (the current folder's "Cratewise Data.cwf" when it names none); the program's
// command-line parser makes the request. The catalogue's lock is taken as the window takes
// it, so a running Cratewise makes the command say the catalogue is in use.
// Prints the refused rows and a summary on out, errors on err (each "cratewise: ..."), and a
// progress line on err while err is a terminal. Returns the exit status: 0 done; 2 rows refused
// without
// --skip-refused (nothing stored); 1 any other refusal or failure.
int runTransferCommand(const TransferRequest& request, QTextStream& out, QTextStream& err);

} // namespace cw
