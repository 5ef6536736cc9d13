#include "main_window/frm_data_ent.h"

#include "main_window/record_binding.h"
#include "services/window_services.h"

namespace cw {
namespace {

const QString kAtFirst = QStringLiteral("You are at the first record.");
const QString kAtLast = QStringLiteral("You are at the last record.");

// A new record is pending and something has been typed into it.
bool newRecordWithInput(RecordBinding& binding) {
    return binding.Recordset().isNewPending() && binding.hasInput();
}

} // namespace

void frmDataEnt::runMove(bool refuse, const QString& message, void (RecordBinding::*move)()) {
    if (refuse) {
        services_.beep();
        services_.messageBox(message, MsgExclamation, kMainCaption);
        return;
    }
    (Data1_->*move)();
}

// First and Last refuse only on an empty record set; past either end they move. A pending
// new record that holds input is never blocked by the flags: leaving it is what stores it. An
// untouched one would only be dropped, so the flags decide as if it were not there, and a
// refused move leaves it pending.
void frmDataEnt::mnuFirstRecord_Click() {
    guarded([this] {
        RecordSet& rs = Data1_->Recordset();
        runMove(rs.RecordCount() == 0 && !newRecordWithInput(*Data1_), kAtFirst,
                &RecordBinding::MoveFirst);
    });
}

void frmDataEnt::mnuLastRecord_Click() {
    guarded([this] {
        RecordSet& rs = Data1_->Recordset();
        runMove(rs.RecordCount() == 0 && !newRecordWithInput(*Data1_), kAtLast,
                &RecordBinding::MoveLast);
    });
}

void frmDataEnt::mnuNextRecord_Click() {
    guarded([this] {
        RecordSet& rs = Data1_->Recordset();
        runMove(rs.isEOF() && !newRecordWithInput(*Data1_), kAtLast, &RecordBinding::MoveNext);
    });
}

void frmDataEnt::mnuPrevRecord_Click() {
    guarded([this] {
        RecordSet& rs = Data1_->Recordset();
        runMove(rs.isBOF() && !newRecordWithInput(*Data1_), kAtFirst, &RecordBinding::MovePrevious);
    });
}

void frmDataEnt::mnuNewRecord_Click() {
    guarded([this] { Data1_->AddNew(); });
}

void frmDataEnt::createRecordAtOnce() {
    guarded([this] { Data1_->createRecord(); });
}

void frmDataEnt::mnuDeleteRecord_Click() {
    guarded([this] {
        RecordSet& rs = Data1_->Recordset();
        const bool newPending = rs.isNewPending();
        if (!newPending && (rs.isBOF() || rs.isEOF())) {
            return;
        }
        if (services_.messageBox(QStringLiteral("Delete the current record?"), MsgYesNoQuestion,
                                 QStringLiteral("Delete Record")) != MessageAnswer::Yes) {
            return;
        }
        Data1_->Delete();
        // A discarded new record leaves the record that was current; a deleted one moves on.
        if (!newPending) {
            Data1_->MoveNext();
        }
    });
}

} // namespace cw
