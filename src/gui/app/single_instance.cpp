#include "app/single_instance.h"

#include <QDir>
#include <QSocketNotifier>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace brimlo::gui {

namespace {
// The server's address in the abstract namespace: a leading NUL, then the
// name, no terminator. False when the name does not fit.
bool abstractAddress(const QString& name, sockaddr_un& addr, socklen_t& length) {
    const QByteArray bytes = name.toUtf8();
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (static_cast<std::size_t>(bytes.size()) + 1 > sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path + 1, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + static_cast<std::size_t>(bytes.size()));
    return true;
}
} // namespace

SingleInstance::SingleInstance(QString runtimeDir, QObject* parent) : QObject(parent) {
    if (runtimeDir.isEmpty())
        runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtimeDir.isEmpty() || !QDir(runtimeDir).exists())
        runtimeDir = QDir::tempPath();
    m_lockPath = QDir(runtimeDir).filePath(QStringLiteral("Brimlo-%1.lock").arg(::getuid()));
}

SingleInstance::~SingleInstance() {
    delete m_notifier;
    if (m_serverFd >= 0)
        ::close(m_serverFd);
}

QString SingleInstance::serverName() {
    return QStringLiteral("Brimlo-%1").arg(::getuid());
}

SingleInstance::Result SingleInstance::acquire() {
    m_lock = std::make_unique<QLockFile>(m_lockPath);
    // Age never makes a lock stale; only a dead owner does (checked by PID).
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        if (m_lock->error() == QLockFile::LockFailedError) {
            notifyRunning();
            return Result::AlreadyRunning;
        }
        return Result::Failed;
    }
    sockaddr_un addr;
    socklen_t length = 0;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0 || !abstractAddress(serverName(), addr, length) ||
        ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), length) != 0 || ::listen(fd, 16) != 0) {
        // We hold the lock, so whoever owned the name is gone; the window
        // simply cannot be raised by a second start in that case.
        qWarning("SingleInstance: local server not listening: %s", std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        return Result::First;
    }
    m_serverFd = fd;
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        // Connecting is the whole message; every waiting start counts.
        for (;;) {
            const int peer = ::accept4(m_serverFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (peer < 0)
                break;
            ::close(peer);
            emit raiseRequested();
        }
    });
    return Result::First;
}

void SingleInstance::notifyRunning() {
    sockaddr_un addr;
    socklen_t length = 0;
    if (!abstractAddress(serverName(), addr, length))
        return;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    // A short wait keeps a hung first copy (its queue full) from hanging
    // this one: connecting and sending give up after a second.
    timeval limit{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), length) == 0) {
        static const char kRaise[] = "raise\n";
        // Best effort: the connection alone asks for the window.
        [[maybe_unused]] const ssize_t written = ::send(fd, kRaise, sizeof kRaise - 1, MSG_NOSIGNAL);
    }
    ::close(fd);
}

} // namespace brimlo::gui
