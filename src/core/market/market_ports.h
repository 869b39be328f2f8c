#pragma once

#include <string>
#include <string_view>

// What the marketplace logic needs of the screen and of its neighbours. The
// GUI's marketplace module implements these; tests use recording fakes.
namespace brimlo::market {

// Message boxes of the marketplace window (UTF-8 text, "\r\n" for a line
// break). Shown modally; the call returns when the member has closed it.
class MarketMessagePort {
public:
    virtual ~MarketMessagePort() = default;
    virtual void showMessage(const std::string& utf8Text) = 0;
};

// Which games and servers the member's auto-registration entries use; such
// items may not leave the member's selection. The registration work fills
// it; until then nothing is in use. Names are CP949.
class AutoRegUsagePort {
public:
    virtual ~AutoRegUsagePort() = default;
    virtual bool gameInUse(std::string_view game) const {
        (void)game;
        return false;
    }
    virtual bool serverInUse(std::string_view game, std::string_view server) const {
        (void)game;
        (void)server;
        return false;
    }
};

} // namespace brimlo::market
