/*
 * Manages the logged-in layout's five record buttons and progress bar, created on host only when
 * first needed. Every setting is kept in members: looks, tooltips, enabled state, range, position
 * and layout. Setters called before the widgets exist are therefore applied by ensureWidgets when
 * it builds them. showLayout creates the widgets on entering LoggedIn and toggles their
 * visibility. place positions them only in that layout. When tracing is on, traceRow reports the
 * row's state and the buttons' screen rectangles.
 */
#include "recording/record_row.h"

#include "common/lazy_icon.h"
#include "common/ui_trace.h"
#include "view/geometry.h"

#include <QProgressBar>
#include <QToolButton>

namespace brimlo::gui {

namespace {
// Indexed by the Button enum. These names make up the object names, icon file names and trace
// labels.
const char* const kNames[RecordRow::Count] = {"start", "pause", "resume", "end", "cancel"};
// Until the settings name the hotkeys.
const char* const kTips[RecordRow::Count] = {"녹화시작 <F9>", "녹화중지 <F12>", "녹화계속 <F12>", "녹화종료 <F10>",
                                             "녹화취소 <F11>"};
} // namespace

RecordRow::RecordRow(QWidget* host, QString programDir)
    : QObject(host), m_host(host), m_programDir(std::move(programDir)) {
    for (int i = 0; i < Count; ++i)
        m_tips[i] = QString::fromUtf8(kTips[i]);
}

void RecordRow::ensureWidgets() {
    if (m_made)
        return;
    // Set before building, so the accessors' later calls to ensureWidgets return at once.
    m_made = true;
    for (int i = 0; i < Count; ++i) {
        auto* b = new QToolButton(m_host);
        b->setObjectName(QStringLiteral("record_%1").arg(QLatin1String(kNames[i])));
        b->setIconSize(QSize(24, 24));
        b->setAutoRaise(true);
        b->setToolTip(m_tips[i]);
        b->setEnabled(m_enabled);
        connect(b, &QToolButton::clicked, this, [this, i] { emit recordButtonClicked(i); });
        m_buttons[i] = b;
        applyLook(i);
    }
    m_progress = new QProgressBar(m_host);
    m_progress->setObjectName(QStringLiteral("progressBar"));
    m_progress->setTextVisible(false);
    applyProgress();
    // Widgets made through an accessor outside LoggedIn start hidden. Example: progressBar() in
    // the Start layout creates everything invisible.
    setVisible(m_layout == agent::ViewLayout::LoggedIn);
}

void RecordRow::setVisible(bool on) {
    for (QWidget* w : m_buttons)
        w->setVisible(on);
    m_progress->setVisible(on);
}

QToolButton* RecordRow::recordButton(int button) {
    ensureWidgets();
    // at() throws for an index outside 0..4, whereas setRecordButtonActive ignores one.
    return m_buttons.at(button);
}

QProgressBar* RecordRow::progressBar() {
    ensureWidgets();
    return m_progress;
}

void RecordRow::setRecordButtonActive(int button, bool active) {
    if (button < 0 || button >= Count)
        return;
    m_active[button] = active;
    if (m_made)
        applyLook(button);
    traceRow();
}

void RecordRow::setTooltips(const std::array<QString, Count>& tips) {
    m_tips = tips;
    if (m_made)
        for (int i = 0; i < Count; ++i)
            m_buttons[i]->setToolTip(m_tips[i]);
    traceRow();
}

void RecordRow::setProgressRange(int low, int high) {
    m_rangeLow = low;
    m_rangeHigh = high;
    if (m_made)
        applyProgress();
    traceRow();
}

void RecordRow::setProgressPosition(int position) {
    // An unchanged position returns without touching the bar. Position changes are never traced,
    // unlike the other setters.
    if (position == m_position)
        return;
    m_position = position;
    if (m_made)
        applyProgress();
}

void RecordRow::applyProgress() {
    // Any empty or inverted range becomes 0..1 at 0. Example: low 5, high 3 draws an empty bar.
    // Otherwise the position is clamped: range 0..100 with position 150 shows 100.
    if (m_rangeHigh <= m_rangeLow) {
        m_progress->setRange(0, 1);
        m_progress->setValue(0);
    } else {
        m_progress->setRange(m_rangeLow, m_rangeHigh);
        m_progress->setValue(qBound(m_rangeLow, m_position, m_rangeHigh));
    }
}

void RecordRow::traceRow() const {
    if (!trace::enabled())
        return;
    QString looks;
    for (bool a : m_active)
        looks += a ? QLatin1Char('+') : QLatin1Char('-');
    trace::recordRow(looks, m_tips[Start], m_rangeHigh, m_position);
    // Where the buttons are now, for tests that click them.
    if (m_made && m_buttons[Start]->isVisible())
        for (int i = 0; i < Count; ++i)
            trace::button(QStringLiteral("record"), QLatin1String(kNames[i]),
                          QRect(m_buttons[i]->mapToGlobal(QPoint(0, 0)), m_buttons[i]->size()));
}

void RecordRow::setButtonsEnabled(bool on) {
    m_enabled = on;
    if (m_made)
        for (QToolButton* b : m_buttons)
            b->setEnabled(on);
}

void RecordRow::applyLook(int button) {
    const bool active = m_active[button];
    QToolButton* b = m_buttons[button];
    // The path is appended directly to m_programDir, so that string must end in a separator.
    // Example: an inactive Pause button loads Images/rec_pause_inactive.png.
    b->setIcon(lazyFileIcon(m_programDir + QStringLiteral("Images/rec_%1_%2.png")
                                               .arg(QLatin1String(kNames[button]))
                                               .arg(active ? QStringLiteral("active") : QStringLiteral("inactive"))));
    b->setCursor(active ? Qt::PointingHandCursor : Qt::ArrowCursor);
    b->update();
}

void RecordRow::showLayout(agent::ViewLayout layout) {
    m_layout = layout;
    const bool in = layout == agent::ViewLayout::LoggedIn;
    if (in)
        ensureWidgets();
    // Other layouts never create the widgets. They only hide widgets that already exist.
    if (m_made)
        setVisible(in);
}

void RecordRow::place(QSize size) {
    if (m_layout != agent::ViewLayout::LoggedIn || !m_made)
        return;
    const int W = size.width();
    const int H = size.height();
    const int recY = viewgeo::recordRowY(H);
    const int left = viewgeo::progressX(W);
    for (int i = 0; i < Count; ++i)
        m_buttons[i]->setGeometry(left + i * 34, recY, 30, 30);
    m_progress->setGeometry(left, viewgeo::progressY(H), viewgeo::progressWidth(W), 17);
}

} // namespace brimlo::gui
