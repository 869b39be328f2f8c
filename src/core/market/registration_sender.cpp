#include "market/registration_sender.h"

#include "base/codes.h"
#include "net/message_io.h"
#include "net/socket.h"
#include "text/cp949.h"

#include <fstream>
#include <iterator>

namespace brimlo::market {

namespace fs = std::filesystem;

PictureCheck checkPicture(const fs::path& path, std::string* bytes) {
    std::error_code ec;
    if (path.empty() || !fs::is_regular_file(path, ec))
        return PictureCheck::Unreadable;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec)
        return PictureCheck::Unreadable;
    if (size >= kMaxPictureBytes)
        return PictureCheck::TooLarge;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return PictureCheck::Unreadable;
    // One read of the size asked, and one more byte to see whether the file
    // has grown since.
    std::string data(static_cast<std::size_t>(size) + 1, '\0');
    in.read(data.data(), static_cast<std::streamsize>(data.size()));
    if (in.bad())
        return PictureCheck::Unreadable;
    data.resize(static_cast<std::size_t>(in.gcount()));
    if (data.size() > size) {
        data.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad())
            return PictureCheck::Unreadable;
    }
    if (data.size() >= kMaxPictureBytes)
        return PictureCheck::TooLarge;
    const bool gif = data.compare(0, 6, "GIF87a") == 0 || data.compare(0, 6, "GIF89a") == 0;
    const bool jpeg = data.size() >= 3 && static_cast<unsigned char>(data[0]) == 0xFF &&
                      static_cast<unsigned char>(data[1]) == 0xD8 && static_cast<unsigned char>(data[2]) == 0xFF;
    if (!gif && !jpeg)
        return PictureCheck::NotAPicture;
    if (bytes)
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
    return text::format("%04d", static_cast<int>(text.size() + 9)) + text + std::string(5, '\xFF');
}

std::string pictureChunks(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size() + (bytes.size() / kPictureChunkBytes + 1) * 9);
    std::size_t at = 0;
    do {
        const std::size_t n = std::min(kPictureChunkBytes, bytes.size() - at);
        out += text::format("%04d", static_cast<int>(n + 9));
        out.append(bytes, at, n);
        at += n;
        out += std::string(5, at < bytes.size() ? '\xEE' : '\xFF');
    } while (at < bytes.size());
    return out;
}

int BusinessSendAutoRegData(business::BusinessExchange& exchange, const std::string& body, const std::string& path1,
                            const std::string& path2, const std::string& path3) {
    const std::array<std::string, 3> paths{path1, path2, path3};
    // Everything that follows the request is read now: the header must
    // announce exactly the pictures that come.
    std::string block = attachmentHeader(paths);
    for (const auto& p : paths) {
        if (p.empty())
            continue;
        std::string bytes;
        if (checkPicture(p, &bytes) != PictureCheck::Ok)
            return code::PictureUnreadable;
        block += pictureChunks(bytes);
    }

    business::BusinessRequest r;
    r.type = net::msg::AutoReg;
    r.body = body;
    r.operation = "BusinessSendAutoRegData";
    r.reportCode = code::RegistrationSendFailed;
    r.noServer = business::Notice{6, 310, "물품등록에 실패했습니다. 잠시후 다시 등록해 주세요"};
    r.sendFailed.reset();
    if (!block.empty()) {
        r.afterSend = [&block](int socket) {
            if (net::SendAll(socket, block.data(), block.size()) == static_cast<int>(block.size()))
                return 0;
            return net::lastErrorWasTimeout() ? code::Timeout : code::SocketError;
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
    for (int i = 0; i < 3; ++i) {
        if (item.images[i].empty())
            continue;
        if (const char* message = pictureMessage(checkPicture(item.images[i]))) {
            port.messageBox(message);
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
    port.messageBox(rc == code::PictureUnreadable ? kPictureReadError : kRegistrationFailed);
    if (form.services().premium && queryWaitingTime)
        queryWaitingTime(premiumServiceType(form.services()));
    return rc;
}

} // namespace brimlo::market
