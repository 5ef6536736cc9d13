#include "frm_data_ent.h"

// Help > Contents through the common dialog.
namespace cw {

void frmDataEnt::buildCommonDialog() {}
void frmDataEnt::mnuContents_Click() {}

} // namespace cw
