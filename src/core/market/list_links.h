#pragma once

#include "market/auto_registration.h"
#include "market/game_lists.h"
#include "market/market_ports.h"
#include "market/registration_form.h"

namespace brimlo::market {

// Where the lists meet the registration work, whose texts are UTF-8 while
// the lists keep the files' CP949.

// The registration form's view of a game of the member's list.
GameInfo gameInfoOf(const GameRecord& game);

// Auto registration's entries as the setup tab's in-use rule: a game (or a
// server of it) that an entry registers may not leave the member's list.
class AutoRegUsage final : public AutoRegUsagePort {
public:
    explicit AutoRegUsage(const AutoRegistration& entries) : m_entries(entries) {}
    bool gameInUse(std::string_view game) const override;
    bool serverInUse(std::string_view game, std::string_view server) const override;

private:
    const AutoRegistration& m_entries;
};

} // namespace brimlo::market
