// Arbitrary bytes as game and server list files: reading never fails, and
// what is written reads back to the same records.
#include "market/game_lists.h"

#include <cstdint>
#include <string_view>

using namespace brimlo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto games = market::parseGameList(bytes);
    market::sortGames(games);
    const std::string written = market::formatGameList(games);
    if (market::parseGameList(written) != games)
        __builtin_trap();
    auto servers = market::parseServerList(bytes);
    market::sortServers(servers);
    const std::string serverFile = market::formatServerList(servers);
    if (market::parseServerList(serverFile) != servers)
        __builtin_trap();
    return 0;
}
