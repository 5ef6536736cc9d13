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
                [this](std::int64_t key) {
                    switch (Data1_->moveToKey(key)) {
                    case RecordBinding::KeyMove::Moved:
                        return frmFind::Shown::Record;
                    case RecordBinding::KeyMove::EditKept:
                        return frmFind::Shown::EditKept;
                    case RecordBinding::KeyMove::NoSuchRecord:
                        break;
                    }
                    return frmFind::Shown::NoSuchRecord;
                },
                this);
            find_->setHelpCommand([this] { mnuContents_Click(); });
        }
        find_->show();
        find_->raise();
        find_->activateWindow();
    });
}

} // namespace cw
