#pragma once

// A client that speaks to the simulator in raw bytes laid out by hand from
// the wire format, so a mistake in the project's own frame code cannot hide
// on both sides.

#include "text/cp949.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace brimlo::sim::test {

// type, 0x01, 0x00, total length (body + 10) high and low, body, five 0xFF.
inline std::string rawFrame(unsigned char type, const std::string& body) {
    std::size_t total = body.size() + 10;
    std::string f;
    f += char(type);
    f += '\x01';
    f += '\x00';
    f += char(total >> 8);
    f += char(total & 0xFF);
    f += body;
    f += std::string(5, '\xFF');
    return f;
}

struct Reply {
    int type = -1; // -1: connection closed
    std::string body;
    std::string raw;
};

class RawClient {
public:
    explicit RawClient(int port) {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(uint16_t(port));
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        timeval tv{5, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    }
    ~RawClient() { ::close(m_fd); }
    bool connected() const { return m_connected; }
    int fd() const { return m_fd; }
    // No more bytes from this side; the server sees the end of the stream.
    void finishSending() { ::shutdown(m_fd, SHUT_WR); }
    void send(const std::string& bytes) { ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    std::string read(std::size_t n) {
        std::string out;
        char buf[4096];
        while (out.size() < n) {
            ssize_t r = ::recv(m_fd, buf, std::min(sizeof buf, n - out.size()), 0);
            if (r <= 0)
                break;
            out.append(buf, std::size_t(r));
        }
        return out;
    }
    Reply next() {
        Reply r;
        std::string h = read(5);
        if (h.size() < 5)
            return r;
        std::size_t total = std::size_t((unsigned char)h[3]) * 256 + (unsigned char)h[4];
        std::string rest = read(total - 5);
        r.type = (unsigned char)h[0];
        r.raw = h + rest;
        if (rest.size() >= 5)
            r.body = rest.substr(0, rest.size() - 5);
        return r;
    }
    // Reads replies up to and including the end of cycle (or an error reply).
    std::vector<Reply> untilEnd() {
        std::vector<Reply> out;
        for (;;) {
            Reply r = next();
            if (r.type < 0)
                break;
            out.push_back(r);
            if (r.type == 0x5F || r.type == 0xF1)
                break;
        }
        return out;
    }

private:
    int m_fd = -1;
    bool m_connected = false;
};

// The value of a tag in a reply body, up to the next '<' (or the end).
inline std::string tagValue(const std::string& body, const std::string& tag) {
    std::string open = "<" + tag + ">";
    auto at = body.find(open);
    if (at == std::string::npos)
        return "<missing>";
    at += open.size();
    auto end = body.find('<', at);
    return body.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

} // namespace brimlo::sim::test
