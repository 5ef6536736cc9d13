#pragma once

class QWidget;

namespace cw {

// Brings a top-level window to the front and gives it the keyboard, at the user's request
// from elsewhere (a second start of the program). A window manager guarding against focus
// stealing would only mark the window; on X11 the request is therefore made as a pager or
// task bar makes it (_NET_ACTIVE_WINDOW from a pager), which it honours at once.
void bringToFront(QWidget& window);

} // namespace cw
