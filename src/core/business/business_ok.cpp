#include "business/business_ok.h"

#include "base/codes.h"
#include "business/business_layouts.h"
#include "text/cp949.h"

#include <optional>
#include <string>

namespace brimlo::business {

BusinessAck businessAck(int businessCode) {
    switch (businessCode) {
    case 1:
        return {301, "결제확인 요청이 정상적으로 처리되었습니다."};
    case 2:
        return {302, "인증코드 요청이 정상적으로 처리되었습니다."};
    case 3:
        return {303, "인증코드 입력이 정상적으로 처리되었습니다."};
    // Receipt and hand-over: the codes and sounds are crossed on purpose.
    case 4:
        return {305, "인수확인 요청이 정상적으로 처리되었습니다."};
    case 5:
        return {304, "인계확인 요청이 정상적으로 처리되었습니다."};
    case 6:
        return {306, "신고하기 요청이 정상적으로 처리되었습니다."};
    case 7:
        return {309, "물품등록에 성공했습니다. "};
    default:
        return {};
    }
}

bool businessCodeRunsCycle(int businessCode) {
    return businessCode == 1 || businessCode == 3 || businessCode == 4 || businessCode == 5;
}

namespace {

// Keeps the reader's report so that ResBusinessOk can word the unfinished
// body its own way.
class HeldReport : public net::ErrorSink {
public:
    int SendError(int code) override {
        held = {code, std::nullopt};
        return 0;
    }
    int SendError(int code, std::string_view text) override {
        held = {code, std::string(text)};
        return 0;
    }
    void forward(net::ErrorSink& to) const {
        if (!held)
            return;
        if (held->second)
            to.SendError(held->first, *held->second);
        else
            to.SendError(held->first);
    }
    std::optional<std::pair<int, std::optional<std::string>>> held;
};

// The last tag the body opens, as far as it goes.
std::string_view lastTag(std::string_view body) {
    const std::size_t lt = body.rfind('<');
    if (lt == std::string_view::npos)
        return {};
    std::string_view tag = body.substr(lt + 1);
    const std::size_t gt = tag.find('>');
    return gt == std::string_view::npos ? tag : tag.substr(0, gt);
}

int unfinished(net::ErrorSink& errors, int delimiterCount, std::string_view tag) {
    errors.SendError(code::UnclosedTag,
                     text::formatCp949("ResBusinessOk: 마지막 까지 '>'가 나오지 않았다. DelimiterCount=[%d], "
                                       "Delimiter=[%s]",
                                       delimiterCount, net::printableTag(tag).c_str()));
    return code::UnclosedTag;
}

} // namespace

int ResBusinessOk(std::string_view body, int& businessCodeOut, net::ErrorSink& errors, ui::StatusLine& status) {
    businessCodeOut = 0;
    HeldReport report;
    net::TagValues values;
    const int rc = net::readTagValueBody(businessOkLayout(), body, report, values);
    if (rc == code::UnclosedTag) {
        // The business code was read when the body ran out before the serial.
        report.held.reset();
        return unfinished(errors, body.starts_with("<BusinessCode>") ? 1 : 0, lastTag(body));
    }
    if (rc != 0) {
        report.forward(errors);
        return rc;
    }
    // The serial is the rest of the body after its tag; a body that stops
    // right at the tag never got as far as recognising it.
    if (values.value(1).empty())
        return unfinished(errors, 1, "Serial#");

    const int businessCode = net::toInt(values.value(0));
    businessCodeOut = businessCode;
    const BusinessAck ack = businessAck(businessCode);
    if (ack.text)
        status.ShowStatus(6, ack.soundId, ack.text);
    return 0;
}

void registerBusinessHandlers(net::MessageIo& io, net::ErrorSink& errors, ui::StatusLine& status) {
    io.businessHandlers().set(net::msg::BusinessOk, "ResBusinessOk", [&io, &errors, &status](std::string_view body) {
        int businessCode = 0;
        const int rc = ResBusinessOk(body, businessCode, errors, status);
        if (rc == 0)
            io.setBusinessKind(businessCode);
        return rc;
    });
}

} // namespace brimlo::business
