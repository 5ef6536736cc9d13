/*
 * Builds the toolbar and the status bar as children of client_ and turns a toolbar click into a
 * command. A triggered action is reduced to its key, the key is resolved to a ToolbarCommand, and
 * the switch calls the handler for it.
 */
#include "main_window/clock_status_bar.h"
#include "main_window/frm_data_ent.h"
#include "main_window/toolbar_buttons.h"
#include "services/twips.h"

#include <QAction>
#include <QToolBar>

// The toolbar band with its buttons and dispatch, and the status bar with its clock.
namespace cw {

void frmDataEnt::buildToolbar() {
    Toolbar1_ = new QToolBar(client_);
    Toolbar1_->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1_->setGeometry(twipsRect(0, 0, 9345, 480));
    Toolbar1_->setMovable(false);
    Toolbar1_->setFloatable(false);
    // Keeps a click on the band from taking the keyboard focus; the buttons get the same policy
    // one by one in addToolbarButtons.
    Toolbar1_->setFocusPolicy(Qt::NoFocus);
    addToolbarButtons(*Toolbar1_);
    // The only thing a click passes on is the button's key, read here once.
    connect(Toolbar1_, &QToolBar::actionTriggered, this,
            [this](QAction* button) { Toolbar1_ButtonClick(toolbarKey(*button)); });
}

void frmDataEnt::buildStatusBar() {
    StatusBar1_ = new ClockStatusBar(client_);
    StatusBar1_->setObjectName(QStringLiteral("StatusBar1"));
    // Top 6045 plus height 345 puts the lower edge at 6390 twips, with the same width as the
    // toolbar.
    StatusBar1_->setGeometry(twipsRect(0, 6045, 9345, 345));
    StatusBar1_->setFocusPolicy(Qt::NoFocus);
}

void frmDataEnt::Toolbar1_ButtonClick(const QString& key) {
    guarded([this, &key] {
        switch (resolveToolbarKey(key)) {
        case ToolbarCommand::Print:
            printFromToolbar();
            break;
        case ToolbarCommand::NextRecord:
            mnuNextRecord_Click();
            break;
        case ToolbarCommand::PreviousRecord:
            mnuPrevRecord_Click();
            break;
        case ToolbarCommand::FirstRecord:
            mnuFirstRecord_Click();
            break;
        case ToolbarCommand::LastRecord:
            mnuLastRecord_Click();
            break;
        case ToolbarCommand::CreateRecord:
            createRecordAtOnce();
            break;
        case ToolbarCommand::DeleteRecord:
            mnuDeleteRecord_Click();
            break;
        case ToolbarCommand::FindRecord:
            mnuFindRecord_Click();
            break;
        case ToolbarCommand::HelpContents:
            mnuContents_Click();
            break;
        // A key outside the dispatch table, such as "print" with a small p, lands here and does
        // nothing.
        case ToolbarCommand::None:
            break;
        }
    });
}

} // namespace cw
