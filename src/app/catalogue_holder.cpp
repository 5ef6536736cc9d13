/*
 * Lets one process tell others on the same machine and account that it holds a catalogue, over a
 * Unix socket whose name comes from the catalogue file's device and inode. The holder constructs a
 * HolderServer, which answers one line per connection with the word for its kind; an asker
 * connects, sends "who" or "raise" and turns the reply into a HolderAnswer. With a raise callback
 * the server works inside the Qt event loop, without one on its own thread. Both sides derive the
 * path through the same functions, so a change to the naming or the words must reach both.
 */
#include "app/catalogue_holder.h"

#include <QByteArray>
#include <QFile>
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace cw {
namespace {

// Longest request or reply that is waited for, in bytes: reading stops once this many have come
// without a newline, so a peer cannot make the buffer grow without end.
constexpr int kLineLimit = 64;

// A folder only this user can enter: $XDG_RUNTIME_DIR as the session made it, or one of
// ours under /tmp; anything else (another owner, open to others, a link) is not used.
bool isPrivateFolder(const QByteArray& path) {
    // lstat does not follow a link, so a link fails the directory test even when it points to a
    // private folder. The mask 077 rejects every group or other bit: 0700 passes, 0750 does not.
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 077) == 0;
}

QString runtimeFolder() {
    const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && isPrivateFolder(xdg)) {
        return QString::fromLocal8Bit(xdg);
    }
    // An existing folder is accepted here only provisionally, since EEXIST says nothing of its
    // owner or mode; the check below decides. Empty means there is no place for a socket.
    const QByteArray own = "/tmp/cratewise-" + QByteArray::number(qulonglong(::getuid()));
    if (::mkdir(own.constData(), 0700) != 0 && errno != EEXIST) {
        return {};
    }
    return isPrivateFolder(own) ? QString::fromLocal8Bit(own) : QString();
}

QByteArray kindWord(HolderKind kind) {
    switch (kind) {
    case HolderKind::Import:
        return "import";
    case HolderKind::Export:
        return "export";
    case HolderKind::Window:
        break;
    }
    return "window";
}

// The socket's address; false when the path does not fit one.
bool addressOf(const QString& socket, sockaddr_un& address) {
    // The length must stay below the size of sun_path so that the zeroed byte after the path ends
    // it. The path is refused, not cut, since a cut one could name another catalogue's socket.
    const QByteArray native = QFile::encodeName(socket);
    if (native.isEmpty() || size_t(native.size()) >= sizeof(address.sun_path)) {
        return false;
    }
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    return true;
}

// Owns one descriptor and closes it on every way out; -1 means none. It cannot be copied, as two
// owners would close the same number twice. release() hands the descriptor to the caller, who must
// then close it.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }

private:
    int fd_;
};

// The limit holds for each blocking call, not for a whole exchange. 1500 ms becomes 1 s and 500000
// µs; 0 would mean waiting without limit.
void setTimeout(int fd, int timeoutMs) {
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

HolderAnswer askSocket(const QString& socket, bool raise, int timeoutMs) {
    HolderAnswer answer;
    sockaddr_un address{};
    if (socket.isEmpty() || !addressOf(socket, address)) {
        return answer;
    }
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) {
        return answer;
    }
    setTimeout(fd.get(), timeoutMs);
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // A missing file or a refused connection shows that nobody listens. Other errors, such as
        // a timeout on a full queue, prove nothing, so they count as Busy and the socket file is
        // left alone.
        answer.state = errno == ENOENT || errno == ECONNREFUSED ? HolderAnswer::State::NoOne
                                                                : HolderAnswer::State::Busy;
        return answer;
    }
    // Someone accepted the connection, so from here the state is Busy unless a known kind word
    // comes back in time.
    answer.state = HolderAnswer::State::Busy;
    const QByteArray request = raise ? "raise\n" : "who\n";
    if (::send(fd.get(), request.constData(), size_t(request.size()), MSG_NOSIGNAL) !=
        request.size()) {
        return answer;
    }
    QByteArray line;
    char buffer[kLineLimit];
    // A stream may deliver the reply in parts, so reading goes on to the newline, the limit, the
    // end of the stream or a timeout.
    while (!line.contains('\n') && line.size() < kLineLimit) {
        const ssize_t got = ::recv(fd.get(), buffer, sizeof buffer, 0);
        if (got <= 0) {
            break;
        }
        line.append(buffer, got);
    }
    line = line.left(line.indexOf('\n'));
    for (const HolderKind kind : {HolderKind::Window, HolderKind::Import, HolderKind::Export}) {
        if (line == kindWord(kind)) {
            answer.state = HolderAnswer::State::Answered;
            answer.kind = kind;
        }
    }
    return answer;
}

// Listens at socket; a socket file nothing answers at is a dead holder's and is replaced.
int listenAt(const QString& socket) {
    sockaddr_un address{};
    if (!addressOf(socket, address)) {
        return -1;
    }
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0) {
        return -1;
    }
    const auto* a = reinterpret_cast<const sockaddr*>(&address);
    // bind fails with EADDRINUSE for any existing file, also one left by a holder that crashed.
    // Only the answer NoOne allows the removal; a holder that is merely slow gives Busy and keeps
    // its socket.
    if (::bind(fd.get(), a, sizeof address) != 0) {
        if (errno != EADDRINUSE ||
            askSocket(socket, false, 500).state != HolderAnswer::State::NoOne) {
            return -1;
        }
        struct stat st {};
        // Only a socket is ever removed under that name.
        if (::lstat(address.sun_path, &st) != 0 || !S_ISSOCK(st.st_mode) ||
            ::unlink(address.sun_path) != 0 || ::bind(fd.get(), a, sizeof address) != 0) {
            return -1;
        }
    }
    if (::listen(fd.get(), 8) != 0) {
        ::unlink(address.sun_path);
        return -1;
    }
    return fd.release();
}

// The answer to one request line.
QByteArray answerTo(const QByteArray& request, HolderKind kind,
                    const std::function<void()>& onRaise) {
    // Only "raise" has an effect of its own; other lines, "who" among them, just get the kind.
    if (request == "raise" && onRaise) {
        try {
            onRaise();
        } catch (const std::exception&) {
            // Raising is a courtesy; the answer still goes.
        }
    }
    return kindWord(kind) + '\n';
}

} // namespace

struct HolderServer::Listener {
    QByteArray socketPath;
    Fd listening;
    HolderKind kind = HolderKind::Window;
    std::function<void()> onRaise;
    // The window's: notifiers in its event loop.
    QSocketNotifier* notifier = nullptr;
    std::map<int, std::pair<QSocketNotifier*, QByteArray>> peers;
    // An import's or export's: a thread of its own, woken through a pipe to end.
    std::thread thread;
    Fd wakeRead, wakeWrite;

    // The thread must end first, because it uses the descriptors and fields destroyed after this
    // body. The byte in the pipe wakes its poll; a peer being served can delay the join until its
    // calls time out. The socket file goes while the listening descriptor is still open.
    ~Listener() {
        if (thread.joinable()) {
            const char byte = 0;
            [[maybe_unused]] const ssize_t n = ::write(wakeWrite.get(), &byte, 1);
            thread.join();
        }
        for (auto& [fd, peer] : peers) {
            delete peer.first;
            ::close(fd);
        }
        delete notifier;
        if (listening.get() >= 0) {
            ::unlink(socketPath.constData());
        }
    }

    void acceptInLoop() {
        // Takes everyone waiting in one go. The listening socket is non-blocking, so accept4 fails
        // once the queue is empty instead of freezing the event loop.
        for (;;) {
            const int fd =
                ::accept4(listening.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) {
                return;
            }
            auto* n = new QSocketNotifier(fd, QSocketNotifier::Read);
            peers[fd] = {n, {}};
            // The notifier is also the connection's context, so deleting it drops the lambda with
            // its captured fd.
            QObject::connect(n, &QSocketNotifier::activated, n, [this, fd] { readPeer(fd); });
        }
    }

    void readPeer(int fd) {
        auto it = peers.find(fd);
        if (it == peers.end()) {
            return;
        }
        QByteArray& line = it->second.second;
        char buffer[kLineLimit];
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got > 0) {
            line.append(buffer, got);
        }
        // EAGAIN and EINTR leave the peer waiting for its next activation. Otherwise it is
        // finished at end of stream, an error, a newline or 64 bytes; without a newline it is
        // closed unanswered.
        const bool done = got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR) ||
                          line.contains('\n') || line.size() >= kLineLimit;
        if (!done) {
            return;
        }
        if (line.contains('\n')) {
            const QByteArray reply = answerTo(line.left(line.indexOf('\n')), kind, onRaise);
            ::send(fd, reply.constData(), size_t(reply.size()), MSG_NOSIGNAL);
        }
        it = peers.find(fd); // onRaise ran an event loop of its own at most; look again
        if (it != peers.end()) {
            it->second.first->setEnabled(false);
            // This runs inside the notifier's own signal, so it is disabled now and deleted later
            // from the event loop. It has to be disabled before its descriptor is closed.
            it->second.first->deleteLater();
            peers.erase(it);
            ::close(fd);
        }
    }

    void runThread() {
        for (;;) {
            pollfd fds[2] = {{listening.get(), POLLIN, 0}, {wakeRead.get(), POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return;
            }
            // The wake pipe is looked at before the listening socket, so a stream of new peers
            // cannot put off the end.
            if (fds[1].revents != 0) {
                return;
            }
            // Accepted without SOCK_NONBLOCK, so the timeouts below apply. Peers are served one at
            // a time.
            Fd peer(::accept4(listening.get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (peer.get() < 0) {
                continue;
            }
            setTimeout(peer.get(), 1000);
            QByteArray line;
            char buffer[kLineLimit];
            while (!line.contains('\n') && line.size() < kLineLimit) {
                const ssize_t got = ::recv(peer.get(), buffer, sizeof buffer, 0);
                if (got <= 0) {
                    break;
                }
                line.append(buffer, got);
            }
            if (line.contains('\n')) {
                const QByteArray reply = answerTo(line.left(line.indexOf('\n')), kind, {});
                ::send(peer.get(), reply.constData(), size_t(reply.size()), MSG_NOSIGNAL);
            }
        }
    }
};

QString holderSocketPath(const QString& cataloguePath) {
    struct stat st {};
    // stat follows links, so every spelling of or link to one file leads to the same socket.
    // Device 0x803 and inode 0x1a2b give "cratewise-803-1a2b". The file must already exist; a file
    // put in its place with another inode gets another name.
    if (::stat(QFile::encodeName(cataloguePath).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return {};
    }
    const QString folder = runtimeFolder();
    if (folder.isEmpty()) {
        return {};
    }
    return QStringLiteral("%1/cratewise-%2-%3")
        .arg(folder)
        .arg(qulonglong(st.st_dev), 0, 16)
        .arg(qulonglong(st.st_ino), 0, 16);
}

HolderAnswer askHolder(const QString& cataloguePath, bool raise, int timeoutMs) {
    return askSocket(holderSocketPath(cataloguePath), raise, timeoutMs);
}

QString describeHolder(HolderKind kind) {
    switch (kind) {
    case HolderKind::Import:
        return QStringLiteral("a command-line import (cratewise --import)");
    case HolderKind::Export:
        return QStringLiteral("a command-line export (cratewise --export)");
    case HolderKind::Window:
        break;
    }
    return QStringLiteral("a Cratewise window");
}

// The advice depends on both sides: a window holder must be closed by the user, an import or
// export ends by itself, and the last words name what the caller was about to do.
QString heldMessage(const QString& cataloguePath, HolderKind holder, HolderKind wanted) {
    const QString again =
        wanted == HolderKind::Window
            ? QStringLiteral("start Cratewise again")
            : QStringLiteral("run the %1 again").arg(QLatin1String(kindWord(wanted)));
    if (holder == HolderKind::Window) {
        return QStringLiteral("The catalogue \"%1\" is open in a Cratewise window. Close that "
                              "window (File > Exit), then %2.")
            .arg(cataloguePath, again);
    }
    return QStringLiteral("The catalogue \"%1\" is in use by %2 of yours. Once it has finished, "
                          "%3.")
        .arg(cataloguePath, describeHolder(holder), again);
}

HolderServer::HolderServer(const QString& cataloguePath, HolderKind kind,
                           std::function<void()> onRaise) {
    const QString socket = holderSocketPath(cataloguePath);
    if (socket.isEmpty()) {
        return;
    }
    auto listener = std::make_unique<Listener>();
    listener->socketPath = QFile::encodeName(socket);
    listener->listening.reset(listenAt(socket));
    if (listener->listening.get() < 0) {
        return;
    }
    listener->kind = kind;
    // The notifier's lambda and the thread keep this raw pointer. It stays valid when listener_
    // takes over, since moving the owner does not move the Listener.
    Listener* l = listener.get();
    // The callback decides the mode, not the kind. With one, the constructing thread needs a
    // running Qt event loop, or nobody is answered.
    if (onRaise) {
        l->onRaise = std::move(onRaise);
        l->notifier = new QSocketNotifier(l->listening.get(), QSocketNotifier::Read);
        QObject::connect(l->notifier, &QSocketNotifier::activated, l->notifier,
                         [l] { l->acceptInLoop(); });
    } else {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            return;
        }
        l->wakeRead.reset(fds[0]);
        l->wakeWrite.reset(fds[1]);
        // Started last, as the thread reads kind and the descriptors without a lock; they must be
        // set before and not change while it runs.
        l->thread = std::thread([l] { l->runThread(); });
    }
    listener_ = std::move(listener);
}

HolderServer::~HolderServer() = default;

// False after any failed step of the constructor, which reports nothing else: no catalogue file,
// no private folder, a path too long or another holder at the socket.
bool HolderServer::isListening() const {
    return listener_ != nullptr;
}

} // namespace cw
