#pragma once

#include "services/window_services.h"

namespace cw {

// The hourglass while a long job runs, the arrow again however it ends.
class BusyPointer {
public:
    explicit BusyPointer(WindowServices& services) : services_(services) {
        services_.setMousePointer(PointerHourglass);
    }
    ~BusyPointer() { services_.setMousePointer(PointerDefault); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

private:
    WindowServices& services_;
};

} // namespace cw
