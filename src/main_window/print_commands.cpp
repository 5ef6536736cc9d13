#include "main_window/frm_data_ent.h"

#include "services/window_services.h"

#include <exception>

// Printing the window with the current record, from the menu and from the toolbar. Both print
// alike; each entry catches its own failure and says so in its own words.
namespace cw {
namespace {

// True when the print went through; nothing about the window or the record changes either way.
bool printClientArea(WindowServices& services, QWidget& client) {
    try {
        services.printWindow(client);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

void frmDataEnt::mnuPrint_Click() {
    guarded([this] {
        if (!printClientArea(services_, *clientArea())) {
            services_.messageBox(QStringLiteral("Unable to print the record"), MsgExclamation,
                                 kMainCaption);
        }
    });
}

void frmDataEnt::printFromToolbar() {
    guarded([this] {
        if (!printClientArea(services_, *clientArea())) {
            services_.messageBox(QStringLiteral("Unable to print record."), MsgOkOnly,
                                 kMainCaption);
        }
    });
}

} // namespace cw
