#include "recording/record_row.h"

#include "common/lazy_icon.h"
#include "view/geometry.h"

#include <QProgressBar>
#include <QToolButton>

namespace brimlo::gui {

namespace {
const char* const kNames[RecordRow::Count] = {"start", "pause", "resume", "end", "cancel"};
const char* const kTips[RecordRow::Count] = {"녹화시작", "일시정지", "녹화재개", "녹화완료", "녹화취소"};
} // namespace

RecordRow::RecordRow(QWidget* host, QString programDir)
    : QObject(host), m_host(host), m_programDir(std::move(programDir)) {}

void RecordRow::ensureWidgets() {
    if (m_made)
        return;
    m_made = true;
    for (int i = 0; i < Count; ++i) {
        auto* b = new QToolButton(m_host);
        b->setObjectName(QStringLiteral("record_%1").arg(QLatin1String(kNames[i])));
        b->setIconSize(QSize(24, 24));
        b->setAutoRaise(true);
        b->setToolTip(QString::fromUtf8(kTips[i]));
        b->setEnabled(m_enabled);
        connect(b, &QToolButton::clicked, this, [this, i] { emit recordButtonClicked(i); });
        m_buttons[i] = b;
        applyLook(i);
    }
    m_progress = new QProgressBar(m_host);
    m_progress->setObjectName(QStringLiteral("progressBar"));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    setVisible(m_layout == agent::ViewLayout::LoggedIn);
}

void RecordRow::setVisible(bool on) {
    for (QWidget* w : m_buttons)
        w->setVisible(on);
    m_progress->setVisible(on);
}

QToolButton* RecordRow::recordButton(int button) {
    ensureWidgets();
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
    if (m_made)
        setVisible(in);
}

void RecordRow::place(QSize size) {
    if (m_layout != agent::ViewLayout::LoggedIn || !m_made)
        return;
    const int recY = viewgeo::recordRowY(size.height());
    for (int i = 0; i < Count; ++i)
        m_buttons[i]->setGeometry(50 + i * 34, recY, 30, 30);
    m_progress->setGeometry(50, viewgeo::statusY(size.height()) + 19, viewgeo::statusWidth(size.width()), 12);
}

} // namespace brimlo::gui
