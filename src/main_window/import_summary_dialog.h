#pragma once

#include "transfer/csv_import.h"

#include <QDialog>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

namespace cw {

// What the user chose in the import's summary.
struct ImportChoice {
    enum class Action {
        Cancel,
        Import,
        ReadAsWindows1252, // check the file again, read as Windows-1252
    };
    Action action = Action::Cancel;
    bool shortenLong = false; // the rows with long values too, shortened
};

// What an import will do, shown before anything is stored: the albums to add, the rows
// refused and the rows with values longer than their field, with their line numbers and
// reasons, the albums already in the catalogue, the empty rows and the columns left out.
// Import stores the accepted albums (and, with the check box, the long rows shortened);
// Cancel (or Escape) stores nothing. A file that is not UTF-8 is offered to be read as
// Windows-1252.
class ImportSummaryDialog : public QDialog {
    Q_OBJECT
public:
    ImportSummaryDialog(const ImportSummary& summary, QWidget* parent = nullptr);

    QPlainTextEdit* details() const { return details_; }
    QPushButton* importButton() const { return import_; }
    QPushButton* cancelButton() const { return cancel_; }
    QCheckBox* shortenBox() const { return shorten_; }
    QPushButton* readAsWindows1252Button() const { return readAs1252_; }

    // The user's answer, once the dialog has ended.
    ImportChoice choice() const;

    // The summary as the dialog words it.
    static QString headline(const ImportSummary& summary);
    static QString detailText(const ImportSummary& summary);
    // The box after the import: what was added, refused, skipped and shortened.
    static QString importedText(const ImportSummary& stored);

private:
    void updateImportButton();

    const ImportSummary& summary_;
    QPlainTextEdit* details_ = nullptr;
    QPushButton* import_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QCheckBox* shorten_ = nullptr;
    QPushButton* readAs1252_ = nullptr;
    bool readAs1252Chosen_ = false;
};

} // namespace cw
