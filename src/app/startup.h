#pragma once

class QApplication;

namespace cw {

class WindowServices;

struct StartupOptions {
    // How long the splash stays up; tests and benchmarks shorten it.
    int splashIntervalMs = 4000;
};

// Runs Cratewise from the load handler to the end of the event loop; returns the exit status.
int runCratewise(QApplication& app, WindowServices& services, const StartupOptions& options = {});

} // namespace cw
