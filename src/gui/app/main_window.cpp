#include "app/main_window.h"

#include "common/lazy_icon.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QSessionManager>
#include <QTimer>

namespace brimlo::gui {

namespace {
constexpr int kMinWidth = 374;
constexpr int kMinHeight = 412;

class QtSessionEnd : public SessionEnd {
public:
    explicit QtSessionEnd(QSessionManager& manager) : m_manager(manager) {}
    bool allowsInteraction() override { return m_manager.allowsInteraction(); }
    void cancel() override { m_manager.cancel(); }
    void release() override { m_manager.release(); }

private:
    QSessionManager& m_manager;
};
} // namespace

QIcon programIcon(const QString& programDir) {
    // Read when the platform first asks for it (a bare X server or the
    // offscreen platform never does), not while the frame is being made.
    auto path = [programDir](int size) { return programDir + QStringLiteral("Images/brimlo_%1.png").arg(size); };
    return lazyIcon(
        [path] {
            QIcon icon;
            for (int size : {32, 64, 128})
                icon.addFile(path(size), QSize(size, size));
            return icon;
        },
        [path] { return !QFile::exists(path(32)) && !QFile::exists(path(64)) && !QFile::exists(path(128)); });
}

MainWindow::MainWindow(QString programDir, QWidget* parent) : QMainWindow(parent), m_programDir(std::move(programDir)) {
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        QtSessionEnd session(manager);
        commitData(session);
    });
    // However the run ends (the session, a quit from elsewhere), what must
    // survive it is kept.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (!m_closing) {
            m_closing = true;
            emit exiting();
        }
    });
}

void MainWindow::prepareFrame() {
    setWindowIcon(programIcon(m_programDir));
    setMinimumSize(kMinWidth, kMinHeight);
}

void MainWindow::setTitle() {
    setWindowTitle(QStringLiteral("브림로"));
}

bool MainWindow::prepareExit() {
    if (m_closing)
        return true;
    if (!m_sessionEnding && m_gate && m_gate->ConfirmExit() != 0)
        return false;
    m_closing = true;
    emit exiting();
    return true;
}

bool MainWindow::requestExit() {
    // Our own request: whatever a past session end said, ask again.
    m_sessionEnding = false;
    if (!prepareExit())
        return false;
    close();
    return true;
}

void MainWindow::commitData(SessionEnd& session) {
    if (m_closing)
        return;
    // The session may end us right after this without another word.
    emit stateSaveRequested();
    if (!session.allowsInteraction()) {
        // No box may be shown now, and whether a recording refuses cannot be
        // asked without one: the session goes on and ends us.
        m_sessionEnding = true;
        return;
    }
    // The member may be asked: a recording refuses, with its box, and the
    // whole session end is cancelled.
    if (m_gate && m_gate->ConfirmExit() != 0)
        session.cancel();
    else
        m_sessionEnding = true;
    session.release();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (event->spontaneous() && !m_closing) {
        event->ignore();
        emit closeBoxClicked();
        return;
    }
    // A close request from the program or the session ends the program
    // unless a recording refuses it.
    if (!prepareExit()) {
        event->ignore();
        return;
    }
    event->accept();
    QCoreApplication::quit();
}

void MainWindow::minimizeNow() {
    m_minimizingOurselves = true;
    showMinimized();
    m_minimizingOurselves = false;
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    if ((windowState() & Qt::WindowMinimized) && m_ignoreFirstMinimize && !m_minimizingOurselves) {
        // The first minimize of the run is swallowed.
        m_ignoreFirstMinimize = false;
        QTimer::singleShot(0, this, [this] { setWindowState(windowState() & ~Qt::WindowMinimized); });
    }
}

void MainWindow::setTopMost(bool on) {
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    // Changing a window flag hides the window; put it back as it was.
    if (wasVisible)
        show();
}

} // namespace brimlo::gui
