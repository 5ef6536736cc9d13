#include "main_window/frm_data_ent.h"

#include "services/window_services.h"

// Copy, Cut and Paste work on the focused field's selection and the clipboard's plain text.
// With the focus on no field that has a selection, they do nothing at all.
namespace cw {

void frmDataEnt::mnuCopy_Click() {
    guarded([this] {
        if (!services_.hasSelectedText()) {
            return;
        }
        services_.clipboardClear();
        services_.clipboardSetText(services_.selectedText());
    });
}

void frmDataEnt::mnuCut_Click() {
    guarded([this] {
        if (!services_.hasSelectedText()) {
            return;
        }
        mnuCopy_Click();
        services_.setSelectedText(QString());
    });
}

void frmDataEnt::mnuPaste_Click() {
    guarded([this] {
        if (!services_.hasSelectedText()) {
            return;
        }
        services_.setSelectedText(services_.clipboardText());
    });
}

} // namespace cw
