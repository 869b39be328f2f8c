#pragma once

#include "base/config.h"
#include "messages/message_center.h"
#include "messages/message_ports.h"
#include "support/fakes.h"

#include <string>
#include <vector>

namespace brimlo::test {

struct ShownPopup {
    std::string text; // UTF-8
    int bitmap = 0;
    int stayMs = 0;
};

class FakePopups : public messages::PopupPort {
public:
    void showPopup(const std::string& text, int bitmap, int stayMs) override {
        shown.push_back({text, bitmap, stayMs});
    }
    std::vector<ShownPopup> shown;
};

// Mirrors what an open list window would hold, row by row.
class FakeList : public messages::MessageListPort {
public:
    void messageAdded(int row, const messages::StoredMessage& m) override {
        // A row that does not follow the last one would leave the grid and
        // the store out of step.
        if (row != static_cast<int>(rows.size()))
            ++outOfStep;
        rows.push_back(m);
    }
    void messagesCleared() override {
        rows.clear();
        ++cleared;
    }
    void openList() override { log.push_back("open list"); }
    std::vector<messages::StoredMessage> rows;
    std::vector<std::string>& log;
    explicit FakeList(std::vector<std::string>& sharedLog) : log(sharedLog) {}
    int cleared = 0;
    int outOfStep = 0;
};

class FakeNoteViews : public messages::NoteViewPort {
public:
    void showReceivedNote(const messages::ReceivedNote& note) override { notes.push_back(note); }
    std::vector<messages::ReceivedNote> notes;
};

class FakeEvents : public messages::EventRequestSeam {
public:
    explicit FakeEvents(std::vector<std::string>& sharedLog) : log(sharedLog) {}
    int BusinessSendEventProc() override {
        log.push_back("event request");
        return 0;
    }
    std::vector<std::string>& log;
};

// A message center on recording fakes and a real status line.
struct MessageHarness {
    std::vector<std::string> log; // list opening and event requests, in order
    base::Config config;
    FakeTimers timers;
    FakeLabel label;
    FakeSound sound;
    RecordingErrorSink errors;
    FakePopups popups;
    FakeList list{log};
    FakeNoteViews notes;
    ui::StatusLine status{config, "/prog/", timers, label, sound};
    messages::MessageCenter center{config, status, errors, {popups, list, notes}};

    MessageHarness() {
        config.sound = base::kOn;
        config.serverMessageNoti = base::kOn;
        config.msgBoxIdleTime = 4000;
    }
};

} // namespace brimlo::test
