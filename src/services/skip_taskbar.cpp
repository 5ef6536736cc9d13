#include "services/skip_taskbar.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qtguiglobal.h>

#if QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "services/x11_atom.h"
#endif

namespace cw {
namespace {

#if QT_CONFIG(xcb)

struct Atoms {
    xcb_atom_t state, skipTaskbar, skipPager;
};

// Before the window is mapped the client owns _NET_WM_STATE: add the two states to what is
// there (Qt merges its own states into the property when it maps the window).
void addToUnmappedState(xcb_connection_t* c, xcb_window_t w, const Atoms& a) {
    std::vector<xcb_atom_t> atoms;
    const auto cookie = xcb_get_property(c, 0, w, a.state, XCB_ATOM_ATOM, 0, 1024);
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr)) {
        if (reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
            const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            atoms.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
    }
    for (const xcb_atom_t wanted : {a.skipTaskbar, a.skipPager}) {
        if (std::find(atoms.begin(), atoms.end(), wanted) == atoms.end()) {
            atoms.push_back(wanted);
        }
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, a.state, XCB_ATOM_ATOM, 32,
                        uint32_t(atoms.size()), atoms.data());
}

// Once mapped, the window manager owns the property: ask it (an EWMH client message to the
// root window).
void askWindowManager(xcb_connection_t* c, xcb_window_t w, const Atoms& a) {
    xcb_window_t root = XCB_WINDOW_NONE;
    if (xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr)) {
        root = geometry->root;
        std::free(geometry);
    }
    if (root == XCB_WINDOW_NONE) {
        return;
    }
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = w;
    event.type = a.state;
    event.data.data32[0] = 1; // _NET_WM_STATE_ADD
    event.data.data32[1] = a.skipTaskbar;
    event.data.data32[2] = a.skipPager;
    event.data.data32[3] = 1; // from an ordinary application
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}

void applySkipStates(QWidget& window, bool mapped) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !window.isWindow()) {
        return;
    }
    xcb_connection_t* c = x11->connection();
    if (!c) {
        return;
    }
    const Atoms atoms{internX11Atom(c, "_NET_WM_STATE"),
                      internX11Atom(c, "_NET_WM_STATE_SKIP_TASKBAR"),
                      internX11Atom(c, "_NET_WM_STATE_SKIP_PAGER")};
    if (atoms.state == XCB_ATOM_NONE || atoms.skipTaskbar == XCB_ATOM_NONE ||
        atoms.skipPager == XCB_ATOM_NONE) {
        return;
    }
    const auto w = xcb_window_t(window.winId());
    if (mapped) {
        askWindowManager(c, w, atoms);
    } else {
        addToUnmappedState(c, w, atoms);
    }
    xcb_flush(c);
}

#else

void applySkipStates(QWidget&, bool) {}

#endif

// The show event comes before the window is mapped, so the state is in place when the window
// manager first sees the window. A manager still withdrawing the window from its last show may
// delete the property after that, so once the window is mapped the manager is asked as well.
class SkipTaskbarOnShow : public QObject {
public:
    explicit SkipTaskbarOnShow(QWidget& window) : QObject(&window), window_(window) {
        setObjectName(kName);
    }
    static inline const QString kName = QStringLiteral("cwSkipTaskbarOnShow");

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ && event->type() == QEvent::Show) {
            applySkipStates(window_, false);
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (window_.isVisible()) {
                        applySkipStates(window_, true);
                    }
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWidget& window_;
};

} // namespace

void keepOutOfTaskbar(QWidget& window) {
    if (window.findChild<QObject*>(SkipTaskbarOnShow::kName, Qt::FindDirectChildrenOnly)) {
        return;
    }
    window.installEventFilter(new SkipTaskbarOnShow(window));
    if (window.isVisible()) {
        applySkipStates(window, true);
    }
}

} // namespace cw
