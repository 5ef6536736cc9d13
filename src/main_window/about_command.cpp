/*
 * Runs the About command under guarded; without one, nothing happens.
 */
#include "main_window/frm_data_ent.h"

namespace cw {

void frmDataEnt::mnuAbout_Click() {
    guarded([this] {
        if (aboutCommand_) {
            aboutCommand_();
        }
    });
}

} // namespace cw
