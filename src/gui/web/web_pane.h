#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace brimlo::gui {

// How a page load of a web pane ended.
struct WebLoad {
    enum class Outcome {
        Loaded,      // the site answered with a page, shown
        Refused,     // the site answered with an error status; its page is shown
        Unreachable, // no answer: connection refused, name unknown, time-out
    };
    Outcome outcome = Outcome::Loaded;
    QUrl url;
    QString title;
    QString error;
};

// What a pane tells its owner, on the GUI thread.
struct WebPaneEvents {
    std::function<void(const WebLoad&)> loaded;
    // A link asked for a window of its own: it goes to the member's browser.
    std::function<void(const QUrl&)> openExternally;
};

// A browser pane of the web module. Only Qt Core and Widgets types cross the
// module's edge, so the program itself never links Qt WebEngine.
class WebPane {
public:
    virtual ~WebPane() = default;
    virtual QWidget* widget() = 0;
    virtual void get(const QUrl& url) = 0;
    // A form post: the body's bytes as they are, with this content type.
    virtual void post(const QUrl& url, const QByteArray& body, const QByteArray& contentType) = 0;
    virtual void stop() = 0;
    // The shown page's text, delivered later.
    virtual void plainText(std::function<void(const QString&)> done) = 0;
    // Forgets the member: the cookies of the panes' shared profile and this
    // pane's history.
    virtual void clearSession() = 0;
    // The owner goes before the pane's view: no more events.
    virtual void detach() = 0;
};

// The module's one entry point; the pane's widget is a child of `parent`.
using CreateWebPane = WebPane* (*)(QWidget* parent, const WebPaneEvents* events);
inline constexpr const char* kCreateWebPaneSymbol = "brimloCreateWebPane";

} // namespace brimlo::gui
