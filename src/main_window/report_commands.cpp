/*
 * Sets up two report controls that share one report folder and one source for the catalogue path,
 * then starts either from its menu command. buildReportControls must run before the commands,
 * which use the pointers without a null check.
 */
#include "main_window/frm_data_ent.h"
#include "reports/report_control.h"
#include "services/install_paths.h"

#include <QDir>

// The two report controls and the commands that run them.
namespace cw {

void frmDataEnt::buildReportControls() {
    const QString folder = QDir(installFolder()).filePath(QStringLiteral("report"));
    // Passed as a callback, so cataloguePath() is evaluated when it is called, not while the
    // controls are built. It captures the window, which must outlive any call.
    auto dataSource = [this] {
        return cataloguePath();
    };
    Report1_ = new ReportControl(services_,
                                 {QStringLiteral("cw data screen by artist.rpt"), folder,
                                  QStringLiteral("Cratewise Report Output "), 100, 100, 490, 300},
                                 dataSource, this);
    Report1_->setObjectName(QStringLiteral("Report1"));
    rptReport2_ = new ReportControl(
        services_,
        {QStringLiteral("cw datascreen by title.rpt"), folder, QString(), 100, 100, 490, 300},
        dataSource, this);
    rptReport2_->setObjectName(QStringLiteral("rptReport2"));
    // The list copies both pointers, so this loop has to follow both assignments. Help asked for
    // from either report runs the window's own Contents command.
    for (ReportControl* report : {Report1_, rptReport2_}) {
        report->setHelpCommand([this] { mnuContents_Click(); });
    }
}

void frmDataEnt::mnuReportByArtist_Click() {
    guarded([this] { Report1_->setAction(1); });
}

void frmDataEnt::mnuReportByTitle_Click() {
    guarded([this] { rptReport2_->setAction(1); });
}

} // namespace cw
