/*
 * Sets up a save dialog for CSV files with one extra check box below Qt's own controls;
 * forSpreadsheet() reads the box's state at the moment of the call.
 */
#include "main_window/export_file_dialog.h"

#include <QCheckBox>
#include <QGridLayout>

namespace cw {

ExportFileDialog::ExportFileDialog(QWidget* parent)
    : QFileDialog(parent, QStringLiteral("Export Albums"), QString(),
                  QStringLiteral("CSV files (*.csv);;All files (*)")) {
    setObjectName(QStringLiteral("dlgExport"));
    // Comes before layout() is used below, since a native dialog would leave no widget layout to
    // extend.
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    selectFile(QStringLiteral("Cratewise Albums.csv"));
    forSpreadsheet_ =
        new QCheckBox(QStringLiteral("&Protect values that a spreadsheet would run as formulas"));
    forSpreadsheet_->setObjectName(QStringLiteral("chkForSpreadsheet"));
    forSpreadsheet_->setToolTip(
        QStringLiteral("Writes an apostrophe before a value that begins with =, +, -, @, a tab "
                       "or a line break. The file then no longer imports back exactly."));
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
        // rowCount() is the first free row: in a grid of 4 rows and 3 columns the box takes row 4,
        // columns 0 to 2.
        grid->addWidget(forSpreadsheet_, grid->rowCount(), 0, 1, grid->columnCount());
    } else if (layout()) {
        layout()->addWidget(forSpreadsheet_);
    }
}

bool ExportFileDialog::forSpreadsheet() const {
    return forSpreadsheet_->isChecked();
}

} // namespace cw
