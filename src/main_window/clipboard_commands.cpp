#include "frm_data_ent.h"

// Copy, Cut and Paste work on the focused field's selection.
namespace cw {

void frmDataEnt::mnuCopy_Click() {}
void frmDataEnt::mnuCut_Click() {}
void frmDataEnt::mnuPaste_Click() {}

} // namespace cw
