#include "main_window/common_dialog.h"

#include "main_window/frm_data_ent.h"
#include "main_window/help_window.h"
#include "services/window_services.h"

#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace cw {
namespace {

// Why the help file cannot be shown, or the empty text when it can.
QString unreadableReason(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) {
        return QStringLiteral("the file does not exist");
    }
    if (info.isDir()) {
        return QStringLiteral("it is a folder, not a file");
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return file.errorString();
    }
    return QString();
}

} // namespace

CommonDialog::CommonDialog(WindowServices& services, QObject* parent)
    : QObject(parent), services_(services) {}

CommonDialog::~CommonDialog() = default;

void CommonDialog::ShowHelp() {
    if (helpCommand_ != HelpContents) {
        throw std::invalid_argument(
            QStringLiteral("Help command %1 is not supported.").arg(helpCommand_).toStdString());
    }
    const QString reason = unreadableReason(helpFile_);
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
