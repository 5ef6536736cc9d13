#pragma once

// The X11 helpers talk to the X server directly; xcb is a required dependency, and the code
// runs only when Qt's platform is xcb.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace cw {

// The atom of name on connection, or XCB_ATOM_NONE when the server does not answer.
inline xcb_atom_t internX11Atom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

} // namespace cw
