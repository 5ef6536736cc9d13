#include "frm_data_ent.h"

// Printing, the reports, help and About arrive with their own windows.
namespace cw {

void frmDataEnt::mnuPrint_Click() {}
void frmDataEnt::mnuReportByArtist_Click() {}
void frmDataEnt::mnuReportByTitle_Click() {}
void frmDataEnt::mnuContents_Click() {}
void frmDataEnt::mnuAbout_Click() {}

} // namespace cw
