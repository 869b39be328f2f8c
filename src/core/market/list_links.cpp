/*
 * Converts CP949 list records into UTF-8 game information, and answers whether auto registration
 * uses a game or server by asking its entries with the converted names.
 */
#include "market/list_links.h"

#include "text/cp949.h"

namespace brimlo::market {

GameInfo gameInfoOf(const GameRecord& g) {
    return {text::fromCp949(g.name), text::fromCp949(g.moneyName), text::fromCp949(g.partitionUnit),
            text::fromCp949(g.unitLabel)};
}

bool AutoRegUsage::gameInUse(std::string_view game) const {
    return m_entries.uses(text::fromCp949(game));
}

bool AutoRegUsage::serverInUse(std::string_view game, std::string_view server) const {
    // An empty server would ask about the whole game.
    return !server.empty() && m_entries.uses(text::fromCp949(game), text::fromCp949(server));
}

} // namespace brimlo::market
