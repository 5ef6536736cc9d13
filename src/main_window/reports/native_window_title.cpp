/*
 * Empties the title the X server holds for a window, leaving the widget's own title property
 * untouched. Without xcb support, or on another platform, it does nothing.
 */
#include "native_window_title.h"

#include <QGuiApplication>
#include <QWidget>

#ifdef CW_HAVE_XCB
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>
#endif

namespace cw {

#ifdef CW_HAVE_XCB
namespace {

// Waits for the server's reply. The 0 asks for the atom to be created if it does not exist; no
// reply gives XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t out = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return out;
}

} // namespace
#endif

void clearShownWindowTitle(QWidget& window) {
#ifdef CW_HAVE_XCB
    // Only the xcb platform: others (offscreen, say) may offer the interface without a display.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !window.windowHandle()) {
        return;
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) {
        return;
    }
    const auto id = xcb_window_t(window.winId());
    const xcb_atom_t netName = atom(connection, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(connection, "UTF8_STRING");
    if (netName != XCB_ATOM_NONE && utf8 != XCB_ATOM_NONE) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, netName, utf8, 8, 0, nullptr);
    }
    // The older title property is emptied too, as a window manager may fall back on it.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        0, nullptr);
    // xcb buffers requests, so without the flush the change could wait unsent.
    xcb_flush(connection);
#else
    (void)window;
#endif
}

} // namespace cw
