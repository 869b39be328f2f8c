// One exchange at a time: ticks and commands that fall due while an exchange
// waits on a modal dialog run after it, once; periods never drop to nothing.
#include "core/agent/agent_fakes.h"

#include <gtest/gtest.h>

using namespace brimlo;
using test::errorReply;
using test::loginOk;
using test::plainCycle;
using test::wireFrame;

namespace {

// Logs in with a queued login reply and cycle reply. It waits for both connections so that later
// counts of accepted connections start from a settled number.
void login(test::ViewHarness& h) {
    h.server.next(test::replyWith(loginOk()));
    h.server.next(test::replyWith(plainCycle()));
    h.view->OnBtnlogin();
    ASSERT_TRUE(h.view->flags().loggedIn);
    ASSERT_TRUE(h.server.waitFinished(2));
}

} // namespace

TEST(Exchange, DialogInsideCycleStartsNothingElseAndWhatFellDueRunsOnceAfter) {
    test::ViewHarness h;
    login(h);
    const int connectionsBefore = h.server.accepted();

    bool sawBusy = false;
    int logoutResult = -2;
    int connectionsWhileOpen = -1;
    // whileOpen runs while the fake modal dialog for the 3004 error reply is shown, that is,
    // inside the cycle exchange. Every call made inside it is expected to be held back.
    h.dialog.whileOpen = [&] {
        sawBusy = h.view->exchangeInProgress();
        // The login-retry timer is not running: its tick is kept but dropped.
        h.view->OnTimer(base::timer::LoginRetry);
        h.view->OnTimer(base::timer::AutoReg);
        h.view->OnTimer(base::timer::Cycle);
        h.view->OnTimer(base::timer::Cycle);
        h.view->OnTimer(base::timer::AutoReg);
        // Inside an exchange, Logout returns kDeferred instead of logging out.
        logoutResult = h.view->Logout();
        connectionsWhileOpen = h.server.accepted();
    };
    h.server.next(test::replyWith(errorReply(3004, "rez")));
    h.server.next(test::replyWith(plainCycle()));
    h.view->OnTimer(base::timer::Cycle);
    h.dialog.whileOpen = {};

    EXPECT_TRUE(sawBusy);
    EXPECT_EQ(logoutResult, app::MainView::kDeferred);
    // Only the cycle's own connection opened while the dialog was up.
    EXPECT_EQ(connectionsWhileOpen, connectionsBefore + 1);
    EXPECT_EQ(h.market.ticks, 0);
    EXPECT_TRUE(h.view->flags().loggedIn);
    EXPECT_FALSE(h.view->exchangeInProgress());

    // Nothing runs from inside the ending exchange: it is posted.
    ASSERT_EQ(h.posted.queue.size(), 1u);
    h.posted.runAll();

    EXPECT_EQ(h.market.ticks, 1) << "two auto-registration ticks merge into one";
    ASSERT_TRUE(h.server.waitFinished(connectionsBefore + 2));
    EXPECT_EQ(h.server.accepted(), connectionsBefore + 2) << "one cycle after the exchange, then the logout";
    EXPECT_FALSE(h.view->flags().loggedIn);
    EXPECT_FALSE(h.view->flags().autoLoginRetry);
    EXPECT_FALSE(h.timers.isRunning(base::timer::Cycle));
    EXPECT_EQ(h.dialog.shown.size(), 1u);
}

TEST(Exchange, TickOfTimerStoppedMeanwhileIsDropped) {
    test::ViewHarness h;
    login(h);
    const int connectionsBefore = h.server.accepted();
    h.dialog.whileOpen = [&] {
        h.view->OnTimer(base::timer::Cycle);
        // A forced logout inside the exchange stops the cycle timer.
        h.view->timers().killTimer(base::timer::Cycle);
    };
    h.server.next(test::replyWith(errorReply(3004, "rez")));
    h.view->OnTimer(base::timer::Cycle);
    h.dialog.whileOpen = {};
    h.posted.runAll();
    EXPECT_EQ(h.server.accepted(), connectionsBefore + 1);
}

TEST(Exchange, LoginPressedDuringTheLoginExchangeRunsOnceAfterIt) {
    test::ViewHarness h;
    h.view->flags().splashDone = true;
    // Two presses during the login exchange's dialog lead to one login afterwards: 1 connection,
    // then 2 more for the login and its cycle.
    h.dialog.whileOpen = [&] {
        h.view->OnBtnlogin();
        h.view->OnBtnlogin();
    };
    h.server.next(test::replyWith(errorReply(3002, "pw")));
    h.view->OnBtnlogin();
    h.dialog.whileOpen = {};
    EXPECT_EQ(h.server.accepted(), 1);
    h.server.next(test::replyWith(loginOk()));
    h.server.next(test::replyWith(plainCycle()));
    h.posted.runAll();
    EXPECT_TRUE(h.view->flags().loggedIn);
    EXPECT_EQ(h.server.accepted(), 3);
}

// Outside an exchange, a tick and Logout take effect at once and nothing is posted.
TEST(Exchange, CommandsAndTicksRunAtOnceOutsideAnExchange) {
    test::ViewHarness h;
    login(h);
    h.view->OnTimer(base::timer::AutoReg);
    EXPECT_EQ(h.market.ticks, 1);
    EXPECT_EQ(h.view->Logout(), 0);
    EXPECT_FALSE(h.view->flags().loggedIn);
    EXPECT_TRUE(h.posted.queue.empty());
}

TEST(Exchange, WorkPostedForAViewThatIsGoneDoesNothing) {
    test::ViewHarness h;
    login(h);
    h.dialog.whileOpen = [&] { h.view->OnTimer(base::timer::AutoReg); };
    h.server.next(test::replyWith(errorReply(3004, "rez")));
    h.view->OnTimer(base::timer::Cycle);
    ASSERT_EQ(h.posted.queue.size(), 1u);
    // The view is destroyed before the posted work runs. runAll still counts one item, but no tick
    // reaches the market fake.
    h.view.reset();
    EXPECT_EQ(h.posted.runAll(), 1);
    EXPECT_EQ(h.market.ticks, 0);
}

TEST(TimerPeriods, StoredOrSentPeriodsNeverFallBelowTheFloor) {
    struct Case {
        int configured;
        int expected;
    };
    // Periods of 0, negative or 999 are raised to 1000 ms, while 1000 and 20000 are used as given.
    // This holds both for the cycle timer, taken from cycleTime, and for the login retry, taken
    // from idleTime.
    for (const Case c : {Case{0, 1000}, Case{-20000, 1000}, Case{999, 1000}, Case{1000, 1000}, Case{20000, 20000}}) {
        SCOPED_TRACE(c.configured);
        test::ViewHarness h;
        // The cycle period as a configuration reply might have set it.
        h.view->config().cycleTime = c.configured;
        login(h);
        EXPECT_EQ(h.timers.running[base::timer::Cycle], c.expected);

        // The login retry, from the idle period, with no server to reach.
        test::ViewHarness unreachable(test::unusedPort());
        unreachable.view->config().idleTime = c.configured;
        unreachable.view->OnBtnlogin();
        EXPECT_EQ(unreachable.timers.running[base::timer::LoginRetry], c.expected);
    }
}

// A status blink starts its timer at 300 ms, below the 1000 ms floor that applies to the
// configured periods.
TEST(TimerPeriods, BlinkTimersKeepTheirShortPeriod) {
    test::ViewHarness h;
    h.view->status().ShowStatus(1, 0, "x");
    EXPECT_EQ(h.timers.running[base::timer::BlinkFirst], 300);
}
