#pragma once

#include "text/fixed_string.h"

#include <array>
#include <string>

namespace brimlo::base {

// On/off settings keep three states so that "never stored" stays visible.
inline constexpr int kOn = 1;
inline constexpr int kOff = 9;

inline constexpr int kMaxAddresses = 10;
using Address = text::FixedString<16>;

struct AddressList {
    std::array<Address, kMaxAddresses> entries{};
    int count = 0;
};

// The settings record held by the main view. Field names follow the value
// names of the "Settings" section.
struct Config {
    int saveRun = 0;
    int saveId = 0;
    int firstStart = 0; // the value remembered at start, not the one written back
    int newAppDownload = 0;
    int cycleTime = 0;
    text::FixedString<15> configDate;
    int concernTime = 0;
    int connectCount = 0;
    int idleTime = 0;
    AddressList agent;
    AddressList evidence;
    AddressList update;
    Address tsaIp;
    int agentPort = 0;
    int evidencePort = 0;
    int updatePort = 0;
    int tsaPort = 0;
    int evidenceFileSize = 0;
    int windowsAutoStart = 0;
    int windowsPosTopMost = 0;
    int windowsSavePos = 0;
    int sound = 0;
    int serverMessageNoti = 0;
    int msgBoxIdleTime = 0;
    text::FixedString<32> captureComboKey;
    text::FixedString<17> serviceExpenseDate;
    int m1 = 0, m2 = 0, s1 = 0, s2 = 0, tab = 0, icon = 0;
};

// The settings dialog edits copies; only OK compares and writes them back.
// `edited` marks the copies the member has touched since the dialog last
// opened: a configuration or a reload that arrives while the dialog is up
// refreshes the others only, so neither a stale copy gets written on OK nor a
// choice on screen gets dropped.
struct SettingsDialogCopies {
    enum Field : unsigned {
        WindowsAutoStart = 1u << 0,
        WindowsPosTopMost = 1u << 1,
        WindowsSavePos = 1u << 2,
        Sound = 1u << 3,
        SaveId = 1u << 4,
        ServerMessageNoti = 1u << 5,
        MsgBoxIdleTime = 1u << 6,
        ConcernTime = 1u << 7,
        CaptureComboKey = 1u << 8,
    };
    unsigned edited = 0;

    int windowsAutoStart = 0;
    int windowsPosTopMost = 0;
    int windowsSavePos = 0;
    int sound = 0;
    int saveId = 0;
    int serverMessageNoti = 0;
    int msgBoxIdleTime = 0;
    int concernTime = 0;
    std::string captureComboKey;
};

// Compiled-in address used for every list until the Agent server configures
// them (set by the build, see BRIMLO_DEFAULT_SERVER_ADDRESS).
const char* builtinServerAddress();

} // namespace brimlo::base
