/*
 * Test doubles for the market ports. The message and form ports record in call order what they are
 * asked to show or focus. The usage port answers from UTF-8 sets. cp() writes CP949 test data from
 * UTF-8 literals.
 */
#pragma once

#include "market/market_ports.h"
#include "market/registration_form.h"
#include "text/cp949.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace brimlo::test {

class FakeMarketMessages : public market::MarketMessagePort {
public:
    void showMessage(const std::string& utf8Text) override { shown.push_back(utf8Text); }
    std::vector<std::string> shown;
};

// Games and servers "used by auto registration", named in UTF-8.
class FakeUsage : public market::AutoRegUsagePort {
public:
    // The lists pass CP949 names, which are converted to UTF-8 before lookup so tests can fill the
    // sets with plain literals.
    bool gameInUse(std::string_view game) const override { return games.count(text::fromCp949(game)) != 0; }
    bool serverInUse(std::string_view game, std::string_view server) const override {
        // The key is the pair (game, server), so a server name counts only under its own game.
        return servers.count({text::fromCp949(game), text::fromCp949(server)}) != 0;
    }
    std::set<std::string> games;
    std::set<std::pair<std::string, std::string>> servers;
};

// The registration forms' message boxes and focus, kept.
class FakeFormPort : public market::RegistrationFormPort {
public:
    void messageBox(const std::string& t) override { boxes.push_back(t); }
    void focus(market::Field f) override { focused.push_back(f); }
    std::vector<std::string> boxes;
    std::vector<market::Field> focused;
};

// Shorthand used throughout the tests to build file contents and expected records in the lists'
// CP949 form.
inline std::string cp(const std::string& utf8) {
    return text::toCp949(utf8);
}

} // namespace brimlo::test
