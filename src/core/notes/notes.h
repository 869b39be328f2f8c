#pragma once

#include "agent/member.h"
#include "business/business_exchange.h"
#include "net/error_sink.h"
#include "trade/trade_menu.h"
#include "trade/trade_trees.h"
#include "ui/status_line.h"

#include <functional>
#include <string>

namespace brimlo::notes {

// Error-report codes of notes and complaints.
namespace report {
inline constexpr int ComplaintMenu = 2194;
inline constexpr int ComplaintSend = 2195;
inline constexpr int NoteMenu = 2218;
inline constexpr int NoteSend = 2219;
} // namespace report

// Window messages the writing windows send when they close: send or cancel.
inline constexpr int kSend = 1;
inline constexpr int kCancel = 2;

// The member pressed send with nothing written: told in the window, nothing
// sent, the window stays.
inline constexpr int kNothingWritten = -1;

inline constexpr const char* kNoteBusyText =
    "작성중인 쪽지가 있습니다\r\n쪽지 및 답변은 한 번에 하나씩 작성 가능합니다.";
inline constexpr const char* kNoteEmptyText = "내용을 입력해주세요";
inline constexpr const char* kComplaintEmptyText = "신고 내용을 입력해주세요";

// The note box holds what the counterpart's note record can hold, in CP949
// bytes; a serial what the writing windows keep of it.
inline constexpr std::size_t kNoteContentBytes = 1000;
inline constexpr std::size_t kSerialBytes = 20;
inline constexpr std::size_t kDisplayBytes = 255;

// The trade a complaint is about, as it was chosen (CP949 texts).
struct ComplaintTrade {
    int table = 0;
    std::string serial;
    std::string display;
};

// The writing windows. Texts the member typed are UTF-8; serials and
// display texts CP949 as kept from the wire.
class NotesPort {
public:
    virtual ~NotesPort() = default;
    // Opens the note-writing window for the trade `serial` with `text` in
    // its box (empty for a new note).
    virtual void openNoteWriter(const std::string& serial, const std::string& text) = 0;
    // Takes the note-writing window away without it asking anything more.
    virtual void closeNoteWriter() = 0;
    // Opens the complaint window with `reason` (from 1) chosen and `text`.
    virtual void openComplaintWriter(const ComplaintTrade& trade, int reason, const std::string& text) = 0;
    virtual void closeComplaintWriter() = 0;
    // A message box with OK.
    virtual void messageBox(const std::string& text) = 0;
    // The error dialog with a code and a text; returns after OK.
    virtual void errorDialog(int code, const std::string& text) = 0;
};

struct NotesDeps {
    business::BusinessExchange& business;
    trade::TradeTrees& trees;
    net::ErrorSink& errors;
    ui::StatusLine& status;
    // The member of the current login (OTP, UserID).
    std::function<const agent::Member&()> member;
    // Whether the member is still logged in (a failed send is offered again
    // only then).
    std::function<bool()> loggedIn;
    NotesPort& port;
};

// Notes to a trade's counterpart and complaints about a trade: at most one
// of each is being written at a time; each is sent in one Business exchange
// when its window closes with send.
class Notes {
public:
    explicit Notes(NotesDeps deps);

    // Trade menu commands.
    int OnMenuNote();
    int OnMenuComplaint();
    // A received note's reply button: a note for that note's trade, with no
    // trade chosen in the tree.
    int OnNoteRequest(const std::string& serial);

    // The writing windows' send buttons. Nothing written: the error dialog
    // and kNothingWritten. Otherwise the window goes and the request is sent;
    // the exchange's result.
    int sendNote(const std::string& text);
    // `reason` counts from 1 in the trade's list; one outside it sends
    // nothing.
    int sendComplaint(int reason, const std::string& text);

    // The windows' close messages: kSend sends what was prepared, anything
    // else forgets the window.
    int OnCloseNoteDlg(int wParam);
    int OnCloseComplaintDlg(int wParam);

    bool writingNote() const { return m_noteOpen; }
    bool writingComplaint() const { return m_complaintOpen; }

    void registerCommands(trade::TradeMenuCommands& commands);
    static void unregisterCommands(trade::TradeMenuCommands& commands);

private:
    int openNote(const std::string& serial);
    std::string head(const std::string& serial) const;

    NotesDeps m_d;
    bool m_noteOpen = false;
    std::string m_noteSerial;
    std::string m_noteBody;
    std::string m_noteText;
    bool m_complaintOpen = false;
    ComplaintTrade m_complaint;
    int m_complaintReason = 1;
    std::string m_complaintBody;
    std::string m_complaintText;
};

// The CP949 note text the box may hold: `utf8` cut at kNoteContentBytes on a
// character boundary.
std::string noteContent(const std::string& utf8);

} // namespace brimlo::notes
