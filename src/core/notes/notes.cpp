/*
 * Runs the note and complaint writing windows for a chosen trade: a menu command or request opens
 * the window through the port, the member's send builds a CP949 tag-value body, and the close
 * handler sends it as one business exchange. Each kind allows one open window at a time, tracked
 * by m_noteOpen and m_complaintOpen. When an exchange fails while the member is still logged in,
 * the window reopens with the member's own text so nothing written is lost. registerCommands binds
 * the two trade menu commands to this object.
 */
#include "notes/notes.h"

#include "notes/complaint_reasons.h"
#include "text/cp949.h"
#include "trade_actions/trade_actions.h"

namespace brimlo::notes {

namespace {

constexpr const char* kNoteSent = "쪽지 보내기가 성공했습니다.";
constexpr const char* kNoteFailed = "쪽지 보내기가 실패했습니다.잠시후 다시 등록해 주세요.";

std::string cut(const std::string& cp949, std::size_t bytes) {
    return std::string(text::cutCp949(cp949, bytes));
}

} // namespace

// Converted first and cut after, so the limit counts the CP949 bytes actually sent, not UTF-8
// bytes.
std::string noteContent(const std::string& utf8) {
    return cut(text::toCp949(utf8), kNoteContentBytes);
}

Notes::Notes(NotesDeps deps) : m_d(std::move(deps)) {}

std::string Notes::head(const std::string& serial) const {
    const agent::Member& m = m_d.member();
    // Each note and complaint body starts with this head; the serial names the trade it concerns.
    return "<OTP>" + m.OTP.str() + "<UserID>" + m.UserID.str() + "<Serial#>" + serial;
}

int Notes::OnMenuNote() {
    const trade::ChosenTrade chosen = m_d.trees.chosenTrade();
    std::string serial;
    // Without the trade's serial there is nothing to address, so the failure is reported and its
    // code returned with no window opened.
    if (int rc = m_d.trees.serialOfChosen(chosen, serial); rc != 0) {
        m_d.errors.SendError(report::NoteMenu,
                             text::format("OnMenuNote: failure in GetSerialNumberFromTree. ret=[%d]", rc));
        return rc;
    }
    return openNote(serial);
}

int Notes::OnNoteRequest(const std::string& serial) {
    return openNote(serial);
}

int Notes::openNote(const std::string& serial) {
    // One note at a time: a second request shows the busy text, leaves the open note untouched and
    // returns 0.
    if (m_noteOpen) {
        m_d.port.messageBox(kNoteBusyText);
        return 0;
    }
    m_noteOpen = true;
    // Cut to the field size once here, so the body and a reopened window carry the same serial.
    m_noteSerial = cut(serial, kSerialBytes);
    m_noteText.clear();
    m_d.port.openNoteWriter(m_noteSerial, {});
    return 0;
}

int Notes::sendNote(const std::string& text) {
    if (!m_noteOpen)
        return 0;
    // Empty text is refused with a dialog while m_noteOpen stays set, so the member can still
    // write and send.
    if (text.empty()) {
        m_d.port.errorDialog(0, kNoteEmptyText);
        return kNothingWritten;
    }
    // What leaves is what the box could hold; what the member gets back
    // after a failure is what the member wrote.
    m_noteText = text;
    m_noteBody = head(m_noteSerial) + "<Content>" + noteContent(text);
    m_d.port.closeNoteWriter();
    // The body must be built before this call, since the close handler sends m_noteBody as it
    // stands.
    return OnCloseNoteDlg(kSend);
}

int Notes::OnCloseNoteDlg(int wParam) {
    // Any close other than kSend discards the note; the stored body and text are replaced on the
    // next send or open.
    if (wParam != kSend) {
        m_noteOpen = false;
        m_d.port.closeNoteWriter();
        return 0;
    }
    business::BusinessRequest request;
    request.type = net::msg::SendNote;
    request.body = m_noteBody;
    request.operation = "OnCloseNoteDlg";
    request.reportCode = report::NoteSend;
    request.sendFailed = business::commErrorNotice();
    request.reportedFailure = business::Notice{6, 107, business::kCommErrorText};
    request.receiveFailed = business::Notice{3, 315, kNoteFailed};
    const int rc = m_d.business.exchange(request);
    // Cleared before the outcome is checked, so a failure while logged out leaves the window
    // closed; the text then waits only until the next open clears it.
    m_noteOpen = false;
    if (rc == 0) {
        m_d.status.ShowStatus(6, 316, kNoteSent);
        m_noteText.clear();
    } else if (m_d.loggedIn()) {
        // The member's text is not lost with a failed exchange: the window
        // comes back with it, for the same trade, to send again or copy.
        m_noteOpen = true;
        m_d.port.openNoteWriter(m_noteSerial, m_noteText);
    }
    return rc;
}

int Notes::OnMenuComplaint() {
    const trade::ChosenTrade chosen = m_d.trees.chosenTrade();
    std::string serial;
    if (int rc = m_d.trees.serialOfChosen(chosen, serial); rc != 0) {
        m_d.errors.SendError(report::ComplaintMenu,
                             text::format("OnMenuComplaint: failure in GetSerialNumberFromTree. ret=[%d]", rc));
        return rc;
    }
    // The serial is looked up before this check, so a lookup failure is reported even while a
    // complaint is already open.
    if (m_complaintOpen)
        return 0;
    m_complaintOpen = true;
    m_complaint = {chosen.table, cut(serial, kSerialBytes), cut(chosen.display, kDisplayBytes)};
    // Reasons count from 1; the window opens on the first.
    m_complaintReason = 1;
    m_complaintText.clear();
    m_d.port.openComplaintWriter(m_complaint, m_complaintReason, {});
    return 0;
}

int Notes::sendComplaint(int reason, const std::string& text) {
    if (!m_complaintOpen)
        return 0;
    // For a table outside 1 to 8 the list is empty, so every reason is refused.
    const std::vector<std::string>& reasons = complaintReasons(m_complaint.table);
    // Never guessed: the first reasons of a first step cancel the trade.
    if (reason < 1 || static_cast<std::size_t>(reason) > reasons.size())
        return kNothingWritten;
    const bool cancels = cancelsTrade(m_complaint.table, reason);
    // The warning in the box is ours, not the member's: those reasons go
    // without a text.
    const std::string content = cancels ? std::string() : text;
    // Every other reason needs the member's text.
    if (!cancels && content.empty()) {
        m_d.port.errorDialog(0, kComplaintEmptyText);
        return kNothingWritten;
    }
    m_complaintReason = reason;
    m_complaintText = content;
    // Example: table 1 and reason 2 give <Step1>20<Step2>2, the second seller first-step reason as
    // title, and empty content, since that reason cancels.
    m_complaintBody = head(m_complaint.serial) + "<BusinessType>" + trade_actions::businessType(m_complaint.table) +
                      text::format("<Step1>%d<Step2>%d", complaintStep(m_complaint.table), reason) + "<Title>" +
                      text::toCp949(reasons[static_cast<std::size_t>(reason - 1)]) + "<Content>" +
                      text::toCp949(content);
    m_d.port.closeComplaintWriter();
    return OnCloseComplaintDlg(kSend);
}

int Notes::OnCloseComplaintDlg(int wParam) {
    if (wParam != kSend) {
        m_complaintOpen = false;
        m_d.port.closeComplaintWriter();
        return 0;
    }
    business::BusinessRequest request;
    request.type = net::msg::Complaint;
    request.body = m_complaintBody;
    request.operation = "OnCloseComplaintDlg";
    request.reportCode = report::ComplaintSend;
    request.sendFailed = business::commErrorNotice();
    const int rc = m_d.business.exchange(request);
    // As with notes, a failed exchange while logged in reopens the window with the same reason and
    // text.
    m_complaintOpen = false;
    if (rc == 0) {
        m_complaintText.clear();
    } else if (m_d.loggedIn()) {
        m_complaintOpen = true;
        m_d.port.openComplaintWriter(m_complaint, m_complaintReason, m_complaintText);
    }
    return rc;
}

void Notes::registerCommands(trade::TradeMenuCommands& commands) {
    // The lambdas hold this, so they stay valid only while this object lives; unregisterCommands
    // removes both.
    commands.add(trade::menu::Note, [this] { return OnMenuNote(); });
    commands.add(trade::menu::Complaint, [this] { return OnMenuComplaint(); });
}

void Notes::unregisterCommands(trade::TradeMenuCommands& commands) {
    commands.remove(trade::menu::Note);
    commands.remove(trade::menu::Complaint);
}

} // namespace brimlo::notes
