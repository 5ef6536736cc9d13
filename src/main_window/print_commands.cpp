#include "main_window/frm_data_ent.h"

#include "services/window_services.h"

#include <QApplication>
#include <QLineEdit>
#include <exception>

// Printing the window with the current record, from the menu and from the toolbar. Both print
// alike; each entry catches its own failure and says so in its own words.
namespace cw {
namespace {

// While it lives, the box with the focus shows the beginning of its value, as every other
// box does, so the printed record shows each value from its start; then the caret and the
// selection are the user's again.
class BoxesFromTheirStart {
public:
    explicit BoxesFromTheirStart(QWidget& client)
        : edit_(qobject_cast<QLineEdit*>(QApplication::focusWidget())) {
        if (!edit_ || !client.isAncestorOf(edit_)) {
            edit_ = nullptr;
            return;
        }
        cursor_ = edit_->cursorPosition();
        selectionStart_ = edit_->selectionStart();
        selectionLength_ = edit_->selectionLength();
        edit_->setCursorPosition(0);
    }
    ~BoxesFromTheirStart() {
        if (!edit_) {
            return;
        }
        if (selectionStart_ < 0) {
            edit_->setCursorPosition(cursor_);
        } else if (cursor_ == selectionStart_) { // selected leftwards: the caret at its start
            edit_->setSelection(selectionStart_ + selectionLength_, -selectionLength_);
        } else {
            edit_->setSelection(selectionStart_, selectionLength_);
        }
    }
    BoxesFromTheirStart(const BoxesFromTheirStart&) = delete;
    BoxesFromTheirStart& operator=(const BoxesFromTheirStart&) = delete;

private:
    QLineEdit* edit_;
    int cursor_ = 0;
    int selectionStart_ = -1;
    int selectionLength_ = 0;
};

// True when the print went through; nothing about the window or the record changes either way.
bool printClientArea(WindowServices& services, QWidget& client) {
    try {
        const BoxesFromTheirStart fromStart(client);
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
