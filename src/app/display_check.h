#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace cw {

// Whether a window can be opened here, asked before the application object is made: Qt
// answers a missing display by aborting, and a user over ssh deserves one plain line instead.
struct DisplayEnvironment {
    QByteArray display;        // DISPLAY
    QByteArray waylandDisplay; // WAYLAND_DISPLAY
    QByteArray platform;       // QT_QPA_PLATFORM
};

DisplayEnvironment systemDisplayEnvironment();

// Null when Qt can be left to open its platform; otherwise the line to print, which names
// what is missing and how to run the program anyway. `program` is the command to suggest.
// Only the environment is read here; whether a display that is named answers is Qt's to find
// out (the guard below words its failure), since a connection made here first and closed
// again would make an X server with no other client reset itself before Qt's own connection.
std::optional<QString> missingDisplay(const DisplayEnvironment& env,
                                      const QString& program = QStringLiteral("cratewise"));

// While it lives, a fatal message from Qt (no platform plugin could be opened: an X server
// that does not answer at DISPLAY, a Wayland socket that is gone) ends the program with one
// such line and exit status 1 instead of an abort. Other messages Qt gives meanwhile are held
// back and passed on once it is released, so a failure prints that line alone.
class PlatformFailureGuard {
public:
    PlatformFailureGuard();
    ~PlatformFailureGuard();
    PlatformFailureGuard(const PlatformFailureGuard&) = delete;
    PlatformFailureGuard& operator=(const PlatformFailureGuard&) = delete;
};

} // namespace cw
