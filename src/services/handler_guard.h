#pragma once

#include "services/window_services.h"

#include <exception>
#include <utility>

namespace cw {

// Every event handler runs inside this: a failure that no handler of its own catches is shown
// in one box with its description and the program goes on. Exceptions never reach Qt's loop.
template <class Handler>
void runGuarded(WindowServices& services, Handler&& handler,
                const QString& title = kApplicationTitle) noexcept {
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& e) {
        try {
            services.setMousePointer(PointerDefault);
            services.messageBox(QString::fromUtf8(e.what()), MsgExclamation, title);
        } catch (...) {
        }
    } catch (...) {
        try {
            services.setMousePointer(PointerDefault);
            services.messageBox(QStringLiteral("An unexpected error occurred."), MsgExclamation,
                                title);
        } catch (...) {
        }
    }
}

} // namespace cw
