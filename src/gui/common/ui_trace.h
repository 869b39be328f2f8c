#pragma once

#include <QColor>
#include <QList>
#include <QRect>
#include <QString>
#include <QUrl>

#include <deque>
#include <string>

namespace brimlo::gui::trace {

// An opt-in record of what the member sees, for tests that drive the real
// program from outside: with BRIMLO_TRACE_FILE set, every call below appends
// one JSON line ({"t": ms since 1970, "event": ..., ...}) to that file and
// flushes it. Without the variable (and without a Recorder) each call is a
// cheap no-op.
bool enabled();

// "start", "login" or "loggedIn".
void layout(const char* name);
// A category caption of a trade tree; tree 1 is the selling tree, 2 the buying tree; node 1..3.
void category(int tree, int node, const std::string& utf8Caption);
// The error dialog opened with this code and text.
void errorDialog(int code, const QString& text);
// The status line shows this text.
void status(const QString& text);
// The status line's text is drawn in this colour (kept by a Recorder only:
// a blink would fill the file with nine lines a time).
void statusColour(const QColor& colour);
// A message box opened with this text.
void messageBox(const QString& text);
// A sound file was asked for (whether or not it exists).
void sound(const QString& path);
// A pop-up notice has slid in fully at `rect` (screen coordinates).
void popupShown(int bitmapId, const QString& text, const QRect& rect);
// The message list opened; `rows` is where its first row sits on the screen
// and `rowHeight` how far apart rows are.
void messageListOpened(const QRect& rows, int rowHeight);
// The message list shows a row (1-based number as listed).
void messageRow(int number, const QString& category, const QString& text);
// A message window opened: "message" (a server message) or "note" (a
// received note), with the text it shows.
void messageWindow(const char* kind, const QString& title, const QString& text);
// A dialog of ours opened: its title and the first line it shows.
void dialog(const QString& title, const QString& text);
// A button of one of our windows is on the screen at `rect` (screen
// coordinates), for tests that click it.
void button(const QString& window, const QString& text, const QRect& rect);
// The trade menu opened over a trade of this tree ("sell" or "buy"), with
// its items in order, each "+" enabled or "-" grayed, "(" ")" around a
// submenu's items.
void tradeMenu(int tree, const QString& items);
// A list or grid of a window shows these rows (texts joined by '|' per row).
void rows(const QString& window, const QString& list, const QStringList& rows);
// The record row changed: each button's look ("+" active, "-" inactive, in
// the order start, pause, resume, end, cancel), the start button's tooltip
// and the progress bar's range and position.
void recordRow(const QString& looks, const QString& startTip, int rangeHigh, int position);
// A question box was answered (OK true).
void boxAnswer(const QString& text, bool ok);
// A page is shown in "panel" or "banner": its address without query or
// fragment, title, text, and how it came ("loaded", "refused", "unreachable",
// "local", "light" when there is no web module).
void page(const char* area, const QUrl& url, const QString& title, const QString& text, const char* outcome);
// The web module could not be loaded: site pages show in the light view.
void webModuleMissing(const QString& reason);

// In-process tests read the same events back from memory. While a Recorder
// lives, each kind keeps its last kLimit entries, oldest first; without one
// nothing is kept, so a long run does not grow.
class Recorder {
public:
    static constexpr int kLimit = 64;
    Recorder();
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    QList<QColor> statusColours() const { return {m_colours.begin(), m_colours.end()}; }
    QStringList messageBoxes() const { return {m_boxes.begin(), m_boxes.end()}; }
    QStringList sounds() const { return {m_sounds.begin(), m_sounds.end()}; }
    // "title|text" per dialog opened.
    QStringList dialogs() const { return {m_dialogs.begin(), m_dialogs.end()}; }
    // "area|url|title|outcome" per page shown.
    QStringList pages() const { return {m_pages.begin(), m_pages.end()}; }
    void clear();

private:
    friend void statusColour(const QColor&);
    friend void messageBox(const QString&);
    friend void sound(const QString&);
    friend void dialog(const QString&, const QString&);
    friend void page(const char*, const QUrl&, const QString&, const QString&, const char*);
    template <typename T> static void keep(std::deque<T>& ring, const T& value) {
        if (ring.size() == kLimit)
            ring.pop_front();
        ring.push_back(value);
    }

    Recorder* m_previous = nullptr;
    std::deque<QColor> m_colours;
    std::deque<QString> m_boxes;
    std::deque<QString> m_sounds;
    std::deque<QString> m_dialogs;
    std::deque<QString> m_pages;
};

} // namespace brimlo::gui::trace
