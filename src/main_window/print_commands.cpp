#include "frm_data_ent.h"

// Printing the window with the current record, from the menu and from the toolbar.
namespace cw {

void frmDataEnt::mnuPrint_Click() {}
void frmDataEnt::printFromToolbar() {}

} // namespace cw
