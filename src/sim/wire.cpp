/*
 * Reads and writes the messenger's binary protocol on connected sockets, where EAGAIN or
 * EWOULDBLOCK from recv is reported as a timeout. readFrame reads one frame: a 5-byte header with
 * the type, version bytes and a big-endian total length, then the body and five 0xFF bytes.
 * parseRequest splits a frame body by its expected tags. readAttachments reads, through a buffered
 * BlockReader, the picture block that can follow a registration request. errorReply builds a
 * refusal frame, sendAll writes it, and drainPending lets it arrive while the peer is still
 * sending.
 */
#include "wire.h"

#include "base/clock.h"
#include "net/message_io.h"
#include "text/cp949.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>

namespace brimlo::sim {

// Only the first tag must open the body; each later tag is searched for forward, so a value can
// hold any text but the next tag. Example: "<A>x<B>y<C>z" gives {"x","y","z"}, while
// "<A>x<C>z<B>y" gives nothing, since no "<C>" follows "<B>". An empty tag list gives an empty
// vector.
std::optional<std::vector<std::string>> parseRequest(std::string_view body,
                                                     std::initializer_list<std::string_view> tags) {
    std::vector<std::string> values;
    std::vector<std::string_view> list(tags);
    std::size_t pos = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        std::string open = "<" + std::string(list[i]) + ">";
        if (i == 0) {
            if (body.substr(0, open.size()) != open)
                return std::nullopt;
            pos = open.size();
        }
        if (i + 1 == list.size()) {
            values.emplace_back(body.substr(pos));
            break;
        }
        std::string next = "<" + std::string(list[i + 1]) + ">";
        std::size_t at = body.find(next, pos);
        if (at == std::string_view::npos)
            return std::nullopt;
        values.emplace_back(body.substr(pos, at - pos));
        pos = at + next.size();
    }
    return values;
}

namespace {

// 1: all in, 0: closed before anything, -1: timed out, -2: closed or failed part way.
int recvExact(int fd, char* out, std::size_t n) {
    // A timeout reports -1 even after some bytes were read, and those bytes are lost to the
    // caller.
    std::size_t got = 0;
    while (got < n) {
        ssize_t r = ::recv(fd, out + got, n - got, 0);
        if (r > 0) {
            got += std::size_t(r);
            continue;
        }
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return -1;
        // recv returned 0 (peer closed) or an error other than EINTR or a timeout.
        return got == 0 ? 0 : -2;
    }
    return 1;
}

} // namespace

// Header bytes: type, major 1, minor 0, then a big-endian length that counts the header and the
// end mark. Example: 0x00 0x0A declares 10 bytes, the smallest frame: 5 header bytes, an empty
// body and 5 marks.
FrameRead readFrame(int fd) {
    FrameRead f;
    unsigned char header[5];
    int r = recvExact(fd, reinterpret_cast<char*>(header), sizeof header);
    if (r == 0) {
        f.status = FrameRead::Closed;
        return f;
    }
    if (r == -1) {
        f.status = FrameRead::TimedOut;
        return f;
    }
    auto malformed = [&](int code, std::string reason) {
        f.status = FrameRead::Malformed;
        f.code = code;
        f.reason = std::move(reason);
        return f;
    };
    // Only -2 is left here: data stopped inside the header.
    if (r < 0)
        return malformed(2011, "connection ended inside the 5-byte header");
    // The type is kept before the version checks, so a malformed result still says which request
    // it was.
    f.type = header[0];
    if (header[1] != 0x01)
        return malformed(2001, "major version byte " + std::to_string(header[1]) + " instead of 1");
    if (header[2] != 0x00)
        return malformed(2002, "minor version byte " + std::to_string(header[2]) + " instead of 0");
    std::size_t total = std::size_t(header[3]) * 256 + header[4];
    if (total < kMinFrame)
        return malformed(2012, "declared frame length " + std::to_string(total) + " is below 10");
    if (total > kMaxFrame)
        return malformed(2300, "declared frame length " + std::to_string(total) + " is above 4096");
    // total is at least 10, so rest holds at least the five mark bytes and the compare below
    // cannot start before the beginning.
    std::string rest(total - 5, '\0');
    r = recvExact(fd, rest.data(), rest.size());
    // A timeout after the header is reported as malformed with code 2012, not as TimedOut.
    if (r != 1)
        return malformed(2012,
                         "connection ended or stalled before the declared " + std::to_string(total) + " bytes arrived");
    if (rest.compare(rest.size() - 5, 5, "\xFF\xFF\xFF\xFF\xFF") != 0)
        return malformed(2012, "frame does not end with five 0xFF bytes");
    rest.resize(rest.size() - 5);
    f.body = std::move(rest);
    f.status = FrameRead::Ok;
    return f;
}

int AttachmentRead::announced() const {
    return int(std::count_if(extensions.begin(), extensions.end(), [](const std::string& e) { return !e.empty(); }));
}

namespace {

// 4 * (1048575 + 1) = 4194304 bytes.
constexpr std::size_t kMarkBytes = 5;
// A stream carrying more than this for one picture is no registration.
constexpr std::size_t kPictureStreamLimit = 4 * (kMaxPictureBytes + 1);

// Four ASCII digits as a number; -1 when they are not.
int fourDigits(const char* p) {
    // Rejects signs, spaces and any other non-digit; "0042" gives 42.
    int v = 0;
    for (int i = 0; i < 4; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return -1;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

// Keeps error texts readable: each byte outside printable ASCII becomes '?'.
std::string printable(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes)
        out += c >= 0x20 && c < 0x7F ? char(c) : '?';
    return out;
}

} // namespace

namespace {

// Reads the block through a buffer, so a picture costs a few large reads
// rather than two small ones per chunk. Nothing may follow the block: the
// client waits for the reply.
class BlockReader {
public:
    // The buffer is 262144 bytes, far more than the kMaxFrame a single take may ask for, so one
    // request always fits after compaction.
    explicit BlockReader(int fd) : m_fd(fd), m_buffer(std::size_t(1) << 18, '\0') {}
    // The next n bytes (n at most kMaxFrame), valid until the next call.
    // Results as recvExact's.
    int take(std::size_t n, std::string_view& out) {
        // Moves unread bytes to the front, then fills as much of the buffer as recv gives; this
        // shift is why an earlier view becomes invalid.
        if (m_end - m_pos < n) {
            std::memmove(m_buffer.data(), m_buffer.data() + m_pos, m_end - m_pos);
            m_end -= m_pos;
            m_pos = 0;
            const bool empty = m_end == 0;
            while (m_end < n) {
                const ssize_t r = ::recv(m_fd, m_buffer.data() + m_end, m_buffer.size() - m_end, 0);
                if (r > 0) {
                    m_end += std::size_t(r);
                    continue;
                }
                if (r < 0 && errno == EINTR)
                    continue;
                if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                    return -1;
                // 0 only when no bytes were pending and none arrived; a close with any partial
                // data is -2.
                return empty && m_end == 0 ? 0 : -2;
            }
        }
        out = std::string_view(m_buffer.data() + m_pos, n);
        m_pos += n;
        return 1;
    }
    // Counts only bytes already received into the buffer; bytes still in the socket are not seen.
    bool drained() const { return m_pos == m_end; }

private:
    int m_fd;
    std::string m_buffer;
    std::size_t m_pos = 0, m_end = 0;
};

} // namespace

// Example header for one JPEG in the first place: "<Attach1>jpg<Attach2><Attach3>" is 30 bytes,
// plus 4 digits and 5 marks, so it is sent as "0039". The smallest header, with every place empty,
// is 27 + 9 = 36, but it fails later because it announces nothing.
AttachmentRead readAttachments(int fd) {
    AttachmentRead a;
    // r of -1 becomes TimedOut with a fixed reason; 0 and -2 become Malformed with the given
    // reason. The pictures' memory, reserved at about 1 MiB each, is released before returning.
    auto fail = [&a](int r, std::string reason) {
        a.status = r == -1 ? AttachmentRead::TimedOut : AttachmentRead::Malformed;
        a.reason = r == -1 ? "첨부 블록이 제시간에 오지 않았습니다" : std::move(reason);
        for (std::string& p : a.pictures)
            std::string().swap(p);
        return std::move(a);
    };
    BlockReader in(fd);
    std::string_view digits, bytes;
    int r = in.take(4, digits);
    if (r != 1)
        return fail(r, "첨부 헤더가 오기 전에 연결이 끝났습니다");
    static constexpr std::string_view kEmptyHeader = "<Attach1><Attach2><Attach3>";
    const int length = fourDigits(digits.data());
    if (length < int(kEmptyHeader.size() + 4 + kMarkBytes) || std::size_t(length) > kMaxFrame)
        return fail(0, "첨부 헤더의 길이 [" + printable(digits) + "]가 " + std::to_string(kEmptyHeader.size() + 9) +
                           "에서 4096 사이의 네 자리 숫자가 아닙니다");
    r = in.take(std::size_t(length) - 4, bytes);
    if (r != 1)
        return fail(r, "첨부 헤더가 길이 " + std::to_string(length) + "만큼 오지 않았습니다");
    if (bytes.substr(bytes.size() - kMarkBytes) != std::string(kMarkBytes, '\xFF'))
        return fail(0, "첨부 헤더가 0xFF 다섯 바이트로 끝나지 않습니다");
    auto fields = parseRequest(bytes.substr(0, bytes.size() - kMarkBytes), {"Attach1", "Attach2", "Attach3"});
    if (!fields)
        return fail(0, "첨부 헤더가 \"<Attach1>..<Attach2>..<Attach3>..\" 형식이 아닙니다");
    for (std::size_t i = 0; i < 3; ++i)
        a.extensions[i] = std::move((*fields)[i]);
    if (a.announced() == 0)
        return fail(0, "첨부 헤더가 파일을 하나도 알리지 않습니다");

    for (std::size_t i = 0; i < 3; ++i) {
        if (a.extensions[i].empty())
            continue;
        const std::string place = "첨부 파일 " + std::to_string(i + 1) + "(Attach" + std::to_string(i + 1) + ")";
        std::string& picture = a.pictures[i];
        picture.reserve(kMaxPictureBytes + 1);
        for (;;) {
            r = in.take(4, digits);
            if (r != 1)
                return fail(r, place + "이 끝나기 전에 연결이 끝났습니다");
            const int n = fourDigits(digits.data());
            // A chunk length runs from 9 to 4096, so 0 to 4087 picture bytes. Example: "0109"
            // carries 100 bytes and then 5 mark bytes.
            if (n < int(4 + kMarkBytes) || std::size_t(n) > kMaxFrame)
                return fail(0, place + "의 조각 길이 [" + printable(digits) +
                                   "]가 9에서 4096 사이의 네 자리 숫자가 아닙니다");
            r = in.take(std::size_t(n) - 4, bytes);
            if (r != 1)
                return fail(r, place + "의 조각이 길이 " + std::to_string(n) + "만큼 오지 않았습니다");
            const std::string_view mark = bytes.substr(bytes.size() - kMarkBytes);
            const bool last = mark == std::string(kMarkBytes, '\xFF');
            if (!last && mark != std::string(kMarkBytes, '\xEE'))
                return fail(0, place + "의 조각이 0xEE 또는 0xFF 다섯 바이트로 끝나지 않습니다");
            // Only the last chunk may be empty; an empty 0xEE chunk carries no bytes and does not
            // end the picture.
            if (!last && n == int(4 + kMarkBytes))
                return fail(0, place + "에 마지막이 아닌 빈 조각이 있습니다");
            picture.append(bytes.substr(0, bytes.size() - kMarkBytes));
            // A picture larger than kMaxPictureBytes still reads as Ok; only a stream past 4194304
            // bytes is malformed.
            if (picture.size() > kPictureStreamLimit)
                return fail(0, place + "이 끝없이 이어집니다");
            if (last)
                break;
        }
    }
    // Only bytes already buffered are checked; anything arriving after the last recv goes unseen
    // here.
    if (!in.drained())
        return fail(0, "첨부 블록 뒤에 바이트가 더 왔습니다: 응답 전에는 아무것도 보내지 않아야 합니다");
    a.status = AttachmentRead::Ok;
    return a;
}

// Each wait lasts up to 200 ms. The loop ends on a pause, a close, an error, or after about 3 *
// 4194304 = 12582912 bytes, checked before each read.
void drainPending(int fd) {
    char buf[16384];
    std::size_t dropped = 0;
    // A client sends its whole block before it reads; a short pause means
    // it is done. Bounded so a peer cannot hold the connection forever.
    while (dropped < kPictureStreamLimit * 3) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0)
            return;
        ssize_t r = ::recv(fd, buf, sizeof buf, 0);
        if (r <= 0)
            return;
        dropped += std::size_t(r);
    }
}

// MSG_NOSIGNAL makes a closed peer show up as an error instead of SIGPIPE; a send result of 0 also
// ends with false.
bool sendAll(int fd, std::string_view bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t r = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (r > 0) {
            sent += std::size_t(r);
            continue;
        }
        if (r < 0 && errno == EINTR)
            continue;
        return false;
    }
    return true;
}

// A byte of 0x81 or more is taken as a lead byte with its trail. Example with limit 5: "ab" then
// two 2-byte characters keeps 4 bytes, since the second character would reach 6. The final min
// covers a lead byte at the very end whose width carries keep past the text's size.
void cutCp949(std::string& text, std::size_t limit) {
    std::size_t keep = 0;
    while (keep < text.size()) {
        std::size_t width = static_cast<unsigned char>(text[keep]) >= 0x81 ? 2 : 1;
        if (keep + width > limit)
            break;
        keep += width;
    }
    text.resize(std::min(keep, text.size()));
}

// The description comes last, so the cut to 1000 bytes shortens it before the user id, code or
// date.
std::string errorReply(std::string_view cp949UserId, int code, std::string_view utf8Desc) {
    std::string body = "<UserID>" + std::string(cp949UserId) + "<Code>" + std::to_string(code) + "<ErrorDate>" +
                       base::nowStamp14() + "<Desc>" + text::toCp949(utf8Desc);
    // The client refuses replies of 1024 bytes or more; keep room for the rest.
    cutCp949(body, 1000);
    return net::buildFrame(0xF1, body);
}

} // namespace brimlo::sim
