/*
 * Holds up to kMaxAutoRegEntries prepared registrations in memory, each moving through Initial,
 * Running, Stopped and Done. add and modify check the item with the registration form's checks,
 * then check the count; the menu commands only change states or copy and delete entries. A minute
 * timer calls RunAutoRegTimer, which passes each running entry whose due moment has come to the
 * injected Send and records failures and completion. Every change calls `changed` so the grid can
 * redraw from row().
 */
#include "market/auto_registration.h"

#include "text/cp949.h"

#include <algorithm>

namespace brimlo::market {

namespace {

constexpr const char* kLimitText = "자동 등록은 5건 까지만 가능합니다.";

// Only the listed minute values count. add falls back to 10 and modify keeps the entry's current
// interval.
bool validInterval(int minutes) {
    return std::find(std::begin(kAutoRegIntervals), std::end(kAutoRegIntervals), minutes) !=
           std::end(kAutoRegIntervals);
}

const char* stateWord(AutoRegState s) {
    switch (s) {
    case AutoRegState::Initial:
        return "초기";
    case AutoRegState::Running:
        return "진행";
    case AutoRegState::Stopped:
        return "중지";
    case AutoRegState::Done:
        return "완료";
    }
    // Reached only for a value outside the four enumerators.
    return "";
}

} // namespace

AutoRegistration::AutoRegistration(RegistrationFormPort& port, Send send, Clock clock)
    : m_port(port), m_send(std::move(send)), m_clock(std::move(clock)) {}

void AutoRegistration::tell(const Fault& f) {
    m_port.messageBox(f.text);
    if (f.focus != Field::None)
        m_port.focus(f.focus);
}

void AutoRegistration::notify() {
    if (changed)
        changed();
}

// An empty field gets its own message. Otherwise only one to four digits from 1 to 1000 pass, so
// "+5", "-1" and "12345" all get the range message. The length limit also keeps stoi from
// overflowing; "0500" reads as 500.
std::optional<Fault> AutoRegistration::checkCount(const std::string& count, int& value) const {
    if (count.empty())
        return Fault{"몇 번을 자동등록 할 것인지 입력해 주세요.", Field::Count};
    const Fault range{"자동등록은 1번이상 1000번 이하로 입력해 주세요.", Field::Count};
    if (count.size() > 4 || count.find_first_not_of("0123456789") != std::string::npos)
        return range;
    value = std::stoi(count);
    if (value < 1 || value > 1000)
        return range;
    return std::nullopt;
}

// Item faults are reported before count faults. total is set only when the item passes.
bool AutoRegistration::checkEntry(const ItemValues& item, const std::string& count, int& total) {
    std::optional<Fault> f = validateItem(item);
    if (!f)
        f = checkCount(count, total);
    if (f)
        tell(*f);
    return !f;
}

AutoRegRow AutoRegistration::row(int index) const {
    // at() throws std::out_of_range for an index outside the list.
    const AutoRegEntry& e = m_entries.at(static_cast<std::size_t>(index));
    AutoRegRow r;
    // Numbering starts at 1 and is padded to width 4.
    r.number = text::format("%4d", index + 1);
    r.state = stateWord(e.state);
    r.gameServer = e.item.game + "/" + e.item.server;
    // Any kind other than account or money is shown as an item.
    r.kind = e.item.kind == KindAccount ? "계정" : e.item.kind == KindMoney ? "게임머니" : "아이템";
    r.price = e.item.price + "원";
    r.title = e.item.title;
    r.interval = text::format("%4d 분", e.interval);
    r.total = std::to_string(e.total);
    r.remaining = std::to_string(e.remaining);
    r.failures = std::to_string(e.failures);
    switch (e.state) {
    case AutoRegState::Initial:
        r.background = 0xFFFFFF;
        break;
    case AutoRegState::Running:
        r.background = 0xDCFFDC;
        break;
    case AutoRegState::Stopped:
        r.background = 0xDCDCFF;
        break;
    case AutoRegState::Done:
        r.background = 0xFFDCFF;
        break;
    }
    // The text colour follows the item's type character; anything other than B, D or S takes the
    // last colour.
    switch (e.item.type()) {
    case 'B':
        r.textColour = 0x7E0600;
        break;
    case 'D':
        r.textColour = 0xE9A600;
        break;
    case 'S':
        r.textColour = 0x000095;
        break;
    default:
        r.textColour = 0x2C00E9;
    }
    return r;
}

// The limit is checked before any validation, so a full list shows only the limit message.
bool AutoRegistration::add(const ItemValues& item, int interval, const std::string& count) {
    if (static_cast<int>(m_entries.size()) >= kMaxAutoRegEntries) {
        m_port.messageBox(kLimitText);
        return false;
    }
    int total = 0;
    if (!checkEntry(item, count, total))
        return false;
    AutoRegEntry e;
    e.item = item;
    e.interval = validInterval(interval) ? interval : 10;
    e.total = e.remaining = total;
    m_entries.push_back(std::move(e));
    notify();
    return true;
}

// The form is validated before the selection is checked, so an unselected row still reports item
// faults first.
bool AutoRegistration::modify(int index, const ItemValues& item, int interval, const std::string& count) {
    int total = 0;
    if (!checkEntry(item, count, total))
        return false;
    if (index < 0 || index >= static_cast<int>(m_entries.size())) {
        m_port.messageBox("위의 리스트 중에서 수정할 항목을 선택해 주세요");
        return false;
    }
    AutoRegEntry& e = m_entries[static_cast<std::size_t>(index)];
    // done counts every sending, failures included. For example, total 10 with remaining 4 gives
    // done 6, so the new count must be at least 7; entering 8 leaves remaining 2.
    const int done = e.total - e.remaining;
    if (total <= done) {
        tell({text::format("현재 [%d(실패 건수 포함)]건을 등록 되었습니다.\r\n등록된 건수 보다 많이 입력해야 새로 "
                           "등록입됩니다.",
                           done),
              Field::Count});
        return false;
    }
    e.item = item;
    // startedAt and lastDue are left alone, so a running entry keeps its schedule and does not
    // send again for a moment it has already sent.
    e.interval = validInterval(interval) ? interval : e.interval;
    e.total = total;
    e.remaining = total - done;
    // A finished entry with sendings left would otherwise never run again.
    if (e.state == AutoRegState::Done)
        e.state = AutoRegState::Stopped;
    notify();
    return true;
}

bool AutoRegistration::removeSelected(int index) {
    if (m_entries.empty()) {
        m_port.messageBox("등록된 내용이 없습니다.");
        return false;
    }
    if (index < 0 || index >= static_cast<int>(m_entries.size())) {
        m_port.messageBox("위의 리스트 중에서 삭제할 항목을 선택해 주세요");
        return false;
    }
    m_entries.erase(m_entries.begin() + index);
    notify();
    return true;
}

// No command is enabled without a valid selection. StartAll, StopAll, ResumeAll and Delete are
// otherwise always enabled.
bool AutoRegistration::commandEnabled(AutoRegCommand command, int index) const {
    if (index < 0 || index >= static_cast<int>(m_entries.size()))
        return false;
    const AutoRegState s = m_entries[static_cast<std::size_t>(index)].state;
    switch (command) {
    case AutoRegCommand::Start:
        return s == AutoRegState::Initial;
    case AutoRegCommand::Stop:
        return s == AutoRegState::Running;
    case AutoRegCommand::Resume:
        return s == AutoRegState::Stopped;
    case AutoRegCommand::Copy:
        return static_cast<int>(m_entries.size()) < kMaxAutoRegEntries;
    default:
        return true;
    }
}

bool AutoRegistration::run(AutoRegCommand command, int index) {
    if (index < 0 || index >= static_cast<int>(m_entries.size()))
        return false;
    // Copy gets the limit message here; commandEnabled alone would refuse it silently.
    if (command == AutoRegCommand::Copy && static_cast<int>(m_entries.size()) >= kMaxAutoRegEntries) {
        m_port.messageBox(kLimitText);
        return false;
    }
    if (!commandEnabled(command, index))
        return false;
    // The time is read once, so all entries started by StartAll share one reference moment.
    const long long now = m_clock();
    auto start = [now](AutoRegEntry& e) {
        e.startedAt = now;
        e.lastDue = -1;
        e.state = AutoRegState::Running;
    };
    AutoRegEntry& e = m_entries[static_cast<std::size_t>(index)];
    switch (command) {
    case AutoRegCommand::Start:
        start(e);
        break;
    case AutoRegCommand::Stop:
        e.state = AutoRegState::Stopped;
        break;
    // Resume keeps startedAt, so sendings stay on the original grid of moments rather than
    // restarting from now.
    case AutoRegCommand::Resume:
        e.state = AutoRegState::Running;
        break;
    case AutoRegCommand::StartAll:
        for (auto& x : m_entries)
            if (x.state == AutoRegState::Initial)
                start(x);
        break;
    case AutoRegCommand::StopAll:
        for (auto& x : m_entries)
            if (x.state == AutoRegState::Running)
                x.state = AutoRegState::Stopped;
        break;
    case AutoRegCommand::ResumeAll:
        for (auto& x : m_entries)
            if (x.state == AutoRegState::Stopped)
                x.state = AutoRegState::Running;
        break;
    case AutoRegCommand::Copy: {
        // The copy keeps the item, interval and total but starts fresh. It is made before
        // push_back, and e is not touched after the push_back.
        AutoRegEntry copy = e;
        copy.remaining = copy.total;
        copy.failures = 0;
        copy.startedAt = 0;
        copy.lastDue = -1;
        copy.state = AutoRegState::Initial;
        m_entries.push_back(std::move(copy));
        break;
    }
    case AutoRegCommand::Delete:
        // After the erase, e refers to a removed element and is not used again.
        m_entries.erase(m_entries.begin() + index);
        break;
    }
    notify();
    return true;
}

// The due moment a tick at `now` falls in: the start plus a whole number of
// intervals, when the tick is at most 60 s after it; else -1. The interval
// counts from the start itself, so 40 and 50 minutes are kept across the
// hour.
long long AutoRegistration::dueMoment(const AutoRegEntry& e, long long now) const {
    const long long period = static_cast<long long>(e.interval) * 60;
    if (period <= 0 || now < e.startedAt)
        return -1;
    // Worked example: a 40-minute interval gives period 2400. A tick at start+4810 gives since 10
    // and due start+4800; a tick at start+4900 gives since 100, which returns -1.
    const long long since = (now - e.startedAt) % period;
    return since <= 60 ? now - since : -1;
}

int AutoRegistration::RunAutoRegTimer() {
    // A message box shown during a sending runs a nested loop in which the
    // timer can fire again: that tick must not send.
    if (m_sending)
        return 0;
    m_sending = true;
    bool any = false;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        // The time is read anew for each entry because an earlier entry's sending may have taken a
        // while.
        const long long now = m_clock();
        AutoRegEntry& e = m_entries[i];
        if (e.state != AutoRegState::Running || e.remaining <= 0)
            continue;
        const long long due = dueMoment(e, now);
        // A second tick within the same 60-second window finds due equal to lastDue and is
        // skipped.
        if (due < 0 || due == e.lastDue)
            continue;
        // Counted before the exchange: whatever happens during it, this
        // moment has had its sending. A lost reply is not retried: the
        // request carries no id, so a retry could register twice.
        e.lastDue = due;
        --e.remaining;
        // A copy is sent because the list, and with it e, may change during the sending.
        const AutoRegEntry sent = e;
        const int rc = m_send(sent);
        // The list may have changed during a nested loop (a delete).
        if (i < m_entries.size() && m_entries[i].lastDue == due) {
            AutoRegEntry& after = m_entries[i];
            if (rc != 0)
                ++after.failures;
            if (after.remaining <= 0)
                after.state = AutoRegState::Done;
        }
        // This is set even when the sending failed, because remaining has changed either way.
        any = true;
    }
    m_sending = false;
    if (any)
        notify();
    return 0;
}

void AutoRegistration::autoRegisterAfterLogin(const std::string& userId) {
    // A repeat login by the same member keeps the entries. Entries added before any login are
    // dropped by the first login under a non-empty ID.
    if (userId != m_owner && !m_entries.empty()) {
        m_entries.clear();
        notify();
    }
    m_owner = userId;
}

// An empty server matches any server of the game.
bool AutoRegistration::uses(const std::string& game, const std::string& server) const {
    for (const auto& e : m_entries)
        if (e.item.game == game && (server.empty() || e.item.server == server))
            return true;
    return false;
}

} // namespace brimlo::market
