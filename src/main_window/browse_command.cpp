#include "main_window/frm_data_ent.h"

#include "browse/browse_window.h"
#include "main_window/common_dialog.h"
#include "main_window/help_browser.h"
#include "main_window/help_window.h"
#include "main_window/record_binding.h"
#include "main_window/transfer_progress_run.h"
#include "services/album_count_text.h"
#include "services/window_services.h"
#include "store/catalogue_file.h"
#include "store/catalogue_session.h"
#include "store/spill_array.h"
#include "transfer/csv_export.h"

#include <vector>

namespace cw {
namespace {

const QString kBrowseHelpAnchor = QStringLiteral("album-list");

} // namespace

// Record > Browse Albums: one list window while it is open. It has no parent, so it is a
// window of its own in the taskbar and Alt+Tab, not a dialog that hides with this one; this
// window deletes it when it goes.
BrowseWindow& frmDataEnt::openBrowseWindow() {
    if (!browse_) {
        // The record set's keys open the list at once; it reads its own meanwhile.
        auto* list = new BrowseWindow(services_, cataloguePath_, {}, Data1_->Recordset().keyset());
        list->setAttribute(Qt::WA_DeleteOnClose);
        connect(list, &BrowseWindow::albumChosen, this,
                [this](std::int64_t key) { guarded([this, key] { showChosenAlbum(key); }); });
        // The list follows this window: a write-back, a new record or a delete moves the
        // catalogue's data version, and the list reads again only when it moved.
        connect(Data1_, &RecordBinding::Reposition, list, &BrowseWindow::catalogueMayHaveChanged);
        list->setHelpCommand([this] {
            mnuContents_Click();
            if (HelpWindow* help = CommonDialog1_->helpWindow()) {
                help->browser()->scrollToAnchor(kBrowseHelpAnchor);
            }
        });
        list->setExportCommand([this](const std::function<bool(std::int64_t&)>& nextKey,
                                      std::int64_t count) { exportAlbumKeys(nextKey, count); });
        browse_ = list;
    }
    return *browse_;
}

void frmDataEnt::mnuBrowseAlbums_Click() {
    guarded([this] {
        if (!Data1_->isOpen()) {
            services_.messageBox(QStringLiteral("No catalogue is open, so there are no albums "
                                                "to list."),
                                 MsgExclamation, kMainCaption);
            return;
        }
        BrowseWindow& list = openBrowseWindow();
        list.show();
        list.raise();
        list.activateWindow();
    });
}

void frmDataEnt::showAlbumsFiltered(Field field, const QVariant& low, const QVariant& high) {
    guarded([&] {
        if (Data1_->isOpen()) {
            openBrowseWindow().showFiltered(field, low, high);
        }
    });
}

// As a Find lands: the binding writes a pending edit back first, and a refusal shows its
// message and leaves this window where it was.
void frmDataEnt::showChosenAlbum(std::int64_t key) {
    const RecordBinding::KeyMove moved = Data1_->moveToKey(key);
    if (moved == RecordBinding::KeyMove::EditKept) {
        return; // the user kept an edit on screen; nothing more is said
    }
    if (moved == RecordBinding::KeyMove::NoSuchRecord) {
        services_.messageBox(QStringLiteral("The album is no longer in the catalogue; another "
                                            "program has deleted it."),
                             MsgExclamation, kMainCaption);
        if (browse_) {
            browse_->catalogueMayHaveChanged();
        }
        return;
    }
    show();
    raise();
    activateWindow();
    if (QWidget* artist = txtFields(Field::Artist)) {
        artist->setFocus(Qt::OtherFocusReason);
    }
}

void frmDataEnt::exportAlbumKeys(const std::function<bool(std::int64_t&)>& nextKey,
                                 std::int64_t count) {
    const QString file = chooseTransferFile(true);
    if (file.isEmpty()) {
        return;
    }
    // The export holds the pending edit too; one the user keeps on screen stops it.
    if (!Data1_->close()) {
        return;
    }
    // The keys go to a spill array here, on this thread, which owns the list; the export reads
    // them from it on its own.
    SpillArray keys;
    std::int64_t key = 0;
    while (keys.size() < count && nextKey(key)) {
        keys.append(key);
    }
    keys.flush();
    const std::int64_t total = keys.size();
    // On the window's own connection, as File > Export: one opened by the name could meet
    // another file there.
    Database& db = Data1_->connection();
    ExportSummary written;
    runWithProgress(
        this, QStringLiteral("Exporting to \"%1\"...").arg(file),
        [&](const TransferProgress& progress) {
            checkCatalogueInPlace(cataloguePath_);
            std::vector<std::int64_t> chunk(static_cast<std::size_t>(SpillArray::kChunk));
            std::int64_t chunkFirst = -1;
            written = exportCsvKeys(
                db, file, total,
                [&](std::int64_t i) {
                    const std::int64_t first = i - i % SpillArray::kChunk;
                    if (first != chunkFirst) {
                        keys.read(first, std::min(SpillArray::kChunk, total - first), chunk.data());
                        chunkFirst = first;
                    }
                    return chunk[size_t(i - first)];
                },
                progress);
        });
    if (written.cancelled) {
        return;
    }
    services_.messageBox(
        QStringLiteral("Exported %1 to \"%2\".").arg(albumCountText(written.albums), file),
        MsgOkOnly, kMainCaption);
}

} // namespace cw
