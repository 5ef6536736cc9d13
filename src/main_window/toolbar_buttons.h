#pragma once

#include <QSize>
#include <QString>
#include <array>

class QAction;
class QToolBar;

namespace cw {

// One place on the toolbar, left to right. A position without a key is the separator gap.
struct ToolbarPosition {
    const char* key;     // null for the separator
    int picture;         // number in the picture list; 0 for the separator
    const char* toolTip; // null for the separator
};

inline constexpr std::array<ToolbarPosition, 9> kToolbarPositions = {{
    {"Print", 4, "Print Record"},
    {"Create", 10, "Create New Record"},
    {"Previous", 6, "Goto Prev Record"},
    {"Next", 5, "Goto Next Record"},
    {"First Record", 7, "Goto First Record"},
    {"Last Record", 8, "Goto Last Record"},
    {"Delete", 1, "Delete Current Record"},
    {nullptr, 0, nullptr},
    {"Help", 14, "Help"},
}};

inline constexpr QSize kToolbarButtonSize{31, 28};

// The commands a toolbar key can run.
enum class ToolbarCommand {
    None,
    Print,
    NextRecord,
    PreviousRecord,
    FirstRecord,
    LastRecord,
    CreateRecord,
    DeleteRecord,
    FindRecord,
    HelpContents,
};

// The command of the first key in the dispatch table that equals `key` as a whole,
// case-sensitive; None when no key does. "Find" is in the table though no button carries it.
ToolbarCommand resolveToolbarKey(const QString& key);

// Fills the toolbar with its positions in order: each push button an icon-only action that
// carries its key and picture number, shown by a fixed-size button that never takes the focus.
void addToolbarButtons(QToolBar& toolbar);

// The key of a toolbar button's action; empty for the separator or any other action.
QString toolbarKey(const QAction& action);
// The picture number a toolbar button's action shows; 0 for none.
int toolbarPicture(const QAction& action);

} // namespace cw
