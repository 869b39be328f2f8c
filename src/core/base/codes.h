#pragma once

// Result and report codes that more than one part of the program produces or
// tests. The catalogue (net/error_catalogue) gives each its description;
// codes used in a single place stay where they are used.
namespace brimlo::code {

// Sockets.
inline constexpr int ConnectFailed = 1001;
inline constexpr int Timeout = 1002; // also the end of an exchange's deadline
inline constexpr int SocketError = 1004;

// Frames and bodies.
inline constexpr int HeaderIncomplete = 2011;
inline constexpr int FrameIncomplete = 2012;
inline constexpr int SendIncomplete = 2021;
inline constexpr int BusinessOkFirstTag = 2073; // ResBusinessOk: <BusinessCode> missing
inline constexpr int NoStartDelimiter = 2075;
inline constexpr int UnclosedTag = 2077;
inline constexpr int BodyTooLong = 2300;

// Reports naming the operation that failed.
inline constexpr int LoginExchangeFailed = 2180;   // SendLoginProc
inline constexpr int CycleFailed = 2181;           // ReqCycle
inline constexpr int AgentHandlerFailed = 2198;    // RecvAgentMsg
inline constexpr int EvidenceHandlerFailed = 2199; // RecvEvidenceMsg
inline constexpr int LoginFailed = 2200;           // OnBtnlogin
inline constexpr int TimerTaskFailed = 2201;       // OnTimer
inline constexpr int BusinessHandlerFailed = 2202; // BusinessRecvMsg

// Error replies of the servers.
inline constexpr int WrongId = 3001;
inline constexpr int WrongPassword = 3002;
inline constexpr int LackOfMoney = 3004;      // not enough brand money for a payment
inline constexpr int AuthCodeMismatch = 3005; // the typed authentication code is wrong
inline constexpr int ForcedLogout = 9001;     // the member logged in elsewhere
// An error reply was read and shown; the caller adds nothing.
inline constexpr int ErrorReplyShown = 9999;

// Categories of the message list that more than one part produces.
inline constexpr int ConcernMessage = 4000; // goods found for the concern list
inline constexpr int NoteMessage = 7000;    // a note from a trade's counterpart
inline constexpr int EventMessage = 9000;   // bonus points; server messages from here up pop up longer

// The chosen trade went away (or moved to another step) before an action
// could use it; and a trade whose table is not one of the shown panel's.
inline constexpr int TradeNotFound = 5000;
inline constexpr int NotPanelTable = 31313;

// Recording.
inline constexpr int RecordingExists = 222;       // a recording is running or paused
inline constexpr int RecordAgainDeclined = 3001;  // the server has data and the member said no
inline constexpr int NoTradeSelected = 7001;      // nothing selected in the tree on display
inline constexpr int NotRecordable = 7002;        // a category node, or a trade that cannot be recorded
inline constexpr int StartedWithoutStills = 7003; // video runs, the first still shot failed
inline constexpr int HookFailed = 2182;           // the key hook could not be installed or fed
inline constexpr int HotkeyActionFailed = 2196;   // OnHookMessage

// A report could not be delivered.
inline constexpr int ReportLost = 6000;
// A registration's picture is gone, unreadable, too large or no picture
// any more when it is about to be sent: nothing is sent.
inline constexpr int PictureUnreadable = 7101;
inline constexpr int RegistrationSendFailed = 2212; // BusinessSendAutoRegData

} // namespace brimlo::code
