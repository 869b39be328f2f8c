#include "single_instance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <unistd.h>

namespace brimlo::gui {

SingleInstance::SingleInstance(QString runtimeDir, QObject* parent) : QObject(parent) {
    if (runtimeDir.isEmpty())
        runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtimeDir.isEmpty() || !QDir(runtimeDir).exists())
        runtimeDir = QDir::tempPath();
    m_lockPath = QDir(runtimeDir).filePath(QStringLiteral("Brimlo-%1.lock").arg(::getuid()));
}

SingleInstance::~SingleInstance() {
    if (m_server)
        m_server->close();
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
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::AbstractNamespaceOption);
    if (!m_server->listen(serverName())) {
        // We hold the lock, so whoever owned the name is gone; the window
        // simply cannot be raised by a second start in that case.
        qWarning("SingleInstance: local server not listening: %s", qPrintable(m_server->errorString()));
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = m_server->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            s->disconnectFromServer();
            emit raiseRequested();
        }
    });
    return Result::First;
}

void SingleInstance::notifyRunning() {
    QLocalSocket socket;
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(serverName());
    // Connecting is the whole message; a short wait keeps a hung first copy
    // from hanging this one.
    if (socket.waitForConnected(1000)) {
        socket.write("raise\n");
        socket.waitForBytesWritten(1000);
        socket.disconnectFromServer();
    }
}

} // namespace brimlo::gui
