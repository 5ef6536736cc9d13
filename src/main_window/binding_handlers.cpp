#include "main_window/frm_data_ent.h"

#include "main_window/record_binding.h"
#include "services/twips.h"
#include "services/window_services.h"

#include <QComboBox>

namespace cw {

void frmDataEnt::buildBinding() {
    Data1_ = new RecordBinding(client_);
    Data1_->setGeometry(twipsRect(0, 5745, 9345, 300));
    Data1_->DatabaseName = cataloguePath_;
    connect(Data1_, &RecordBinding::Error, this, &frmDataEnt::Data1_Error);
    connect(Data1_, &RecordBinding::Reposition, this, &frmDataEnt::Data1_Reposition);
    connect(Data1_, &RecordBinding::Validate, this, &frmDataEnt::Data1_Validate);
    Data1_->setGoneQuestion([this] { return Data1_RecordGone(); });
    connect(this, &frmDataEnt::loadHandlerReturned, Data1_, [this] {
        guarded([this] { Data1_->open(); });
        // A catalogue the binding cannot show ends the start-up as a refused file does: its
        // reason has been shown, and an empty window would leave the user nothing to do.
        if (!Data1_->isOpen() && !ending_) {
            ending_ = true;
            emit endProgram(1);
        }
    });
}

QWidget* frmDataEnt::bindingBand() const {
    return Data1_;
}

void frmDataEnt::Data1_Error(int number, const QString& description) {
    (void)number;
    services_.messageBox(QStringLiteral("Data error event hit err:") + description);
}

void frmDataEnt::Data1_Reposition() {
    services_.setMousePointer(PointerDefault);
    guarded([this] {
        // Without a record set there is no position to give, and the caption keeps its text.
        if (!Data1_->isOpen()) {
            return;
        }
        const int position = Data1_->Recordset().AbsolutePosition();
        Data1_->setCaption(QStringLiteral("Record: ") + plainNumberText(position + 1));
    });
}

void frmDataEnt::Data1_Validate(int action) {
    (void)action;
    services_.setMousePointer(PointerHourglass);
}

RecordBinding::GoneChoice frmDataEnt::Data1_RecordGone() {
    const MessageAnswer answer = services_.messageBox(
        QStringLiteral("Another program has deleted the record you were editing from \"%1\".\n\n"
                       "Store your changes as a new record?\n"
                       "Yes stores them as a new record, No discards them, and Cancel keeps "
                       "them on screen.")
            .arg(cataloguePath_),
        MsgYesNoCancelQuestion, kMainCaption);
    switch (answer) {
    case MessageAnswer::Yes:
        return RecordBinding::GoneChoice::StoreAsNew;
    case MessageAnswer::No:
        return RecordBinding::GoneChoice::Discard;
    default:
        return RecordBinding::GoneChoice::Keep;
    }
}

} // namespace cw
