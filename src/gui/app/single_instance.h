#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QSocketNotifier;

namespace brimlo::gui {

// One running copy per user. A lock file in the runtime folder says who runs
// (recovered when its owner died: the lock holds the owner's PID and a lock
// whose process is gone is taken over at once); a local server in the
// abstract namespace, named with the user id, lets a second start ask the
// first to bring its window to the front. The socket is a plain Unix one:
// Qt Network would cost every start the loading of its libraries.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `runtimeDir` empty: XDG_RUNTIME_DIR (or the temp folder).
    explicit SingleInstance(QString runtimeDir = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    enum class Result { First, AlreadyRunning, Failed };
    // Takes the lock and starts listening. AlreadyRunning: another copy holds
    // it, and it has been asked to show itself.
    Result acquire();

    QString lockPath() const { return m_lockPath; }
    static QString serverName();

signals:
    // A second start asked this copy to show its window.
    void raiseRequested();

private:
    void notifyRunning();
    QString m_lockPath;
    std::unique_ptr<QLockFile> m_lock;
    int m_serverFd = -1;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace brimlo::gui
