#pragma once

#include "market/market_ports.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace brimlo::market {

// One game of the catalogue or of the member's selection. Texts are CP949.
struct GameRecord {
    std::string name;      // shown in the lists; GameName of requests
    std::string moneyName; // the game's money
    int number = 0;        // kept and written back unchanged
    std::string attribute1;
    std::string partitionUnit; // PartitionUnit of a split sale ("1000000")
    std::string attribute2;
    std::string unitLabel; // the split-sale unit caption
    bool operator==(const GameRecord&) const = default;
};

// One server; `game` names the game it belongs to.
struct ServerRecord {
    std::string name;
    int number = 0;
    std::string game;
    bool operator==(const ServerRecord&) const = default;
};

// The list file format: CP949 lines, every field followed by '/', CR LF
// written, LF or CR LF read; a line is split at '/' and at its end; fields
// beyond the record's are ignored, missing ones are empty (0 for numbers).
std::vector<GameRecord> parseGameList(std::string_view bytes);
std::vector<ServerRecord> parseServerList(std::string_view bytes);
std::string formatGameList(const std::vector<GameRecord>& games);
std::string formatServerList(const std::vector<ServerRecord>& servers);

// Byte order of the CP949 names; whole records move, the order of equal
// names stays.
void sortGames(std::vector<GameRecord>& games);
void sortServers(std::vector<ServerRecord>& servers);

// The list files' names.
inline constexpr const char* kAllGameFile = "AllGameList.lst";
inline constexpr const char* kMyGameFile = "MyGameList.lst";
inline constexpr const char* kAllServerFile = "AllGameServerList.lst";
inline constexpr const char* kMyServerFile = "MyGameServerList.lst";
inline constexpr const char* kTempAllGameFile = "TempAllGameList.lst";
inline constexpr const char* kTempAllServerFile = "TempAllGameServerList.lst";

// Writes `bytes` to a temporary file beside `path` and renames it over
// `path`, so a failed write never leaves a half file where a whole one was.
// Returns false (and leaves the old file) on any error.
bool replaceFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// Where the list files live: $XDG_DATA_HOME/Brimlo, else
// ~/.local/share/Brimlo. Empty when neither can be named.
std::filesystem::path defaultListFolder();

// Both sides of a move: the catalogue (left list) and the member's selection
// (right list).
enum class Side { All, Mine };

struct MoveResult {
    int moved = 0;
    int refused = 0;   // items in use by auto registration, left in place
    bool saved = true; // both files written
    // Where the moved records stand in the destination list afterwards, so
    // the tab can select them there.
    std::vector<int> movedTo;
};

// The game and server lists of one login: loaded from the list folder at
// login, changed by the setup tab's moves and written back after each.
//
// The GUI's setup tab shows allGames()/myGames() (game mode) or
// serversOf(game, Side) (server mode) and calls moveGames/moveServers with
// the selected records' indexes into the lists it shows; after the call it
// shows the lists again (sorted, as the files are).
class GameLists {
public:
    // `folder`: where the six files live (made when missing). `programDir`:
    // where the updater may also drop the two temporary catalogues.
    GameLists(std::filesystem::path folder, std::filesystem::path programDir, MarketMessagePort& messages,
              const AutoRegUsagePort& usage);

    // At login: the temporary catalogues replace the catalogue, the four
    // files are read and sorted. A missing file leaves its list empty.
    // Returns 0.
    int LoadGameLists();
    // Empties all four lists (logout).
    void clear();

    // The catalogue replacement alone (part of LoadGameLists). A new game
    // catalogue with a new server catalogue discards the member's files;
    // with the game catalogue alone they stay and the catalogue drops the
    // member's games, which it lists already on the other side.
    void replaceCatalogue();

    const std::vector<GameRecord>& allGames() const { return m_allGames; }
    const std::vector<GameRecord>& myGames() const { return m_myGames; }
    const std::vector<ServerRecord>& allServers() const { return m_allServers; }
    const std::vector<ServerRecord>& myServers() const { return m_myServers; }

    // Indexes (into allServers() or myServers()) of one game's servers, in
    // list order.
    std::vector<int> serversOf(std::string_view game, Side side) const;
    // The member's games that can be offered as choices (lines with an
    // empty name keep their place in the file but are never offered).
    std::vector<const GameRecord*> gameChoices() const;
    // The search tab's games: with "모든 게임" the catalogue followed by the
    // member's games, with "등록한 게임" the member's alone (empty names left out).
    std::vector<const GameRecord*> searchGameChoices(bool allGames) const;
    // The kind list of a game: "물품전체", "아이템", "계정" and the game's
    // money name (UTF-8); entry i is the item type itemTypeOfKind(i).
    std::vector<std::string> kindChoices(std::string_view game) const;
    // The servers offered for one game: the member's, and with
    // `withCatalogue` (the search tab's "모든 게임") the catalogue's too.
    std::vector<const ServerRecord*> serverChoices(std::string_view game, bool withCatalogue) const;
    // The record of a game by name, from the member's games first, then
    // the catalogue; null when unknown.
    const GameRecord* findGame(std::string_view name) const;

    // Moves the records at `indexes` of side `from` to the other side. Moving
    // out of the member's selection refuses items in use by auto
    // registration (one message for all); both files of the mode are
    // rewritten afterwards.
    MoveResult moveGames(Side from, const std::vector<int>& indexes);
    MoveResult moveServers(Side from, const std::vector<int>& indexes);

    // Writes one list; false after the message box.
    bool saveAllGames();
    bool saveMyGames();
    bool saveAllServers();
    bool saveMyServers();

    const std::filesystem::path& folder() const { return m_folder; }

private:
    bool save(const char* file, const std::string& bytes, const char* errorText);
    std::filesystem::path tempCatalogue(const char* name) const;

    std::filesystem::path m_folder;
    std::filesystem::path m_programDir;
    MarketMessagePort& m_messages;
    const AutoRegUsagePort& m_usage;
    std::vector<GameRecord> m_allGames, m_myGames;
    std::vector<ServerRecord> m_allServers, m_myServers;
};

// The messages of the setup tab.
inline constexpr const char* kGameInUseText =
    "자동등록되어 있는 게임은 옮길 수 없습니다.\r\n옮기려면 자동등록된 데이타를 먼저 삭제해 주세요";
inline constexpr const char* kServerInUseText =
    "자동등록되어 있는 서버는 옮길 수 없습니다.\r\n옮기려면 자동등록된 데이타를 먼저 삭제해 주세요";
inline constexpr const char* kNoGamesText = "게임을 등록해 주세요.";
inline constexpr const char* kNoServersText = "서버를 등록해 주세요.";

} // namespace brimlo::market
