#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QSocketNotifier;

namespace cw {

// The programs of one user that hold one catalogue meet at a local socket in the user's
// runtime folder ($XDG_RUNTIME_DIR, else a private folder of the user's under /tmp), named
// from the catalogue's device and inode, so every path to the same file meets at one name.
// The holder answers what it is; a window asked to raise comes to the front first.

enum class HolderKind { Window, Import, Export };

struct HolderAnswer {
    enum class State {
        NoOne,   // nothing of this user's listens: the socket is missing or stale
        Busy,    // something listens but did not answer in time
        Answered // kind says what holds the catalogue
    };
    State state = State::NoOne;
    HolderKind kind = HolderKind::Window;
};

// The socket's path for the catalogue; empty when the file does not exist or the user has no
// private runtime folder.
QString holderSocketPath(const QString& cataloguePath);

// Asks the catalogue's holder what it is; with raise, a window holder also comes to the front.
HolderAnswer askHolder(const QString& cataloguePath, bool raise, int timeoutMs = 3000);

// "a Cratewise window", "a command-line import (cratewise --import)", ...
QString describeHolder(HolderKind kind);

// What the user is told when the holder answered and this start cannot go on.
QString heldMessage(const QString& cataloguePath, HolderKind holder, HolderKind wanted);

// Listens for the catalogue's other starts while it lives. onRaise runs on the thread that
// made the server, from its event loop (a window's GUI thread); a command-line import or
// export, whose thread is busy with the work, answers from a thread of the server's own
// (onRaise unset). Plain Unix sockets: Qt's network module would bring Kerberos and TLS
// libraries into every start.
class HolderServer {
public:
    HolderServer(const QString& cataloguePath, HolderKind kind, std::function<void()> onRaise = {});
    ~HolderServer();
    HolderServer(const HolderServer&) = delete;
    HolderServer& operator=(const HolderServer&) = delete;

    bool isListening() const;

private:
    struct Listener;
    std::unique_ptr<Listener> listener_;
};

} // namespace cw
