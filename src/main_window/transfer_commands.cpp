#include "main_window/frm_data_ent.h"

#include "main_window/export_file_dialog.h"
#include "main_window/import_summary_dialog.h"
#include "main_window/record_binding.h"
#include "main_window/transfer_progress_run.h"
#include "services/album_count_text.h"
#include "services/window_services.h"
#include "store/catalogue_session.h"
#include "store/sqlite_database.h"
#include "transfer/csv_export.h"
#include "transfer/csv_import.h"

#include <QFileDialog>

namespace cw {
namespace {

const QString kCsvFilter = QStringLiteral("CSV files (*.csv);;All files (*)");

} // namespace

QString frmDataEnt::chooseTransferFile(bool forExport, bool* forSpreadsheet) {
    if (chooseTransferFile_) {
        return chooseTransferFile_(forExport);
    }
    if (!forExport) {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Import Albums"), QString(),
                                            kCsvFilter);
    }
    ExportFileDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return QString();
    }
    if (forSpreadsheet) {
        *forSpreadsheet = dialog.forSpreadsheet();
    }
    return dialog.selectedFiles().constFirst();
}

ImportChoice frmDataEnt::confirmImport(const ImportSummary& summary) {
    if (confirmImport_) {
        return confirmImport_(summary);
    }
    ImportSummaryDialog dialog(summary, this);
    dialog.exec();
    return dialog.choice();
}

// File > Import Albums: the file is read and checked on its own connection first, the summary
// shown, and only then, on the user's word, the accepted albums stored in one transaction.
// The window's record set then takes the new albums in, its current record kept.
void frmDataEnt::mnuImport_Click() {
    guarded([this] {
        if (!Data1_->isOpen()) {
            services_.messageBox(
                QStringLiteral("No catalogue is open, so no album can be imported."),
                MsgExclamation, kMainCaption);
            return;
        }
        if (Data1_->isReadOnlyCatalogue()) {
            services_.messageBox(QStringLiteral("The catalogue \"%1\" is open for reading only, "
                                                "so no album can be imported.")
                                     .arg(cataloguePath_),
                                 MsgExclamation, kMainCaption);
            return;
        }
        const QString file = chooseTransferFile(false);
        if (file.isEmpty()) {
            return;
        }
        // A pending edit is stored first, as before a move; one the user keeps on screen
        // stops the import, whose requery would drop it.
        if (!Data1_->close()) {
            return;
        }
        // On the window's own connection: one opened by the name could meet another file
        // there, and read this one's log into it.
        Database& db = Data1_->connection();
        ImportSummary checked;
        ImportOptions checking;
        ImportChoice choice;
        // Checked again, read as Windows-1252, when the user says the file is so.
        do {
            runWithProgress(this, QStringLiteral("Checking \"%1\"...").arg(file),
                            [&](const TransferProgress& progress) {
                                checkCatalogueInPlace(cataloguePath_);
                                checked = importCsvFile(db, file, checking, progress);
                            });
            if (checked.cancelled) {
                return;
            }
            choice = confirmImport(checked);
            if (choice.action == ImportChoice::Action::ReadAsWindows1252) {
                checking.encoding = TextEncoding::Windows1252;
            }
        } while (choice.action == ImportChoice::Action::ReadAsWindows1252);
        if (choice.action != ImportChoice::Action::Import ||
            checked.accepted + (choice.shortenLong ? checked.longRowsNew : 0) == 0) {
            return;
        }
        ImportOptions options;
        options.store = true;
        options.storeWhenRefused = true; // the user saw the refusals and chose to go on
        options.expectedFileHash = checked.fileHash;
        options.encoding = checking.encoding;
        options.shortenLong = choice.shortenLong;
        ImportSummary stored;
        runWithProgress(this, QStringLiteral("Importing \"%1\"...").arg(file),
                        [&](const TransferProgress& progress) {
                            checkCatalogueInPlace(cataloguePath_);
                            stored = importCsvFile(db, file, options, progress);
                        });
        if (!stored.stored) {
            return; // cancelled: nothing was stored
        }
        Data1_->requery();
        services_.messageBox(ImportSummaryDialog::importedText(stored), MsgOkOnly, kMainCaption);
    });
}

// File > Export Albums: every album, read on a connection of its own, to a file that takes
// the target's place only when complete.
void frmDataEnt::mnuExport_Click() {
    guarded([this] {
        if (!Data1_->isOpen()) {
            services_.messageBox(QStringLiteral("No catalogue is open, so there is nothing to "
                                                "export."),
                                 MsgExclamation, kMainCaption);
            return;
        }
        ExportOptions exportOptions;
        const QString file = chooseTransferFile(true, &exportOptions.forSpreadsheet);
        if (file.isEmpty()) {
            return;
        }
        // The export holds the pending edit too; one the user keeps on screen stops it.
        if (!Data1_->close()) {
            return;
        }
        Database& db = Data1_->connection();
        ExportSummary written;
        runWithProgress(this, QStringLiteral("Exporting to \"%1\"...").arg(file),
                        [&](const TransferProgress& progress) {
                            checkCatalogueInPlace(cataloguePath_);
                            written = exportCsvFile(db, file, exportOptions, progress);
                        });
        if (written.cancelled) {
            return;
        }
        services_.messageBox(
            QStringLiteral("Exported %1 to \"%2\".").arg(albumCountText(written.albums), file),
            MsgOkOnly, kMainCaption);
    });
}

} // namespace cw
