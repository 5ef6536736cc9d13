#pragma once

class QWidget;

namespace cw {

// Qt gives a window without a title the application's name in the title bar. Where the
// windowing system lets us (X11), this clears the title the window manager shows, so a window
// meant to have no title has none. Call it once the window exists (from its show event).
void clearShownWindowTitle(QWidget& window);

} // namespace cw
