/*
 * Answers a request for help by checking the command set beforehand, test-reading the help file,
 * and only then creating or reusing the one help window.
 */
#include "main_window/common_dialog.h"

#include "main_window/frm_data_ent.h"
#include "main_window/help_document.h"
#include "main_window/help_window.h"
#include "services/window_services.h"

#include <QFileInfo>
#include <stdexcept>

namespace cw {

CommonDialog::CommonDialog(WindowServices& services, QObject* parent)
    : QObject(parent), services_(services) {}

// Defined here, where HelpWindow is a complete type, because unique_ptr must be able to delete it.
CommonDialog::~CommonDialog() = default;

void CommonDialog::ShowHelp() {
    // The command starts at 0, so a caller that has not set it to 3 gets the exception.
    if (helpCommand_ != HelpContents) {
        throw std::invalid_argument(
            QStringLiteral("Help command %1 is not supported.").arg(helpCommand_).toStdString());
    }
    // Read once here, so a file that is no help document is said before any window opens.
    const QString reason = readHelpDocument(helpFile_).refusal;
    if (!reason.isEmpty()) {
        services_.messageBox(QStringLiteral("The help file \"%1\" cannot be opened: %2.\n\n"
                                            "Reinstall Cratewise to restore it.")
                                 .arg(QFileInfo(helpFile_).absoluteFilePath(), reason),
                             MsgExclamation, kMainCaption);
        return;
    }
    if (!window_) {
        window_ = std::make_unique<HelpWindow>();
    }
    window_->showContents(helpFile_);
}

} // namespace cw
