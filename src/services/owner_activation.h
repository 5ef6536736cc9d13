#pragma once

class QWidget;

namespace cw {

// Makes owner the window that takes the keys back whenever one of the program's other windows
// closes while it is active (a message box, the About box, Find, a report or the help). Some
// window managers activate nothing after a dialog goes, and the keyboard then does nothing
// until a click; so the program asks for its owner (or the modal window still up) itself.
// One owner for the program; a later call replaces it, and the owner's destruction ends it.
void reactivateOwnerWhenWindowsClose(QWidget& owner);

// The registered owner while it is shown, else null: the parent of a box raised while no
// window of ours is active, so the box is still a transient dialog of the main window.
QWidget* shownOwnerWindow();

} // namespace cw
