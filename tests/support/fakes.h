/*
 * Hand-driven versions of the program's ports for tests. Each records the calls it gets in public
 * fields that a test inspects, and returns fixed or settable answers, so the code under test runs
 * without a network, real timers, an event loop or a window. FakePost and FakeTimers leave running
 * work to the test: nothing posted runs and no timer fires until the test does it.
 */
#pragma once

#include "base/post_port.h"
#include "base/settings_store.h"
#include "base/timer_port.h"
#include "net/error_sink.h"
#include "ui/site_pages.h"
#include "ui/status_line.h"

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace brimlo::test {

// One recorded error report, with its code and text.
struct Report {
    int code;
    std::string text; // CP949
};

// Records reports instead of sending them.
class RecordingErrorSink : public net::ErrorSink {
public:
    // A call without text gets the "<catalogue>" marker, so tests can tell it from a call that
    // passed text; every call returns 0.
    int SendError(int code) override {
        reports.push_back({code, "<catalogue>"});
        return 0;
    }
    int SendError(int code, std::string_view text) override {
        reports.push_back({code, std::string(text)});
        return 0;
    }
    std::vector<Report> reports;
};

// Timers driven by hand: tests read what runs and fire ticks themselves.
class FakeTimers : public base::TimerPort {
public:
    // Setting an id that is already running replaces its period. The log keeps every call in
    // order, including repeats and kills of ids that never ran.
    void setTimer(int id, int periodMs) override {
        running[id] = periodMs;
        log.push_back("set " + std::to_string(id) + " " + std::to_string(periodMs));
    }
    void killTimer(int id) override {
        running.erase(id);
        log.push_back("kill " + std::to_string(id));
    }
    bool isRunning(int id) const { return running.count(id) != 0; }
    std::map<int, int> running;
    std::vector<std::string> log;
};

// Posted work waits until the test runs it, as queued events wait for the
// event loop.
class FakePost : public base::PostPort {
public:
    // Only stores the work; nothing runs until runAll.
    void post(std::function<void()> work) override { queue.push_back(std::move(work)); }
    // Runs what is queued, including what that work posts; returns how many ran.
    int runAll() {
        int ran = 0;
        // The loop checks the queue again after each item, so work posted by running work also
        // runs in this call; work that always posts itself again never lets it return.
        while (!queue.empty()) {
            // The work is moved out and popped before it runs, because work that posts adds to
            // this deque while it runs.
            auto work = std::move(queue.front());
            queue.pop_front();
            work();
            ++ran;
        }
        return ran;
    }
    std::deque<std::function<void()>> queue;
};

class FakeLabel : public ui::StatusLabelPort {
public:
    // Every colour set is appended so tests see the order, while text keeps only the latest value.
    void setTextColor(ui::Rgb c) override { colours.push_back(c); }
    void setText(const std::string& t) override { text = t; }
    void setWhiteBackground() override { white = true; }
    void placeLabel(int l, int t, int w, int h) override { geometry = {l, t, w, h}; }
    // Reports a fixed size, 400 by 500 unless a test changes width and height.
    void clientSize(int& w, int& h) override {
        w = width;
        h = height;
    }
    std::vector<ui::Rgb> colours;
    std::string text;
    bool white = false;
    // Left, top, width and height of the last placement; empty until placeLabel is called.
    std::vector<int> geometry;
    int width = 400, height = 500;
};

class FakeSound : public ui::SoundPort {
public:
    int play(const std::string& path) override {
        played.push_back(path);
        // Every play reports 1.
        return 1;
    }
    std::vector<std::string> played;
};

class FakeAutoStart : public base::AutoStartPort {
public:
    void setAutoStart(bool on) override { calls.push_back(on); }
    std::vector<bool> calls;
};

class FakeSettingsView : public base::SettingsViewPort {
public:
    void setTopMost(bool on) override { topMost.push_back(on); }
    void setSaveIdChecked(bool c) override { saveIdChecked.push_back(c); }
    void setIdBoxText(const std::string& t) override { idBox = t; }
    // Counts clears, since a clear carries no value to store.
    void clearPasswordBox() override { ++passwordCleared; }
    void rebuildHotkeyTable(const std::string& combo) override { hotkeyTables.push_back(combo); }
    std::vector<bool> topMost, saveIdChecked;
    std::string idBox;
    int passwordCleared = 0;
    std::vector<std::string> hotkeyTables;
};

// Records what the view shows and opens; the browser and the desktop answer
// with `openResult` (above 32: opened).
class FakePages : public ui::PagePort {
public:
    void showLocalPage(ui::PageArea a, const std::string& p) override { local.emplace_back(a, p); }
    void showSitePage(ui::PageArea a, const ui::PageRequest& r) override { site.emplace_back(a, r); }
    int openInBrowser(const ui::PageRequest& r) override {
        browser.push_back(r);
        return openResult;
    }
    int openWithDesktop(const std::string& url) override {
        desktop.push_back(url);
        return openResult;
    }
    void warnHyperlinkFailed(const std::string& text) override { warnings.push_back(text); }
    std::vector<std::pair<ui::PageArea, std::string>> local;
    std::vector<std::pair<ui::PageArea, ui::PageRequest>> site;
    std::vector<ui::PageRequest> browser;
    std::vector<std::string> desktop, warnings;
    // 33 is above 32, so by default every open counts as opened; set 32 or below to make opens
    // fail.
    int openResult = 33;
};

} // namespace brimlo::test
