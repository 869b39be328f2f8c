#include "wire.h"

#include "base/clock.h"
#include "net/message_io.h"
#include "text/cp949.h"

#include <algorithm>
#include <cerrno>
#include <sys/socket.h>

namespace brimlo::sim {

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
        return got == 0 ? 0 : -2;
    }
    return 1;
}

} // namespace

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
    if (r < 0)
        return malformed(2011, "connection ended inside the 5-byte header");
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
    std::string rest(total - 5, '\0');
    r = recvExact(fd, rest.data(), rest.size());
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

std::string errorReply(std::string_view cp949UserId, int code, std::string_view utf8Desc) {
    std::string body = "<UserID>" + std::string(cp949UserId) + "<Code>" + std::to_string(code) + "<ErrorDate>" +
                       base::nowStamp14() + "<Desc>" + text::toCp949(utf8Desc);
    // The client refuses replies of 1024 bytes or more; keep room for the rest.
    cutCp949(body, 1000);
    return net::buildFrame(0xF1, body);
}

} // namespace brimlo::sim
