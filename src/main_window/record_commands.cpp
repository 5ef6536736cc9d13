#include "frm_data_ent.h"

// The record commands arrive with the record binding.
namespace cw {

void frmDataEnt::mnuFirstRecord_Click() {}
void frmDataEnt::mnuLastRecord_Click() {}
void frmDataEnt::mnuNextRecord_Click() {}
void frmDataEnt::mnuPrevRecord_Click() {}
void frmDataEnt::mnuDeleteRecord_Click() {}
void frmDataEnt::mnuNewRecord_Click() {}
void frmDataEnt::mnuFindRecord_Click() {}
void frmDataEnt::createRecordAtOnce() {}

} // namespace cw
