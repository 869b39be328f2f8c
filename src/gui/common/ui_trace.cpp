/*
 * Writes UI events as one JSON line each to the file named in BRIMLO_TRACE_FILE, and also feeds
 * some of them to the innermost live Recorder. Each event function checks enabled() before
 * building its fields. write() adds the time and event name and writes each line in a single call
 * under a mutex. The Recorders form a stack through g_recorder and m_previous, so they must be
 * destroyed in reverse order of creation.
 */
#include "common/ui_trace.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cstdlib>
#include <memory>
#include <mutex>

namespace brimlo::gui::trace {

namespace {

struct Sink {
    std::mutex mutex;
    std::unique_ptr<QFile> file;
};

// Opened on first use and kept for the life of the program; a file that
// cannot be opened turns the trace off rather than disturbing the program.
Sink* sink() {
    // Initialised once, even under concurrent first calls, as a function-local static. A missing
    // or empty variable disables tracing for the rest of the run.
    static Sink* s = []() -> Sink* {
        const char* path = std::getenv("BRIMLO_TRACE_FILE");
        if (!path || !*path)
            return nullptr;
        auto* made = new Sink;
        made->file = std::make_unique<QFile>(QString::fromLocal8Bit(path));
        // Append keeps earlier runs' lines. Unbuffered sends each write straight to the file, so a
        // reader polling it sees events at once.
        if (!made->file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
            delete made;
            return nullptr;
        }
        return made;
    }();
    return s;
}

// The innermost live Recorder; only the GUI thread touches it.
Recorder* g_recorder = nullptr;

void write(const char* event, QJsonObject fields) {
    Sink* s = sink();
    if (!s)
        return;
    // Inserted last, so these two keys overwrite any field of the same name.
    fields.insert(QStringLiteral("t"), QDateTime::currentMSecsSinceEpoch());
    fields.insert(QStringLiteral("event"), QString::fromLatin1(event));
    QByteArray line = QJsonDocument(fields).toJson(QJsonDocument::Compact);
    line.append('\n');
    std::lock_guard lock(s->mutex);
    // One write per line, so a reader polling the file never sees half a line
    // followed by another event's text.
    s->file->write(line);
}

} // namespace

// Cheap after the first call, because sink() only returns the cached pointer.
bool enabled() {
    return sink() != nullptr;
}

void layout(const char* name) {
    if (enabled())
        write("layout", {{QStringLiteral("layout"), QString::fromLatin1(name)}});
}

void category(int tree, int node, const std::string& utf8Caption) {
    // Tree 1 is logged as "sell"; any other value is logged as "buy".
    if (enabled())
        write("category", {{QStringLiteral("tree"), tree == 1 ? QStringLiteral("sell") : QStringLiteral("buy")},
                           {QStringLiteral("node"), node},
                           {QStringLiteral("caption"), QString::fromStdString(utf8Caption)}});
}

void errorDialog(int code, const QString& text) {
    if (enabled())
        write("errorDialog", {{QStringLiteral("code"), code}, {QStringLiteral("text"), text}});
}

void status(const QString& text) {
    if (enabled())
        write("status", {{QStringLiteral("text"), text}});
}

void statusColour(const QColor& colour) {
    // Colours go only to a Recorder and never to the file.
    if (g_recorder)
        Recorder::keep(g_recorder->m_colours, colour);
}

void messageBox(const QString& text) {
    if (g_recorder)
        Recorder::keep(g_recorder->m_boxes, text);
    if (enabled())
        write("messageBox", {{QStringLiteral("text"), text}});
}

void sound(const QString& path) {
    if (g_recorder)
        Recorder::keep(g_recorder->m_sounds, path);
    if (enabled())
        write("sound", {{QStringLiteral("file"), path}});
}

namespace {
QJsonObject rectFields(const QRect& r) {
    return {{QStringLiteral("x"), r.x()},
            {QStringLiteral("y"), r.y()},
            {QStringLiteral("w"), r.width()},
            {QStringLiteral("h"), r.height()}};
}
} // namespace

void button(const QString& window, const QString& text, const QRect& rect) {
    if (!enabled())
        return;
    QJsonObject f = rectFields(rect);
    f.insert(QStringLiteral("window"), window);
    f.insert(QStringLiteral("text"), text);
    write("button", f);
}

void rows(const QString& window, const QString& list, const QStringList& rows) {
    if (!enabled())
        return;
    QJsonObject f;
    f.insert(QStringLiteral("window"), window);
    f.insert(QStringLiteral("list"), list);
    f.insert(QStringLiteral("count"), static_cast<int>(rows.size()));
    f.insert(QStringLiteral("rows"), QJsonArray::fromStringList(rows));
    write("rows", f);
}

void popupShown(int bitmapId, const QString& text, const QRect& rect) {
    if (!enabled())
        return;
    QJsonObject f = rectFields(rect);
    f.insert(QStringLiteral("bitmap"), bitmapId);
    f.insert(QStringLiteral("text"), text);
    write("popup", f);
}

void messageListOpened(const QRect& rows, int rowHeight) {
    if (!enabled())
        return;
    QJsonObject f = rectFields(rows);
    f.insert(QStringLiteral("rowHeight"), rowHeight);
    write("messageList", f);
}

void messageRow(int number, const QString& category, const QString& text) {
    if (enabled())
        write("messageRow", {{QStringLiteral("number"), number},
                             {QStringLiteral("category"), category},
                             {QStringLiteral("text"), text}});
}

void messageWindow(const char* kind, const QString& title, const QString& text) {
    if (enabled())
        write("messageWindow", {{QStringLiteral("kind"), QString::fromLatin1(kind)},
                                {QStringLiteral("title"), title},
                                {QStringLiteral("text"), text}});
}

void dialog(const QString& title, const QString& text) {
    if (g_recorder)
        Recorder::keep(g_recorder->m_dialogs, title + QLatin1Char('|') + text);
    if (enabled())
        write("dialog", {{QStringLiteral("title"), title}, {QStringLiteral("text"), text}});
}

void tradeMenu(int tree, const QString& items) {
    if (enabled())
        write("tradeMenu", {{QStringLiteral("tree"), tree == 1 ? QStringLiteral("sell") : QStringLiteral("buy")},
                            {QStringLiteral("items"), items}});
}

void recordRow(const QString& looks, const QString& startTip, int rangeHigh, int position) {
    if (enabled())
        write("recordRow", {{QStringLiteral("looks"), looks},
                            {QStringLiteral("startTip"), startTip},
                            {QStringLiteral("range"), rangeHigh},
                            {QStringLiteral("position"), position}});
}

void boxAnswer(const QString& text, bool ok) {
    if (enabled())
        write("boxAnswer", {{QStringLiteral("text"), text}, {QStringLiteral("ok"), ok}});
}

void page(const char* area, const QUrl& url, const QString& title, const QString& text, const char* outcome) {
    // Never the query: a page's address may carry what only the site is to see.
    const QString address = url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
    if (g_recorder)
        Recorder::keep(g_recorder->m_pages, QString::fromLatin1(area) + QLatin1Char('|') + address + QLatin1Char('|') +
                                                title + QLatin1Char('|') + QString::fromLatin1(outcome));
    if (enabled())
        write("page", {{QStringLiteral("area"), QString::fromLatin1(area)},
                       {QStringLiteral("url"), address},
                       {QStringLiteral("title"), title},
                       {QStringLiteral("text"), text.left(2000)},
                       {QStringLiteral("outcome"), QString::fromLatin1(outcome)}});
}

void webModuleMissing(const QString& reason) {
    if (enabled())
        write("webModuleMissing", {{QStringLiteral("reason"), reason}});
}

// Pushes this recorder. The previous one receives nothing until this one is destroyed.
Recorder::Recorder() : m_previous(g_recorder) {
    g_recorder = this;
}

Recorder::~Recorder() {
    // Restores the previous recorder. This is only correct when recorders are destroyed in reverse
    // order of creation.
    g_recorder = m_previous;
}

// Empties all five lists but stays registered, so recording continues.
void Recorder::clear() {
    m_colours.clear();
    m_boxes.clear();
    m_sounds.clear();
    m_dialogs.clear();
    m_pages.clear();
}

} // namespace brimlo::gui::trace
