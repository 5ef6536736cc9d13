#include "main_window/frm_data_ent.h"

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
    createCatalogueFile(cataloguePath_);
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
}

} // namespace cw
