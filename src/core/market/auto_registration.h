#pragma once

#include "market/registration_form.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Auto registration: at most five prepared registrations, each sent again
// and again at its interval, a chosen number of times, while the member is
// logged in. Memory only.
namespace brimlo::market {

enum class AutoRegState { Initial = 0, Running = 1, Stopped = 2, Done = 9 };

struct AutoRegEntry {
    ItemValues item;
    int interval = 10; // minutes
    int total = 0;
    int remaining = 0;
    int failures = 0;
    // When it was started (seconds since the epoch; 0 before); its minute
    // and second are the entry's reference.
    long long startedAt = 0;
    AutoRegState state = AutoRegState::Initial;
    // The due moment last sent for, so a moment is never sent twice.
    long long lastDue = -1;
};

// The grid's row for an entry.
struct AutoRegRow {
    std::string number, state, gameServer, kind, price, title, interval, total, remaining, failures;
    std::uint32_t background = 0; // Windows colour values, 0x00BBGGRR
    std::uint32_t textColour = 0;
};

// The commands of the grid's "BUSINESS" menu.
enum class AutoRegCommand { Start, Stop, Resume, StartAll, StopAll, ResumeAll, Copy, Delete };

inline constexpr int kMaxAutoRegEntries = 5;
inline constexpr int kAutoRegIntervals[] = {10, 20, 30, 40, 50, 60};

class AutoRegistration {
public:
    // Sends one entry's registration; 0 or the failure (already told).
    using Send = std::function<int(const AutoRegEntry& entry)>;
    using Clock = std::function<long long()>; // seconds since the epoch

    AutoRegistration(RegistrationFormPort& port, Send send, Clock clock);

    const std::vector<AutoRegEntry>& entries() const { return m_entries; }
    AutoRegRow row(int index) const;

    // "등록": the item checks of the registration form, then the count.
    // True when the entry was added.
    bool add(const ItemValues& item, int interval, const std::string& count);
    // "수정" of the entry `index` (-1: none selected).
    bool modify(int index, const ItemValues& item, int interval, const std::string& count);
    // "삭제" button (with its messages) and the menu's "삭제하기".
    bool removeSelected(int index);
    // The menu's commands on the selected row (-1: none).
    bool commandEnabled(AutoRegCommand command, int index) const;
    bool run(AutoRegCommand command, int index);

    // Timer 10, once a minute: sends every running entry whose moment has
    // come, each moment once; a tick arriving while a sending runs (a
    // message box's nested loop) does nothing. Returns 0.
    int RunAutoRegTimer();
    bool sending() const { return m_sending; }

    // The member who logged in: another member's entries are dropped, so
    // they never go out under this account.
    void autoRegisterAfterLogin(const std::string& userId);
    // Whether a game (and server, when given) is used by an entry: the
    // lists refuse to remove it.
    bool uses(const std::string& game, const std::string& server = {}) const;

    // Called when the grid should be refreshed.
    std::function<void()> changed;

private:
    std::optional<Fault> checkCount(const std::string& count, int& value) const;
    // The form's item checks, then the count; a fault is told and focused.
    bool checkEntry(const ItemValues& item, const std::string& count, int& total);
    void tell(const Fault& f);
    void notify();
    long long dueMoment(const AutoRegEntry& e, long long now) const;

    RegistrationFormPort& m_port;
    Send m_send;
    Clock m_clock;
    std::vector<AutoRegEntry> m_entries;
    std::string m_owner;
    bool m_sending = false;
};

} // namespace brimlo::market
