#pragma once

#include <string>

namespace brimlo::base {

// Hooks that later subsystems fill. Each is named after the operation it
// stands for; the defaults do nothing visible and report success or
// "nothing there", so login and the cycle run before those subsystems exist.

// Trade tables and trees.
class TradeSeam {
public:
    virtual ~TradeSeam() = default;
    // Builds both trees (category nodes) after login.
    virtual int BuildTradeTrees() { return 0; }
    // Compares the incoming tables with the shown ones at the end of a cycle.
    virtual int UpdateTreeCtrl() { return 0; }
    // Six "0"/"1" characters telling which categories hold trades; decides
    // the panel opened after login.
    virtual std::string tradePresence() { return "000000"; }
    // Empties all sixteen tables and the trees (logout).
    virtual void clearTrades() {}
    // Called when a cycle starts.
    virtual void cycleStarted() {}
};

// Evidence recording.
class RecordingSeam {
public:
    virtual ~RecordingSeam() = default;
    // A recording exists (running or paused): logout and exit are refused.
    virtual bool recordingExists() { return false; }
    // A login from elsewhere ends the recording without sealing it.
    virtual void cancelRecording() {}
    // Resets the per-login recording state and the record buttons.
    virtual void resetRecordingState() {}
    // Runs at the end of a successful login: recordings an earlier run could
    // not deliver are sent now.
    virtual void afterLogin() {}
    // Timer 3: one still shot of the running recording.
    virtual void stillShotTick() {}
};

// Global hotkeys.
class HookSeam {
public:
    virtual ~HookSeam() = default;
    virtual int HookStart() { return 0; }
    virtual void UninstallKeyHook() {}
    // The member's modifier changed ("Function", "Alt", ...): the keys
    // follow at once, without reinstalling the hook.
    virtual void rebuildHotkeyTable(const std::string& comboKey) { (void)comboKey; }
};

// Marketplace data kept per login: game and server lists, auto registration.
class MarketSeam {
public:
    virtual ~MarketSeam() = default;
    virtual int LoadGameLists() { return 0; }
    virtual int RunAutoRegTimer() { return 0; }
    virtual int autoRegisterAfterLogin() { return 0; }
    virtual void clearPerLoginData() {}
    // The marketplace button: opens the modeless marketplace dialog once.
    virtual void openMarketplaceDialog() {}
};

// Server messages, notes and their list.
class MessageSeam {
public:
    virtual ~MessageSeam() = default;
    // Sound, status line and notice for something new (kind 2: a trade).
    virtual void AnnounceArrival(const std::string& cp949Text, int kind) {
        (void)cp949Text;
        (void)kind;
    }
    // Keeps a message in the run's list (code 4000 for concern items).
    virtual void storeMessage(int code, const std::string& date14, const std::string& cp949Text) {
        (void)code;
        (void)date14;
        (void)cp949Text;
    }
    virtual void clearMessages() {}
};

} // namespace brimlo::base
