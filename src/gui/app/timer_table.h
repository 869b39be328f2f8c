#pragma once

#include "base/timer_port.h"

#include <QObject>

#include <map>

class QTimer;

namespace brimlo::gui {

// The main window's timer table on QTimers keyed by the core's ids. Ticks
// arrive on the GUI thread through the event loop; ticks that fall due while
// a blocking exchange runs are merged, as QTimer does not queue them.
class TimerTable : public QObject, public base::TimerPort {
    Q_OBJECT
public:
    explicit TimerTable(QObject* parent = nullptr);

    void setTimer(int id, int periodMs) override;
    void killTimer(int id) override;

    // A period to use instead of the one asked for; benchmarks and tests use
    // it to shorten the wait page (BRIMLO_SPLASH_MS).
    void overridePeriod(int id, int periodMs) { m_overrides[id] = periodMs; }

    bool isRunning(int id) const;
    // The period the core asked for last (before any override), -1 if never.
    int requestedPeriod(int id) const {
        auto it = m_requested.find(id);
        return it == m_requested.end() ? -1 : it->second;
    }
    // The period of a running timer, -1 when it does not run.
    int period(int id) const;

signals:
    // Timer `id` fell due.
    void tick(int id);

private:
    std::map<int, QTimer*> m_timers;
    std::map<int, int> m_overrides;
    std::map<int, int> m_requested;
};

} // namespace brimlo::gui
