#pragma once

#include "transfer/transfer_progress.h"

#include <QString>
#include <functional>

class QWidget;

namespace cw {

// Runs work on a thread of its own while a progress dialog with Cancel (shown once the work
// takes more than a moment) says how far it is; the window keeps painting meanwhile and takes
// no other input. Returns when the work has ended; what it threw is thrown here, on the GUI
// thread. Cancel asks the work to stop through the progress's token.
void runWithProgress(QWidget* parent, const QString& label,
                     const std::function<void(const TransferProgress&)>& work);

} // namespace cw
