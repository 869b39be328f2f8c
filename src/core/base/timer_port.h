#pragma once

namespace brimlo::base {

// The main window's timer table. Ids are the ones the core names (0 cycle,
// 1 wait page, 2 login retry, 3 still shot, 4-9 status blink, 10 auto
// registration); setting a running id restarts it with the new period.
class TimerPort {
public:
    virtual ~TimerPort() = default;
    virtual void setTimer(int id, int periodMs) = 0;
    virtual void killTimer(int id) = 0;
};

namespace timer {
inline constexpr int Cycle = 0;
inline constexpr int Splash = 1;
inline constexpr int LoginRetry = 2;
inline constexpr int StillShot = 3;
inline constexpr int BlinkFirst = 4;
inline constexpr int BlinkLast = 9;
inline constexpr int AutoReg = 10;
} // namespace timer

} // namespace brimlo::base
