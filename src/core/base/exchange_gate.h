#pragma once

#include <functional>

namespace brimlo::base {

// One exchange with a server at a time. An exchange blocks the window, but a
// modal dialog inside it (an error reply's dialog, say) runs the event loop,
// and a timer tick or a command arriving then must not start a second
// exchange inside the first. Every exchange enters the gate for its whole
// length; the view asks it before starting ticks and commands, and keeps
// what falls due meanwhile for when the gate is free again.
//
// Exchanges nested on the same call stack (an error report sent while a
// cycle reads its replies, the cycle a business result runs at once) are
// part of the outer exchange, not a second one: entering only counts.
class ExchangeGate {
public:
    bool busy() const { return m_depth > 0; }

    // Called each time the outermost exchange has ended.
    void setOnIdle(std::function<void()> onIdle) { m_onIdle = std::move(onIdle); }

    void enter() { ++m_depth; }
    void leave() {
        if (m_depth > 0 && --m_depth == 0 && m_onIdle)
            m_onIdle();
    }

private:
    int m_depth = 0;
    std::function<void()> m_onIdle;
};

// Holds the gate for one exchange, on every path out of it. A null gate
// (a component used on its own, as in tests) holds nothing.
class ExchangeScope {
public:
    explicit ExchangeScope(ExchangeGate* gate) : m_gate(gate) {
        if (m_gate)
            m_gate->enter();
    }
    ~ExchangeScope() {
        if (m_gate)
            m_gate->leave();
    }
    ExchangeScope(const ExchangeScope&) = delete;
    ExchangeScope& operator=(const ExchangeScope&) = delete;

private:
    ExchangeGate* m_gate;
};

} // namespace brimlo::base
