/*
 * Raises a visible window and activates it through Qt, then, in builds with xcb, also sends the
 * X11 root window an activation request.
 */
#include "services/bring_to_front.h"

#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qtguiglobal.h>

#if QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>

#include "services/x11_atom.h"
#endif

namespace cw {
namespace {

#if QT_CONFIG(xcb)
void askWindowManager(QWidget& window) {
    // Null when Qt runs on another platform, such as Wayland, despite xcb support.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) {
        return;
    }
    const xcb_atom_t active = internX11Atom(c, "_NET_ACTIVE_WINDOW");
    const auto w = xcb_window_t(window.winId());
    xcb_window_t root = XCB_WINDOW_NONE;
    // Asked only for the root of the window's own screen; the reply is null on failure, otherwise
    // ours to free.
    if (xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr)) {
        root = geometry->root;
        std::free(geometry);
    }
    if (active == XCB_ATOM_NONE || root == XCB_WINDOW_NONE) {
        return;
    }
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = w;
    event.type = active;
    event.data.data32[0] = 2; // from a pager: the user asked for it
    event.data.data32[1] = XCB_CURRENT_TIME;
    event.data.data32[2] = XCB_WINDOW_NONE;
    // Window managers listen on the root with these masks; event.window tells them which window is
    // meant.
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    // xcb buffers requests, so unflushed the message could wait.
    xcb_flush(c);
}
#else
void askWindowManager(QWidget&) {}
#endif

} // namespace

void bringToFront(QWidget& window) {
    if (!window.isVisible()) {
        return;
    }
    if (window.isMinimized()) {
        // Clears this bit alone, so a maximized window comes back maximized.
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    }
    window.raise();
    window.activateWindow();
    askWindowManager(window);
}

} // namespace cw
