/*
 * Holds one connection to the X server and turns its events into a list of the windows made
 * directly under the root. The constructor subscribes to the root's events and loads the key table
 * and atoms the other methods rely on. Window state changes only in pump, and in forgetClosed,
 * which pumps first, so find and byId answer as of the last pump. Pixels and geometry are asked of
 * the server directly, each at the cost of a round trip. Input goes out as XTEST requests, which
 * wait in the connection's buffer until a flush.
 */
#include "x_client.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <xcb/xtest.h>

namespace cw::bench::screen {
namespace {

// Owns a reply that xcb allocated with malloc and leaves the caller to free. A null reply is fine,
// and copying is barred so that nothing is freed twice.
template <class T> struct Freed {
    T* p;
    explicit Freed(T* pointer) : p(pointer) {}
    ~Freed() { std::free(p); }
    Freed(const Freed&) = delete;
    Freed& operator=(const Freed&) = delete;
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

} // namespace

XClient::XClient(const std::string& display) {
    int screenNumber = 0;
    conn_ = xcb_connect(display.c_str(), &screenNumber);
    // xcb_connect returns a connection object even on failure, so the error state has to be asked
    // for.
    if (xcb_connection_has_error(conn_)) {
        throw std::runtime_error("cannot connect to X display " + display);
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn_));
    // The display string picks the screen: ":1" gives 0 and the first root, ":1.2" steps on twice.
    for (int i = 0; i < screenNumber; ++i) {
        xcb_screen_next(&it);
    }
    root_ = it.data->root;
    const Freed<xcb_query_extension_reply_t> xtest(
        xcb_query_extension_reply(conn_, xcb_query_extension(conn_, 5, "XTEST"), nullptr));
    if (!xtest || !xtest->present) {
        throw std::runtime_error("the X server has no XTEST extension");
    }
    // Reports creation, mapping, unmapping, reparenting and destruction of the root's direct
    // children. Windows that existed before this send no creation event, so they are not tracked.
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(conn_, root_, XCB_CW_EVENT_MASK, &mask);

    const xcb_setup_t* setup = xcb_get_setup(conn_);
    minKeycode_ = setup->min_keycode;
    // Both ends of the keycode range count, hence the + 1: 8 to 255 is 248 keycodes. The reply is
    // one flat table with keysyms_per_keycode entries for each keycode.
    const Freed<xcb_get_keyboard_mapping_reply_t> mapping(xcb_get_keyboard_mapping_reply(
        conn_,
        xcb_get_keyboard_mapping(conn_, setup->min_keycode,
                                 std::uint8_t(setup->max_keycode - setup->min_keycode + 1)),
        nullptr));
    if (!mapping) {
        throw std::runtime_error("cannot read the keyboard mapping");
    }
    keysymsPerKeycode_ = mapping->keysyms_per_keycode;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping.p);
    keymap_.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(mapping.p));

    netWmName_ = atom("_NET_WM_NAME");
    utf8String_ = atom("UTF8_STRING");
    wmProtocols_ = atom("WM_PROTOCOLS");
    wmDeleteWindow_ = atom("WM_DELETE_WINDOW");
    xcb_flush(conn_);
}

XClient::~XClient() {
    xcb_disconnect(conn_);
}

// The 0 lets the server create a name it does not know yet. On failure the result is
// XCB_ATOM_NONE.
xcb_atom_t XClient::atom(const char* name) {
    const Freed<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        conn_, xcb_intern_atom(conn_, 0, std::uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::string XClient::readName(xcb_window_t window) {
    // The UTF-8 name is preferred, and WM_NAME of whatever type serves when that is missing or
    // empty. The length 256 counts 32-bit units, so a name is cut at 1024 bytes.
    for (const auto& [property, type] :
         {std::pair{netWmName_, utf8String_},
          std::pair{xcb_atom_t(XCB_ATOM_WM_NAME), xcb_atom_t(XCB_GET_PROPERTY_TYPE_ANY)}}) {
        const Freed<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            conn_, xcb_get_property(conn_, 0, window, property, type, 0, 256), nullptr));
        if (reply && xcb_get_property_value_length(reply.p) > 0) {
            return std::string(static_cast<const char*>(xcb_get_property_value(reply.p)),
                               std::size_t(xcb_get_property_value_length(reply.p)));
        }
    }
    return {};
}

xcb_window_t XClient::readTransientFor(xcb_window_t window) {
    const Freed<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        conn_, xcb_get_property(conn_, 0, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1),
        nullptr));
    // One window id is exactly 4 bytes; a missing property has length 0 and gives 0.
    if (reply && xcb_get_property_value_length(reply.p) == 4) {
        return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.p));
    }
    return 0;
}

// The pointer leads into windows_, so it holds only until an entry is added or erased.
TrackedWindow* XClient::track(xcb_window_t window) {
    for (TrackedWindow& w : windows_) {
        if (w.id == window) {
            return &w;
        }
    }
    return nullptr;
}

// The time is passed in because the two property reads below wait for the server and would
// otherwise be counted in it.
void XClient::markMapped(TrackedWindow& w, Clock::time_point when) {
    w.mapped = true;
    w.mappedAt = when;
    ++w.maps;
    w.name = readName(w.id);
    w.transientFor = readTransientFor(w.id);
}

void XClient::pump() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(conn_)) {
        // Times are when this process took the event from the queue, so they are only as fine as
        // the caller's pumping is frequent.
        const Clock::time_point now = Clock::now();
        // The top bit marks events sent by another client with SendEvent; masked off, they are
        // handled like the server's own.
        switch (event->response_type & 0x7f) {
        case XCB_CREATE_NOTIFY: {
            const auto* e = reinterpret_cast<xcb_create_notify_event_t*>(event);
            if (e->parent == root_ && !track(e->window)) {
                TrackedWindow w;
                w.id = e->window;
                w.overrideRedirect = e->override_redirect;
                windows_.push_back(w);
                // Its own map and unmap are seen even after a window manager takes it in.
                const std::uint32_t mask =
                    XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
                xcb_change_window_attributes(conn_, e->window, XCB_CW_EVENT_MASK, &mask);
                // A window manager may have mapped it inside its frame before that took
                // effect, and its map is no longer the root's to see; asked after, the server
                // answers after.
                const Freed<xcb_get_window_attributes_reply_t> a(xcb_get_window_attributes_reply(
                    conn_, xcb_get_window_attributes(conn_, e->window), nullptr));
                if (a && a->map_state != XCB_MAP_STATE_UNMAPPED) {
                    // Takes a fresh time, since the round trip above came after now. A map event
                    // still in the queue then finds the window mapped and is not counted again.
                    markMapped(windows_.back(), Clock::now());
                }
            }
            break;
        }
        case XCB_REPARENT_NOTIFY: {
            const auto* e = reinterpret_cast<xcb_reparent_notify_event_t*>(event);
            // A tracked window that receives another as its child is a frame. The root is never in
            // the list, so a window handed back to it marks nothing.
            if (TrackedWindow* parent = track(e->parent)) {
                parent->frame = true;
            }
            break;
        }
        case XCB_MAP_NOTIFY: {
            const auto* e = reinterpret_cast<xcb_map_notify_event_t*>(event);
            // A window still under the root reports its map twice, through the root's mask and
            // through its own. The check keeps the first time and counts one map.
            if (TrackedWindow* w = track(e->window); w && !w->mapped) {
                markMapped(*w, now);
            }
            break;
        }
        case XCB_UNMAP_NOTIFY: {
            const auto* e = reinterpret_cast<xcb_unmap_notify_event_t*>(event);
            if (TrackedWindow* w = track(e->window); w && w->mapped) {
                w->mapped = false;
                w->unmappedAt = now;
            }
            break;
        }
        case XCB_DESTROY_NOTIFY: {
            const auto* e = reinterpret_cast<xcb_destroy_notify_event_t*>(event);
            if (TrackedWindow* w = track(e->window)) {
                // Closes the mapped period if no unmap was seen. The entry stays, with its times,
                // until forgetClosed.
                if (w->mapped) {
                    w->mapped = false;
                    w->unmappedAt = now;
                }
                w->destroyed = true;
            }
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto* e = reinterpret_cast<xcb_property_notify_event_t*>(event);
            if (e->atom == XCB_ATOM_WM_NAME || e->atom == netWmName_) {
                // An unmapped window's name can wait: markMapped reads it afresh at the next map.
                if (TrackedWindow* w = track(e->window); w && w->mapped) {
                    w->name = readName(e->window);
                }
            }
            break;
        }
        default:
            break; // errors of requests on windows that went meanwhile among them
        }
        std::free(event);
    }
}

void XClient::idle(std::chrono::microseconds length) {
    const Clock::time_point end = Clock::now() + length;
    // Pumps at least once, even for a length of zero.
    do {
        pump();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    } while (Clock::now() < end);
}

void XClient::forgetClosed() {
    pump();
    // Windows merely unmapped go too. As only creation adds an entry, one dropped here is not
    // tracked again if it is mapped later.
    std::erase_if(windows_, [](const TrackedWindow& w) { return w.destroyed || !w.mapped; });
}

// Searches from the newest entry back. Unmapped and destroyed windows are offered as well, so
// match must test for those itself. The pointer should not be kept across a pump.
const TrackedWindow* XClient::find(const std::function<bool(const TrackedWindow&)>& match) const {
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
        if (!it->frame && match(*it)) {
            return &*it;
        }
    }
    return nullptr;
}

const TrackedWindow* XClient::byId(xcb_window_t id) const {
    return find([id](const TrackedWindow& w) { return w.id == id; });
}

// The server refuses the request when the window is not viewable or r reaches outside it; that
// arrives as a null reply and gives an empty image.
Image XClient::grab(xcb_window_t window, const Rect& r) {
    Image image;
    xcb_generic_error_t* error = nullptr;
    const Freed<xcb_get_image_reply_t> reply(xcb_get_image_reply(
        conn_,
        xcb_get_image(conn_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, std::int16_t(r.x),
                      std::int16_t(r.y), std::uint16_t(r.width), std::uint16_t(r.height), ~0u),
        &error));
    std::free(error);
    if (!reply || (reply->depth != 24 && reply->depth != 32)) {
        return image;
    }
    const int bytes = xcb_get_image_data_length(reply.p);
    // Four bytes a pixel with no row padding: 10 by 2 pixels must come to 80 bytes.
    if (bytes != r.width * r.height * 4) {
        return image; // not 32 bits a pixel: not the server this driver starts
    }
    const auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(reply.p));
    image.width = r.width;
    image.height = r.height;
    image.pixels.resize(std::size_t(r.width * r.height));
    // Clears the top byte, which is no part of the colour, so 0xFFFFFFFF becomes 0xFFFFFF and
    // pixels can be compared directly.
    std::transform(data, data + image.pixels.size(), image.pixels.begin(),
                   [](std::uint32_t p) { return p & 0xFFFFFFu; });
    return image;
}

// On failure width and height keep the values they had.
bool XClient::size(xcb_window_t window, int& width, int& height) {
    const Freed<xcb_get_geometry_reply_t> g(
        xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, window), nullptr));
    if (!g) {
        return false;
    }
    width = g->width;
    height = g->height;
    return true;
}

// Translates the window's own (0, 0) to the root, which also works inside a frame, where the
// window's geometry is relative to that frame.
bool XClient::rootPosition(xcb_window_t window, int& x, int& y) {
    const Freed<xcb_translate_coordinates_reply_t> t(xcb_translate_coordinates_reply(
        conn_, xcb_translate_coordinates(conn_, window, root_, 0, 0), nullptr));
    if (!t) {
        return false;
    }
    x = t->dst_x;
    y = t->dst_y;
    return true;
}

std::uint8_t XClient::keycode(std::uint32_t keysym) const {
    // Steps from row to row and looks only at the first column, the keysym without modifiers, so
    // 'a' is found and 'A' normally is not. With 7 keysyms a keycode and a lowest keycode of 8,
    // index 210 is row 30, keycode 38. No match gives 0, which is no valid keycode.
    for (std::size_t i = 0; i < keymap_.size(); i += std::size_t(keysymsPerKeycode_)) {
        if (keymap_[i] == keysym) {
            return std::uint8_t(minKeycode_ + i / std::size_t(keysymsPerKeycode_));
        }
    }
    return 0;
}

// Only queues the event, so that a whole press and release can go out together; callers flush.
void XClient::fake(std::uint8_t type, std::uint8_t detail) {
    xcb_test_fake_input(conn_, type, detail, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

void XClient::key(std::uint32_t keysym, std::initializer_list<std::uint32_t> modifiers) {
    for (const std::uint32_t m : modifiers) {
        fake(XCB_KEY_PRESS, keycode(m));
    }
    const std::uint8_t code = keycode(keysym);
    fake(XCB_KEY_PRESS, code);
    fake(XCB_KEY_RELEASE, code);
    // Modifiers are let go in reverse order, after the key, so they are all held while it is
    // struck.
    for (auto it = std::rbegin(modifiers); it != std::rend(modifiers); ++it) {
        fake(XCB_KEY_RELEASE, keycode(*it));
    }
    xcb_flush(conn_);
}

bool XClient::type(const std::string& text) {
    // The whole text is checked before the first key is sent, so false means nothing was typed.
    // For these characters the ASCII code is also the keysym.
    for (const char c : text) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ') ||
            keycode(std::uint32_t(c)) == 0) {
            return false;
        }
    }
    for (const char c : text) {
        key(std::uint32_t(c));
    }
    return true;
}

void XClient::click(xcb_window_t window, int x, int y) {
    int left = 0, top = 0;
    rootPosition(window, left, top);
    // XTEST moves the pointer in root coordinates, so the window's corner is added: (5, 5) in a
    // window at (100, 50) is (105, 55). The button then goes to whatever lies under the pointer
    // there.
    xcb_test_fake_input(conn_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_,
                        std::int16_t(left + x), std::int16_t(top + y), 0);
    fake(XCB_BUTTON_PRESS, 1);
    fake(XCB_BUTTON_RELEASE, 1);
    xcb_flush(conn_);
}

void XClient::moveTo(xcb_window_t window, int x, int y) {
    int left = 0, top = 0;
    rootPosition(window, left, top);
    xcb_test_fake_input(conn_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_,
                        std::int16_t(left + x), std::int16_t(top + y), 0);
    xcb_flush(conn_);
}

// Leaves the button held down until release is called.
void XClient::press(xcb_window_t window, int x, int y) {
    moveTo(window, x, y);
    fake(XCB_BUTTON_PRESS, 1);
    xcb_flush(conn_);
}

void XClient::release() {
    fake(XCB_BUTTON_RELEASE, 1);
    xcb_flush(conn_);
}

bool XClient::screenSize(int& width, int& height) {
    return size(root_, width, height);
}

void XClient::focus(xcb_window_t window) {
    xcb_set_input_focus(conn_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    xcb_flush(conn_);
}

void XClient::move(xcb_window_t window, int x, int y) {
    // The values must follow the order of the mask's bits, x before y.
    const std::uint32_t place[] = {std::uint32_t(x), std::uint32_t(y)};
    xcb_configure_window(conn_, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
    xcb_flush(conn_);
}

void XClient::askToClose(xcb_window_t window) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = wmProtocols_;
    message.data.data32[0] = wmDeleteWindow_;
    message.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the message goes to the client that created the window. It is only
    // a request: the window stays until the program acts, and a later pump shows it gone.
    xcb_send_event(conn_, 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(conn_);
}

} // namespace cw::bench::screen
