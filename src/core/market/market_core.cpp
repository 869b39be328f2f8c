/*
 * Composes the game lists and the marketplace client for one login and forgets both at logout.
 */
#include "market/market_core.h"

namespace brimlo::market {

// m_lists is declared first, so it exists when the client takes its reference.
MarketCore::MarketCore(MarketCoreDeps d, MarketCorePorts ports, MarketCoreOptions options)
    : m_lists(options.listFolder, options.programDir, ports.messages, ports.usage),
      m_client(MarketClientDeps{d.business, d.io, d.connections, d.errors, d.status, d.messages, std::move(d.member),
                                m_lists, options.imageFolder, std::move(options.now)}) {}

void MarketCore::clearPerLoginData() {
    m_lists.clear();
    m_client.clearPerLoginData();
}

} // namespace brimlo::market
