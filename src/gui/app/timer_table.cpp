#include "app/timer_table.h"

#include <QTimer>

namespace brimlo::gui {

TimerTable::TimerTable(QObject* parent) : QObject(parent) {}

void TimerTable::setTimer(int id, int periodMs) {
    m_requested[id] = periodMs;
    auto ov = m_overrides.find(id);
    if (ov != m_overrides.end())
        periodMs = ov->second;
    QTimer*& t = m_timers[id];
    if (!t) {
        t = new QTimer(this);
        // Window timers fire at the period asked for, not coarser.
        t->setTimerType(Qt::PreciseTimer);
        connect(t, &QTimer::timeout, this, [this, id] { emit tick(id); });
    }
    // Setting a running id restarts it with the new period.
    t->start(periodMs < 0 ? 0 : periodMs);
}

void TimerTable::killTimer(int id) {
    auto it = m_timers.find(id);
    if (it != m_timers.end())
        it->second->stop();
}

bool TimerTable::isRunning(int id) const {
    auto it = m_timers.find(id);
    return it != m_timers.end() && it->second->isActive();
}

int TimerTable::period(int id) const {
    return isRunning(id) ? m_timers.at(id)->interval() : -1;
}

} // namespace brimlo::gui
