#include "frm_data_ent.h"

#include "twips.h"

#include <QStatusBar>
#include <QToolBar>

// The toolbar band with its buttons and dispatch, and the status bar with its clock.
namespace cw {

void frmDataEnt::buildToolbar() {
    Toolbar1_ = new QToolBar(client_);
    Toolbar1_->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1_->setGeometry(twipsRect(0, 0, 9345, 480));
    Toolbar1_->setMovable(false);
    Toolbar1_->setFloatable(false);
    Toolbar1_->setFocusPolicy(Qt::NoFocus);
}

void frmDataEnt::buildStatusBar() {
    StatusBar1_ = new QStatusBar(client_);
    StatusBar1_->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1_->setGeometry(twipsRect(0, 6045, 9345, 345));
    StatusBar1_->setSizeGripEnabled(false);
    StatusBar1_->setFocusPolicy(Qt::NoFocus);
}

void frmDataEnt::Toolbar1_ButtonClick(const QString& key) {
    (void)key;
}

} // namespace cw
