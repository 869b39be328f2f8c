// The one piece of the program that needs Qt WebEngine, built as a module of
// its own and loaded at the first site page: linked into the program, the
// engine's libraries (well over a hundred megabytes) would be mapped and
// relocated at every start, for pages the member may never open.
#include "web/web_pane.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QPointer>
#include <QSurfaceFormat>
#include <QWebEngineCookieStore>
#include <QWebEngineHistory>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

// Qt's global share context, which the engine expects to find. Qt makes it
// when the application starts with Qt::AA_ShareOpenGLContexts; the program
// leaves that attribute off its start (it would load the GL driver at every
// start) and the context is made here, before the first view.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
QT_END_NAMESPACE

namespace brimlo::gui {

namespace {

void ensureShareContext() {
    if (qt_gl_global_share_context())
        return;
    auto* context = new QOpenGLContext(QCoreApplication::instance());
    context->setFormat(QSurfaceFormat::defaultFormat());
    context->create();
    qt_gl_set_global_share_context(context);
}

// One profile for every pane, off the record: cookies, cache and history
// stay in memory and go with the program. The engine's default profile is
// one already (and made at the engine's start anyway); a second context
// would cost the first page its own start-up.
QWebEngineProfile* sharedProfile() {
    static QPointer<QWebEngineProfile> profile;
    if (!profile) {
        profile = QWebEngineProfile::defaultProfile();
        if (!profile->isOffTheRecord())
            profile = new QWebEngineProfile(QCoreApplication::instance());
        profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    }
    return profile;
}

// Stands in for a window a link asked for: its first address goes to the
// member's browser and the page goes away.
class ExternalWindowPage final : public QWebEnginePage {
public:
    ExternalWindowPage(std::function<void(const QUrl&)> open, QObject* parent)
        : QWebEnginePage(sharedProfile(), parent), m_open(std::move(open)) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        if (isMainFrame && !m_handed) {
            m_handed = true;
            if (m_open)
                m_open(url);
            deleteLater();
        }
        return false;
    }

private:
    std::function<void(const QUrl&)> m_open;
    bool m_handed = false;
};

class PanePage final : public QWebEnginePage {
public:
    PanePage(const WebPaneEvents& events, QObject* parent)
        : QWebEnginePage(sharedProfile(), parent), m_events(events) {}

protected:
    QWebEnginePage* createWindow(WebWindowType) override {
        return new ExternalWindowPage(m_events.openExternally, this);
    }

private:
    const WebPaneEvents& m_events;
};

WebLoad::Outcome outcomeOf(const QWebEngineLoadingInfo& info) {
    if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus)
        return WebLoad::Outcome::Loaded;
    switch (info.errorDomain()) {
    case QWebEngineLoadingInfo::HttpErrorDomain:
    case QWebEngineLoadingInfo::HttpStatusCodeDomain:
        // The site answered and its page is shown.
        return WebLoad::Outcome::Refused;
    default:
        return WebLoad::Outcome::Unreachable;
    }
}

class EnginePane final : public WebPane {
public:
    EnginePane(QWidget* parent, const WebPaneEvents& events) : m_events(events) {
        m_view = new QWebEngineView(parent);
        m_page = new PanePage(m_events, m_view);
        m_view->setPage(m_page);
        m_view->setContextMenuPolicy(Qt::NoContextMenu);
        QObject::connect(m_page, &QWebEnginePage::loadingChanged, m_view, [this](const QWebEngineLoadingInfo& info) {
            if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
                return;
            // A load that a newer one replaced ends as stopped or aborted:
            // only the one we stopped ourselves (a time-out) is told.
            const bool aborted =
                info.status() == QWebEngineLoadingInfo::LoadStoppedStatus ||
                (info.errorDomain() == QWebEngineLoadingInfo::InternalErrorDomain && info.errorCode() == kAborted);
            if (aborted) {
                if (m_stopping && m_events.loaded)
                    m_events.loaded(WebLoad{WebLoad::Outcome::Unreachable, info.url(), {}, QStringLiteral("time-out")});
                m_stopping = false;
                return;
            }
            WebLoad load{outcomeOf(info), info.url(), m_page->title(), info.errorString()};
            if (m_events.loaded)
                m_events.loaded(load);
        });
        // The view goes with its parent; the pane goes with the view.
        QObject::connect(m_view, &QObject::destroyed, m_view, [this] { delete this; });
    }

    QWidget* widget() override { return m_view; }

    void get(const QUrl& url) override {
        m_stopping = false;
        m_page->load(url);
    }

    void post(const QUrl& url, const QByteArray& body, const QByteArray& contentType) override {
        m_stopping = false;
        QWebEngineHttpRequest request = QWebEngineHttpRequest::postRequest(url, {});
        request.setPostData(body);
        request.setHeader(QByteArrayLiteral("Content-Type"), contentType);
        m_page->load(request);
    }

    void stop() override {
        m_stopping = true;
        m_page->triggerAction(QWebEnginePage::Stop);
    }

    void plainText(std::function<void(const QString&)> done) override {
        m_page->toPlainText([done = std::move(done)](const QString& text) { done(text); });
    }

    void detach() override { m_events = {}; }

    void clearSession() override {
        QWebEngineProfile* profile = sharedProfile();
        profile->cookieStore()->deleteAllCookies();
        profile->clearHttpCache();
        m_page->history()->clear();
    }

private:
    // The engine's code for a load cancelled before it ended.
    static constexpr int kAborted = -3;
    WebPaneEvents m_events;
    bool m_stopping = false;
    QWebEngineView* m_view = nullptr;
    PanePage* m_page = nullptr;
};

} // namespace

} // namespace brimlo::gui

extern "C" Q_DECL_EXPORT brimlo::gui::WebPane* brimloCreateWebPane(QWidget* parent,
                                                                   const brimlo::gui::WebPaneEvents* events) {
    brimlo::gui::ensureShareContext();
    return new brimlo::gui::EnginePane(parent, events ? *events : brimlo::gui::WebPaneEvents{});
}
