/*
 * Takes the window through start-up: the prelude, the catalogue file, the pick lists, then the
 * signal that lets the binding open the catalogue. A false from the prelude or a DbError from the
 * file step ends the sequence, so the lists stay unfilled and the signal is not sent. The file
 * step only checks or creates the file; no record is shown by it.
 */
#include "main_window/frm_data_ent.h"

#include "main_window/fit_to_values.h"
#include "main_window/pick_lists.h"
#include "services/window_services.h"
#include "store/catalogue_file.h"
#include "store/db_error.h"

#include <QComboBox>
#include <QTimer>

namespace cw {

bool frmDataEnt::Form_Load(const LoadPrelude& prelude) {
    if (prelude && !prelude()) {
        return false;
    }
    show();
    try {
        if (services_.fileExists(cataloguePath_)) {
            LoadFile();
        } else {
            CreateFile();
        }
    } catch (const DbError& e) {
        // The file stays as it was; the start-up reports the path and the reason and ends.
        services_.messageBox(e.description(), MsgExclamation, kMainCaption);
        return false;
    }
    fillPickLists();
    // The binding opens only once the load handler has returned.
    QTimer::singleShot(0, this, &frmDataEnt::loadHandlerReturned);
    return true;
}

void frmDataEnt::CreateFile() {
    // The boxes appear only after the creation call has returned; an exception from it skips them.
    for (const MovedAside& moved : createCatalogueFile(cataloguePath_)) {
        services_.messageBox(
            QStringLiteral("\"%1\" held unfinished changes of a catalogue that is no longer "
                           "there. So that they are not applied to the new catalogue \"%2\", "
                           "the file has been moved aside as \"%3\".")
                .arg(moved.from, cataloguePath_, moved.to),
            MsgExclamation, kMainCaption);
    }
}

void frmDataEnt::LoadFile() {
    verifyCatalogueFile(cataloguePath_);
    show();
}

void frmDataEnt::fillPickLists() {
    for (const QString& text : mediaTypes()) {
        addSortedItem(*cboMedium_, text);
    }
    for (const QString& text : musicTypes()) {
        addSortedItem(*cboMusicType_, text);
    }
    // Must follow both loops, because the width is measured from the entries already in the lists.
    widenToFitEntries({cboMusicType_, cboMedium_});
}

} // namespace cw
