#pragma once

#include "transfer/csv_import.h"

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace cw {

// What an import will do, shown before anything is stored: the albums to add, the rows
// refused with their line numbers and reasons, the albums already in the catalogue and the
// columns left out. Import stores the accepted albums; Cancel (or Escape) stores nothing.
class ImportSummaryDialog : public QDialog {
    Q_OBJECT
public:
    ImportSummaryDialog(const ImportSummary& summary, QWidget* parent = nullptr);

    QPlainTextEdit* details() const { return details_; }
    QPushButton* importButton() const { return import_; }
    QPushButton* cancelButton() const { return cancel_; }

    // The summary as the dialog words it.
    static QString headline(const ImportSummary& summary);
    static QString detailText(const ImportSummary& summary);

private:
    QPlainTextEdit* details_ = nullptr;
    QPushButton* import_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace cw
