#include "frm_data_ent.h"

// The two report controls and the commands that run them.
namespace cw {

void frmDataEnt::buildReportControls() {}
void frmDataEnt::mnuReportByArtist_Click() {}
void frmDataEnt::mnuReportByTitle_Click() {}

} // namespace cw
