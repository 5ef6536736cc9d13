#include "main_window/frm_data_ent.h"

#include "find/frm_find.h"
#include "main_window/record_binding.h"

namespace cw {

// Record > Find Record: the same dialog while it is loaded, a fresh one after it was closed.
// It searches the binding's record set; a match becomes the window's current record through
// the binding, so a pending edit is written back first; if that is refused, its message shows
// and the window does not move.
void frmDataEnt::mnuFindRecord_Click() {
    guarded([this] {
        if (!find_) {
            find_ = new frmFind(
                services_, cataloguePath_, [this]() -> RecordSet& { return Data1_->Recordset(); },
                [this](std::int64_t key) { return Data1_->moveToKey(key); }, this);
            find_->setHelpCommand([this] { mnuContents_Click(); });
        }
        find_->show();
        find_->raise();
        find_->activateWindow();
    });
}

} // namespace cw
