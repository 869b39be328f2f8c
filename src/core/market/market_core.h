#pragma once

#include "market/game_lists.h"
#include "market/market_client.h"
#include "market/market_ports.h"

#include <ctime>
#include <filesystem>
#include <functional>

namespace brimlo::market {

// Everything the marketplace keeps for one login, composed once: the game
// and server lists and the Business exchanges. The GUI's marketplace module
// owns one and implements the ports:
//
//   MarketCore core({view.business(), view.io(), view.connections(), view.errors(), view.status(),
//                    messageCenter, [&view] { return MemberIds{view.member().OTP.str(),
//                                                              view.member().UserID.str()}; }},
//                   {boxes, autoRegUsage}, {});
//   messageCenter.setEventSeam(&core.client());     // the bitmap-303 click
//
// and forwards base::MarketSeam::LoadGameLists and clearPerLoginData to it
// (closing the dialog at logout is the module's part).
struct MarketCoreDeps {
    business::BusinessExchange& business;
    net::MessageIo& io;
    net::Connections& connections;
    net::ErrorSink& errors;
    ui::StatusLine& status;
    base::MessageSeam& messages; // AnnounceArrival and the message store
    std::function<MemberIds()> member;
};

struct MarketCorePorts {
    MarketMessagePort& messages;   // the setup tab's message boxes
    const AutoRegUsagePort& usage; // filled by auto registration
};

struct MarketCoreOptions {
    std::filesystem::path listFolder = defaultListFolder();
    // Where the updater drops a new catalogue: the program's folder.
    std::filesystem::path programDir;
    std::filesystem::path imageFolder = defaultImageFolder();
    std::function<std::time_t()> now = [] { return std::time(nullptr); };
};

class MarketCore {
public:
    MarketCore(MarketCoreDeps deps, MarketCorePorts ports, MarketCoreOptions options);
    MarketCore(const MarketCore&) = delete;
    MarketCore& operator=(const MarketCore&) = delete;

    GameLists& lists() { return m_lists; }
    MarketClient& client() { return m_client; }

    // After a successful login.
    int LoadGameLists() { return m_lists.LoadGameLists(); }
    // At logout: lists, results, favourites and the detail are forgotten.
    void clearPerLoginData();

private:
    GameLists m_lists;
    MarketClient m_client;
};

} // namespace brimlo::market
