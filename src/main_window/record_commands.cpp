#include "main_window/frm_data_ent.h"

#include "main_window/record_binding.h"
#include "services/window_services.h"

namespace cw {
namespace {

const QString kAtFirst = QStringLiteral("You are at the first record.");
const QString kAtLast = QStringLiteral("You are at the last record.");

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
// new record that holds input, or the edit of a record another program deleted, is never
// blocked by the flags: leaving it is what stores it (or asks). An untouched new record would
// only be dropped, so the flags decide as if it were not there, and a refused move leaves it
// pending.
void frmDataEnt::mnuFirstRecord_Click() {
    guarded([this] {
        RecordSet& rs = Data1_->Recordset();
        runMove(rs.RecordCount() == 0 && !Data1_->hasUnstoredRecord(), kAtFirst,
                &RecordBinding::MoveFirst);
    });
}

void frmDataEnt::mnuLastRecord_Click() {
    guarded([this] {
        RecordSet& rs = Data1_->Recordset();
        runMove(rs.RecordCount() == 0 && !Data1_->hasUnstoredRecord(), kAtLast,
                &RecordBinding::MoveLast);
    });
}

void frmDataEnt::mnuNextRecord_Click() {
    guarded([this] {
        RecordSet& rs = Data1_->Recordset();
        runMove(rs.isEOF() && !Data1_->hasUnstoredRecord(), kAtLast, &RecordBinding::MoveNext);
    });
}

void frmDataEnt::mnuPrevRecord_Click() {
    guarded([this] {
        RecordSet& rs = Data1_->Recordset();
        runMove(rs.isBOF() && !Data1_->hasUnstoredRecord(), kAtFirst, &RecordBinding::MovePrevious);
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
        // The edit of a record deleted meanwhile can be discarded even with the flags set.
        if (!newPending && !Data1_->hasUnstoredRecord() && (rs.isBOF() || rs.isEOF())) {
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
