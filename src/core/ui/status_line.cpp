/*
 * Shows short status feedback on the main window's label: an optional sound looked up by id, then
 * text whose colour blinks between two colours. ShowStatus starts a blink by resetting the count
 * and arming the kind's timer. Each firing reaches onTimer, which calls ShowStatus again with
 * empty text to recolour the label, until the count reaches 9 and the timer is stopped. The count
 * and the current kind are state shared by these calls, and the timer, label and sound ports do
 * the platform work.
 */
#include "ui/status_line.h"

namespace brimlo::ui {

// Any id not listed gives an empty name, which PlayStatusSound treats as nothing to play.
const char* soundFile(int id) {
    switch (id) {
    case 101:
        return "login_ok.wav";
    case 102:
        return "login_fail.wav";
    case 103:
        return "login_fail_id.wav";
    case 104:
        return "login_fail_pwd.wav";
    case 105:
        return "login_not_logout.wav";
    case 106:
        return "login_not_exit.wav";
    case 107:
        return "server_status_wrong.wav";
    case 108:
        return "login_duplication.wav";
    case 109:
        return "stop_capture_and_logout.wav";
    case 201:
        return "capture_start.wav";
    case 202:
        return "capture_ending.wav";
    case 203:
        return "capture_end.wav";
    case 204:
        return "capture_pause.wav";
    case 205:
        return "capture_resume.wav";
    case 206:
        return "capture_stoping.wav";
    case 207:
        return "capture_stop.wav";
    case 208:
        return "capture_success.wav";
    case 209:
        return "capture_send_fail.wav";
    case 210:
        return "capture_fail.wav";
    case 211:
        return "capture_server_down.wav";
    case 212: // shares its file with 213
    case 213:
        return "capture_server_protocol_send_error.wav";
    case 214:
        return "capture_start_capture_error.wav";
    case 215:
        return "capture_start_stillshot_error.wav";
    case 216:
        return "capture_no_selected_item.wav";
    case 217:
        return "capture_capture_item.wav";
    case 218:
        return "capture_no_start.wav";
    case 219:
        return "capture_no_pause.wav";
    case 220:
        return "capture_exist_old_data.wav";
    case 221:
        return "capture_exist_old_data_is_rec_start.wav";
    case 222:
        return "capture_captureing.wav";
    case 223:
        return "capture_end_capture_error.wav";
    case 224:
        return "capture_stop_capture_error.wav";
    case 225:
        return "capture_pause_capture_error.wav";
    case 226:
        return "capture_resume_capture_error.wav";
    case 227:
        return "capture_cam_param.wav";
    case 228:
        return "capture_no_file_creare.wav";
    case 301:
        return "business_decision.wav";
    case 302:
        return "business_authcode.wav";
    case 303:
        return "business_inputauthcode.wav";
    case 304:
        return "business_transfer.wav";
    case 305:
        return "business_undertaking.wav";
    case 306:
        return "business_complaint.wav";
    case 307:
        return "business_lack_sol_money.wav";
    case 308:
        return "business_auth_code_error.wav";
    case 309:
        return "business_reg_success.wav";
    case 310:
        return "business_reg_fail.wav";
    case 311:
        return "business_search_fail.wav";
    case 312:
        return "business_search_detail_fail.wav";
    case 315:
        return "business_send_note_fail.wav";
    case 316:
        return "business_send_note_success.wav";
    case 317:
        return "business_recv_note_success.wav";
    case 400:
        return "message_arrival.wav";
    case 500:
        return "hook_error.wav";
    case 700:
        return "logic_error.wav";
    default:
        return ""; // 313 and 314 among them: no file, and no beep either
    }
}

// Only references to the config and the three ports are kept, so each must outlive this object.
// programDir is joined directly with "Sound/", so it needs its trailing separator.
StatusLine::StatusLine(const base::Config& config, std::string programDir, base::TimerPort& timers,
                       StatusLabelPort& label, SoundPort& sound)
    : m_config(config), m_programDir(std::move(programDir)), m_timers(timers), m_label(label), m_sound(sound) {}

int StatusLine::timerOfKind(int kind) {
    // Kinds 1 to 6 each own a timer, and every other kind shares the first one, matching the clamp
    // of m_blinkKind in ShowStatus.
    if (kind >= 1 && kind <= 6)
        return base::timer::BlinkFirst + kind - 1;
    return base::timer::BlinkFirst;
}

Rgb StatusLine::colourOf(int kind, int blinkCount) {
    // The parity of the count picks one of the kind's two colours: kind 2 is blue at count 0, red
    // at 1 and blue again at 2.
    const bool odd = (blinkCount % 2) != 0;
    constexpr Rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255};
    switch (kind) {
    case 1:
        return odd ? red : green;
    case 2:
        return odd ? red : blue;
    case 3:
        return odd ? green : red;
    case 4:
        return odd ? green : blue;
    case 5:
        return odd ? blue : red;
    case 6:
        return odd ? blue : green;
    default:
        return odd ? Rgb{200, 0, 0} : Rgb{0, 200, 0};
    }
}

int StatusLine::PlayStatusSound(int soundId) {
    const char* file = soundFile(soundId);
    if (*file == '\0')
        return 0;
    // Example: id 101 plays programDir + "Sound/login_ok.wav", and the port's result is returned.
    return m_sound.play(m_programDir + "Sound/" + file);
}

int StatusLine::ShowStatus(int kind, int soundId, const std::string& text) {
    int played = 0;
    // Sound plays only when the config enables it and an id is given; blink ticks pass 0, so they
    // stay silent.
    if (m_config.sound == base::kOn && soundId != 0)
        played = PlayStatusSound(soundId);
    // Kind 0 is sound only: the label is left alone and the playback result is returned, whereas
    // every other kind returns 0.
    if (kind == 0)
        return played;

    if (!text.empty()) {
        // A blink still running is stopped through the timer of the kind it was started with,
        // before the count restarts at 0 and the new kind's timer is armed.
        if (m_blinkCount != 0)
            m_timers.killTimer(timerOfKind(m_blinkKind));
        m_blinkCount = 0;
        m_timers.setTimer(timerOfKind(kind), 300);
    }
    m_label.setTextColor(colourOf(kind, m_blinkCount));
    // Counting stops at 9, the value at which onTimer ends the blink.
    if (m_blinkCount < 9)
        ++m_blinkCount;
    // Out-of-range kinds are stored as 1, so a later kill uses the same shared timer that
    // timerOfKind chose.
    m_blinkKind = (kind >= 1 && kind <= 6) ? kind : 1;
    if (!text.empty()) {
        m_label.setWhiteBackground();
        m_label.setText(text);
    }
    int w = 0, h = 0;
    m_label.clientSize(w, h);
    // Example: a 400 by 600 client area places the label at left 50, top 497, width 344, height
    // 17. Below 362 wide, the width is one pixel less.
    m_label.placeLabel(50, h - 103, w < 362 ? w - 57 : w - 56, 17);
    return 0;
}

void StatusLine::StopStatusBlink(int kind) {
    // Only the timer is stopped. m_blinkCount keeps its value, so the next new text still runs the
    // kill step in ShowStatus.
    m_timers.killTimer(timerOfKind(kind));
}

bool StatusLine::onTimer(int id) {
    if (id < base::timer::BlinkFirst || id > base::timer::BlinkLast)
        return false;
    // After a new text, the label is coloured at count 0 and the ticks recolour it at counts 1 to
    // 8. The tick that finds 9 stops the timer and resets the count, leaving kind 1 in green.
    // Passing id - 3 as the kind maps back to this timer only when BlinkFirst is 4.
    if (m_blinkCount < 9) {
        ShowStatus(id - 3, 0, "");
    } else {
        m_timers.killTimer(id);
        m_blinkCount = 0;
    }
    return true;
}

} // namespace brimlo::ui
