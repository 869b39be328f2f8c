/*
 * Checks, frames and sends the pictures that follow a registration request, and carries one
 * registration from the form to the exchange. checkPicture either peeks at a file's first bytes or
 * reads it whole below kMaxPictureBytes; attachmentHeader announces the three extensions, and
 * forEachChunk fixes the chunk layout that both pictureChunks and sendPictureChunks follow.
 * BusinessSendAutoRegData reads every picture before building its request, whose afterSend step
 * writes the header and then each picture's chunks. registerItem validates the form, checks the
 * chosen pictures, builds the body, sends it and reports the outcome through the port.
 */
#include "market/registration_sender.h"

#include "base/codes.h"
#include "net/message_io.h"
#include "net/socket.h"
#include "text/cp949.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <fstream>
#include <string_view>
#include <sys/socket.h>
#include <sys/uio.h>
#include <vector>

namespace brimlo::market {

namespace fs = std::filesystem;

namespace {

// A GIF needs six bytes and a JPEG three; a shorter head matches neither, because substr returns
// fewer bytes than the comparison expects.
bool pictureSignature(std::string_view head) {
    const bool gif = head.substr(0, 6) == "GIF87a" || head.substr(0, 6) == "GIF89a";
    const bool jpeg = head.size() >= 3 && static_cast<unsigned char>(head[0]) == 0xFF &&
                      static_cast<unsigned char>(head[1]) == 0xD8 && static_cast<unsigned char>(head[2]) == 0xFF;
    return gif || jpeg;
}

} // namespace

PictureCheck checkPicture(const fs::path& path, std::string* bytes) {
    std::error_code ec;
    if (path.empty() || !fs::is_regular_file(path, ec))
        return PictureCheck::Unreadable;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec)
        return PictureCheck::Unreadable;
    // The limit is exclusive: a file of exactly kMaxPictureBytes is too large.
    if (size >= kMaxPictureBytes)
        return PictureCheck::TooLarge;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return PictureCheck::Unreadable;
    if (!bytes) {
        // Only asked whether it may go: its first bytes tell; it is read
        // whole (and checked again) when it is sent.
        char head[6] = {};
        in.read(head, sizeof head);
        // Reading past the end of a short file sets only eof and fail, so only bad() counts as a
        // read error; gcount gives what was actually read.
        if (in.bad())
            return PictureCheck::Unreadable;
        return pictureSignature(std::string_view(head, static_cast<std::size_t>(in.gcount())))
                   ? PictureCheck::Ok
                   : PictureCheck::NotAPicture;
    }
    // One read of the size asked, and one more byte to see whether the file
    // has grown since; what it grew by is read no further than the limit.
    std::string data(static_cast<std::size_t>(size) + 1, '\0');
    in.read(data.data(), static_cast<std::streamsize>(data.size()));
    if (in.bad())
        return PictureCheck::Unreadable;
    // A file that shrank since file_size leaves data shorter than size, and only what was read is
    // kept.
    data.resize(static_cast<std::size_t>(in.gcount()));
    if (data.size() > size) {
        char more[65536];
        // The growth is read no further than the limit, and the test below then reports it as too
        // large.
        while (data.size() < kMaxPictureBytes) {
            in.read(more, sizeof more);
            if (in.gcount() <= 0)
                break;
            data.append(more, static_cast<std::size_t>(in.gcount()));
        }
        if (in.bad())
            return PictureCheck::Unreadable;
    }
    if (data.size() >= kMaxPictureBytes)
        return PictureCheck::TooLarge;
    if (!pictureSignature(data))
        return PictureCheck::NotAPicture;
    *bytes = std::move(data);
    return PictureCheck::Ok;
}

const char* pictureMessage(PictureCheck check) {
    switch (check) {
    case PictureCheck::Ok:
        return nullptr;
    case PictureCheck::TooLarge:
        return kPictureTooLarge;
    case PictureCheck::NotAPicture:
        return kNotAPicture;
    case PictureCheck::Unreadable:
        break;
    }
    return kPictureReadError;
}

std::string pictureExtension(const std::string& path) {
    const std::string name = fs::path(path).filename().string();
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string attachmentHeader(const std::array<std::string, 3>& paths) {
    if (paths[0].empty() && paths[1].empty() && paths[2].empty())
        return {};
    const std::string text = "<Attach1>" + pictureExtension(paths[0]) + "<Attach2>" + pictureExtension(paths[1]) +
                             "<Attach3>" + pictureExtension(paths[2]);
    // The nine extra bytes are the four-digit length plus the five end marks, so a 40-byte text is
    // announced as "0049".
    return text::format("%04d", static_cast<int>(text.size() + 9)) + text + std::string(5, '\xFF');
}

namespace {

constexpr char kMoreMark[5] = {'\xEE', '\xEE', '\xEE', '\xEE', '\xEE'};
constexpr char kLastMark[5] = {'\xFF', '\xFF', '\xFF', '\xFF', '\xFF'};

// The chunk layout in one place: for each chunk its "%04d" length, its
// bytes (offset and count in the picture) and its mark.
template <class Visit> void forEachChunk(const std::string& bytes, Visit visit) {
    // The do-while yields one chunk even for empty bytes: length "0009", no data, and the last
    // mark.
    std::size_t at = 0;
    do {
        const std::size_t n = std::min(kPictureChunkBytes, bytes.size() - at);
        const std::string length = text::format("%04d", static_cast<int>(n + 9));
        const bool last = at + n >= bytes.size();
        visit(length, at, n, last ? kLastMark : kMoreMark);
        at += n;
    } while (at < bytes.size());
}

// Sends a picture's chunks straight from its bytes, the lengths and marks
// gathered beside them, so the megabytes are not copied into a chunked
// string first. 0, or the failure code.
int sendPictureChunks(int socket, const std::string& bytes) {
    // A deque does not move its existing elements when it grows at the end, so the iovec pointers
    // into it stay valid.
    std::deque<std::array<char, 4>> lengths; // stays where it is while it grows
    std::vector<iovec> pieces;
    forEachChunk(bytes, [&](const std::string& length, std::size_t at, std::size_t n, const char* mark) {
        lengths.emplace_back();
        std::memcpy(lengths.back().data(), length.data(), 4);
        pieces.push_back({lengths.back().data(), 4});
        pieces.push_back({const_cast<char*>(bytes.data() + at), n});
        pieces.push_back({const_cast<char*>(mark), 5});
    });
    std::size_t next = 0;
    while (next < pieces.size()) {
        msghdr m{};
        m.msg_iov = &pieces[next];
        // A single sendmsg accepts at most IOV_MAX pieces; the rest go in later rounds.
        m.msg_iovlen = std::min<std::size_t>(pieces.size() - next, IOV_MAX);
        const ssize_t sent = ::sendmsg(socket, &m, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            // EAGAIN or EWOULDBLOCK on a socket with a send timeout is reported as a timeout, and
            // anything else as a socket error.
            return errno == EAGAIN || errno == EWOULDBLOCK ? code::Timeout : code::SocketError;
        }
        if (sent == 0)
            return code::SocketError;
        // A partial send leaves the rest of a piece for the next call.
        for (std::size_t left = static_cast<std::size_t>(sent); left > 0 && next < pieces.size();) {
            if (left >= pieces[next].iov_len) {
                left -= pieces[next++].iov_len;
            } else {
                pieces[next].iov_base = static_cast<char*>(pieces[next].iov_base) + left;
                pieces[next].iov_len -= left;
                left = 0;
            }
        }
        // Skips pieces left empty, such as the data piece of an empty picture, so each call starts
        // on bytes still to send.
        while (next < pieces.size() && pieces[next].iov_len == 0)
            ++next;
    }
    return 0;
}

} // namespace

std::string pictureChunks(const std::string& bytes) {
    std::string out;
    // Each chunk adds nine bytes, and there are at most size / kPictureChunkBytes + 1 chunks, so a
    // single reservation covers the output.
    out.reserve(bytes.size() + (bytes.size() / kPictureChunkBytes + 1) * 9);
    forEachChunk(bytes, [&](const std::string& length, std::size_t at, std::size_t n, const char* mark) {
        out += length;
        out.append(bytes, at, n);
        out.append(mark, 5);
    });
    return out;
}

int BusinessSendAutoRegData(business::BusinessExchange& exchange, const std::string& body, const std::string& path1,
                            const std::string& path2, const std::string& path3) {
    const std::array<std::string, 3> paths{path1, path2, path3};
    // Everything that follows the request is read now: the header must
    // announce exactly the pictures that come.
    const std::string header = attachmentHeader(paths);
    std::vector<std::string> pictures;
    for (const auto& p : paths) {
        if (p.empty())
            continue;
        std::string bytes;
        // A picture that cannot be read now fails the registration before any request goes out.
        if (checkPicture(p, &bytes) != PictureCheck::Ok)
            return code::PictureUnreadable;
        pictures.push_back(std::move(bytes));
    }

    business::BusinessRequest r;
    r.type = net::msg::AutoReg;
    r.body = body;
    r.operation = "BusinessSendAutoRegData";
    r.reportCode = code::RegistrationSendFailed;
    r.noServer = business::Notice{6, 310, "물품등록에 실패했습니다. 잠시후 다시 등록해 주세요"};
    r.sendFailed.reset();
    if (!header.empty()) {
        // The lambda refers to the locals header and pictures, which live until exchange returns.
        // Without a header no pictures are sent at all.
        r.afterSend = [&header, &pictures](int socket) {
            if (net::SendAll(socket, header.data(), header.size()) != static_cast<int>(header.size()))
                return net::lastErrorWasTimeout() ? code::Timeout : code::SocketError;
            for (const std::string& picture : pictures)
                if (const int rc = sendPictureChunks(socket, picture); rc != 0)
                    return rc;
            return 0;
        };
    }
    return exchange.exchange(r);
}

int registerItem(RegistrationForm& form, RegistrationFormPort& port, business::BusinessExchange& exchange,
                 const MemberValues& member, const ServiceRates& rates, const Balances& balances,
                 const std::function<void(const char* serviceType)>& queryWaitingTime) {
    if (!form.validate(rates, balances))
        return -1;
    const ItemValues& item = form.item();
    // Only a peek at each file happens here; BusinessSendAutoRegData reads and checks each one
    // fully.
    for (int i = 0; i < 3; ++i) {
        if (item.images[i].empty())
            continue;
        if (const char* message = pictureMessage(checkPicture(item.images[i]))) {
            port.messageBox(message);
            // Relies on Image1, Image2 and Image3 being consecutive in Field.
            port.focus(static_cast<Field>(static_cast<int>(Field::Image1) + i));
            return -1;
        }
    }
    const std::string body = registrationBody(member, item, &form.services());
    const int rc = body.empty()
                       ? code::BodyTooLong
                       : BusinessSendAutoRegData(exchange, body, item.images[0], item.images[1], item.images[2]);
    if (rc == 0) {
        port.messageBox(kRegistered);
        form.reset();
        return 0;
    }
    // Every failure other than an unreadable picture gets the same registration-failed message.
    port.messageBox(rc == code::PictureUnreadable ? kPictureReadError : kRegistrationFailed);
    // After a failure the premium waiting time is asked again, with the band's service type.
    if (form.services().premium && queryWaitingTime)
        queryWaitingTime(premiumServiceType(form.services()));
    return rc;
}

} // namespace brimlo::market
