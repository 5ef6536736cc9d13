/*
 * Sets the help command and the file name on the window's one CommonDialog before calling
 * ShowHelp, all inside guarded; buildCommonDialog has to run first, since mnuContents_Click uses
 * the dialog it creates.
 */
#include "main_window/frm_data_ent.h"

#include "main_window/common_dialog.h"
#include "services/install_paths.h"

#include <QDir>

// Help > Contents through the common dialog.
namespace cw {
namespace {

const QString kHelpFileName = QStringLiteral("CW10.hlp");

} // namespace

void frmDataEnt::buildCommonDialog() {
    CommonDialog1_ = new CommonDialog(services_, this);
    CommonDialog1_->setObjectName(QStringLiteral("CommonDialog1"));
}

void frmDataEnt::mnuContents_Click() {
    guarded([this] {
        CommonDialog* dialog = CommonDialog1_;
        dialog->setHelpCommand(CommonDialog::HelpContents);
        dialog->setHelpFile(QDir(installFolder()).filePath(kHelpFileName));
        dialog->ShowHelp();
    });
}

} // namespace cw
