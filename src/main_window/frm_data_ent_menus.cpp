/*
 * Builds the menu bar from one local table, in which an entry pairs an object name and caption
 * with an optional shortcut and the slot to run. buildMenus() walks the table in order, so the
 * order of rows is the order on screen, and turns each entry into a separator or an action
 * connected to this window. The object names set on the way are what action() searches by.
 */
#include "main_window/frm_data_ent.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace cw {
namespace {

struct MenuItem {
    const char* name;
    const char* caption; // "-" is a separator
    QKeySequence shortcut;
    // Null for a separator, which is never connected; every other item needs a slot.
    void (frmDataEnt::*handler)();
};

struct MenuDef {
    const char* name;
    const char* caption;
    // The list does not own its items: they live only as long as the table in buildMenus(), so a
    // MenuDef must not be kept beyond it.
    std::initializer_list<MenuItem> items;
};

} // namespace

void frmDataEnt::buildMenus() {
    // The letter after & is unique within its menu: Record uses F, B, S, L, E, P, D and N, so a
    // new item there needs another.
    const MenuDef menus[] = {
        {"mnuFile",
         "&File",
         {
             {"mnuPrint", "&Print Current Record", QKeySequence(Qt::CTRL | Qt::Key_P),
              &frmDataEnt::mnuPrint_Click},
             {"mnuImport", "&Import Albums…", {}, &frmDataEnt::mnuImport_Click},
             {"mnuExport", "Expor&t Albums…", {}, &frmDataEnt::mnuExport_Click},
             {"mnuSep1", "-", {}, nullptr},
             {"mnuExit", "&Exit", {}, &frmDataEnt::mnuExit_Click},
         }},
        {"mnuEdit",
         "&Edit",
         {
             {"mnuCopy", "&Copy", QKeySequence(Qt::CTRL | Qt::Key_C), &frmDataEnt::mnuCopy_Click},
             {"mnuCut", "C&ut", QKeySequence(Qt::CTRL | Qt::Key_X), &frmDataEnt::mnuCut_Click},
             {"mnuPaste", "&Paste", QKeySequence(Qt::CTRL | Qt::Key_V),
              &frmDataEnt::mnuPaste_Click},
         }},
        {"mnuRecord",
         "&Record",
         {
             {"mnuFindRecord", "&Find Record", {}, &frmDataEnt::mnuFindRecord_Click},
             {"mnuBrowseAlbums", "&Browse Albums…", QKeySequence(Qt::CTRL | Qt::Key_B),
              &frmDataEnt::mnuBrowseAlbums_Click},
             {"mnuFirstRecord", "Fir&st Record", QKeySequence(Qt::Key_F5),
              &frmDataEnt::mnuFirstRecord_Click},
             {"mnuLastRecord", "&Last Record", QKeySequence(Qt::Key_F6),
              &frmDataEnt::mnuLastRecord_Click},
             {"mnuNextRecord", "N&ext Record", QKeySequence(Qt::Key_F2),
              &frmDataEnt::mnuNextRecord_Click},
             {"mnuPrevRecord", "&Previous Record", QKeySequence(Qt::Key_F3),
              &frmDataEnt::mnuPrevRecord_Click},
             {"mnuDeleteRecord", "&Delete Record", QKeySequence(Qt::CTRL | Qt::Key_D),
              &frmDataEnt::mnuDeleteRecord_Click},
             {"mnuNewRecord", "&New Record", QKeySequence(Qt::CTRL | Qt::Key_N),
              &frmDataEnt::mnuNewRecord_Click},
         }},
        {"mnuReport",
         "Re&port",
         {
             {"mnuReportByArtist", "&Report by Artist", {}, &frmDataEnt::mnuReportByArtist_Click},
             {"mnuReportByTitle", "R&eport by Title", {}, &frmDataEnt::mnuReportByTitle_Click},
             {"mnuStatistics", "&Statistics…", {}, &frmDataEnt::mnuStatistics_Click},
         }},
        {"mnuHelp",
         "&Help",
         {
             {"mnuContents", "&Contents", QKeySequence(Qt::Key_F1), &frmDataEnt::mnuContents_Click},
             {"mnuSept3", "-", {}, nullptr},
             {"mnuAbout", "&About", {}, &frmDataEnt::mnuAbout_Click},
         }},
    };

    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("menuBar"));
    for (const MenuDef& def : menus) {
        QMenu* menu = bar->addMenu(QString::fromLatin1(def.caption));
        menu->setObjectName(QString::fromLatin1(def.name));
        // The menu's title action is named too, because action() looks for QAction objects and
        // would not match the QMenu itself.
        menu->menuAction()->setObjectName(QString::fromLatin1(def.name));
        for (const MenuItem& item : def.items) {
            QAction* action = nullptr;
            if (QLatin1String(item.caption) == QLatin1String("-")) {
                action = menu->addSeparator();
            } else {
                // UTF-8, as some captions end in an ellipsis character, whose three bytes Latin-1
                // would show as three wrong characters.
                action = menu->addAction(QString::fromUtf8(item.caption));
                // An empty sequence, written {} in the table, leaves the action without a
                // shortcut.
                action->setShortcut(item.shortcut);
                action->setShortcutContext(Qt::WindowShortcut);
                connect(action, &QAction::triggered, this, item.handler);
            }
            action->setObjectName(QString::fromLatin1(item.name));
        }
    }
}

} // namespace cw
