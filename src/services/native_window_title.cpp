/*
 * Empties the title properties of an X11 window by writing to them directly through Qt's own xcb
 * connection; on other platforms it does nothing.
 */
#include "services/native_window_title.h"

#include <QGuiApplication>
#include <QWidget>

#include <QtGui/qtguiglobal.h>

#if QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>

#include "services/x11_atom.h"
#endif

namespace cw {

void clearShownWindowTitle(QWidget& window) {
#if QT_CONFIG(xcb)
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
    const xcb_atom_t netName = internX11Atom(connection, "_NET_WM_NAME");
    const xcb_atom_t utf8 = internX11Atom(connection, "UTF8_STRING");
    if (netName != XCB_ATOM_NONE && utf8 != XCB_ATOM_NONE) {
        // Zero elements in replace mode leave the property present but empty.
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, netName, utf8, 8, 0, nullptr);
    }
    // The older WM_NAME is emptied as well, since a window manager may fall back on it.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        0, nullptr);
    // xcb only queues requests; the flush sends them now.
    xcb_flush(connection);
#else
    (void)window;
#endif
}

} // namespace cw
