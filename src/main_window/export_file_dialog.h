#pragma once

#include <QFileDialog>

class QCheckBox;

namespace cw {

// File > Export Albums' save dialog: the file to write, and whether it is meant for a
// spreadsheet (values that would run as formulas written with an apostrophe before them).
// Qt's own dialog, as the system's cannot hold the check box.
class ExportFileDialog : public QFileDialog {
    Q_OBJECT
public:
    explicit ExportFileDialog(QWidget* parent = nullptr);

    QCheckBox* spreadsheetBox() const { return forSpreadsheet_; }
    bool forSpreadsheet() const;

private:
    QCheckBox* forSpreadsheet_ = nullptr;
};

} // namespace cw
