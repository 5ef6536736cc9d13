#pragma once

class QWidget;

namespace cw {

// Keeps a top-level window out of the taskbar and the pager (_NET_WM_STATE_SKIP_TASKBAR and
// _SKIP_PAGER on X11), at this show and every later one: the window manager drops the state
// whenever the window is hidden, so it is set again before each show. Elsewhere (offscreen,
// Wayland) there is nothing to set and this does nothing.
void keepOutOfTaskbar(QWidget& window);

} // namespace cw
