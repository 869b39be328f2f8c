/*
 * Reads, writes, sorts and moves the game and server list files that GameLists holds for one
 * login. At login, LoadGameLists first lets replaceCatalogue install a temporary catalogue found
 * in the list folder or beside the program, then parses the four files into the four vectors and
 * sorts them. moveGames and moveServers shift records between the catalogue and the member's side,
 * re-sort both sides and report where the moved records landed. They then rewrite both files
 * through replaceFileAtomically. The list files are read by forEachLine and written by put, so
 * every field ends in '/' and every line in CR LF.
 */
#include "market/game_lists.h"

#include "net/tag_value_reader.h"
#include "text/cp949.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <system_error>
#include <unistd.h>

namespace brimlo::market {

namespace fs = std::filesystem;

namespace {

// Splits the file into lines (LF or CR LF) and each line into its fields.
template <typename Fn> void forEachLine(std::string_view bytes, Fn fn) {
    // Traces "a/b/\r\n": the line becomes "a/b/" once the CR is cut, giving fields "a" and "b". No
    // empty field follows the last '/', so written files parse back to the same records.
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t end = bytes.find('\n', pos);
        // A last line without a newline still counts. A final newline ends the loop instead of
        // adding an empty record.
        std::size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
        if (end == std::string_view::npos)
            end = bytes.size();
        std::string_view line = bytes.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        std::vector<std::string_view> fields;
        std::size_t f = 0;
        // An empty line gives no fields, so its record is all empty. "a//b" keeps an empty middle
        // field, so later fields keep their positions.
        while (f <= line.size()) {
            std::size_t slash = line.find('/', f);
            if (slash == std::string_view::npos) {
                // The text after the last '/' is a field only when there is some.
                if (f < line.size())
                    fields.push_back(line.substr(f));
                break;
            }
            fields.push_back(line.substr(f, slash - f));
            f = slash + 1;
        }
        fn(fields);
        pos = next;
    }
}

// A field beyond the line's end reads as an empty string, and as 0 through number below.
std::string field(const std::vector<std::string_view>& fields, std::size_t i) {
    return i < fields.size() ? std::string(fields[i]) : std::string();
}

int number(const std::vector<std::string_view>& fields, std::size_t i) {
    return i < fields.size() ? net::toInt(fields[i]) : 0;
}

void put(std::string& out, std::string_view value) {
    out.append(value);
    out.push_back('/');
}

// Only a failed open gives nullopt, which the callers treat as a missing file.
std::optional<std::string> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

std::vector<GameRecord> parseGameList(std::string_view bytes) {
    std::vector<GameRecord> games;
    forEachLine(bytes, [&](const std::vector<std::string_view>& f) {
        // The field order matches formatGameList, so a parse and format round trip keeps all seven
        // fields.
        games.push_back({field(f, 0), field(f, 1), number(f, 2), field(f, 3), field(f, 4), field(f, 5), field(f, 6)});
    });
    return games;
}

std::vector<ServerRecord> parseServerList(std::string_view bytes) {
    std::vector<ServerRecord> servers;
    forEachLine(bytes, [&](const std::vector<std::string_view>& f) {
        servers.push_back({field(f, 0), number(f, 1), field(f, 2)});
    });
    return servers;
}

std::string formatGameList(const std::vector<GameRecord>& games) {
    std::string out;
    for (const GameRecord& g : games) {
        put(out, g.name);
        put(out, g.moneyName);
        put(out, std::to_string(g.number));
        put(out, g.attribute1);
        put(out, g.partitionUnit);
        put(out, g.attribute2);
        put(out, g.unitLabel);
        out += "\r\n";
    }
    return out;
}

std::string formatServerList(const std::vector<ServerRecord>& servers) {
    std::string out;
    for (const ServerRecord& s : servers) {
        put(out, s.name);
        put(out, std::to_string(s.number));
        put(out, s.game);
        out += "\r\n";
    }
    return out;
}

namespace {

// std::string compares its chars as unsigned bytes, which is the CP949 order.
bool gameLess(const GameRecord& a, const GameRecord& b) {
    return a.name < b.name;
}

bool serverLess(const ServerRecord& a, const ServerRecord& b) {
    if (a.game != b.game)
        return a.game < b.game;
    return a.name < b.name;
}

// Sorts whole records (equal names keep their order) and tells where the
// records from index `firstTracked` on went.
template <typename Record, typename Less>
std::vector<int> sortTracking(std::vector<Record>& v, std::size_t firstTracked, Less less) {
    // Sorts an index permutation rather than the records. The stable sort keeps equal names in
    // their order, and each original index stays known. Example: v = [B, D, F, C] with
    // firstTracked 3 gives order [0, 3, 1, 2], so tracked = [1], where C now stands.
    std::vector<std::size_t> order(v.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return less(v[a], v[b]); });
    std::vector<Record> sorted;
    sorted.reserve(v.size());
    std::vector<int> tracked;
    for (std::size_t i = 0; i < order.size(); ++i) {
        sorted.push_back(std::move(v[order[i]]));
        if (order[i] >= firstTracked)
            tracked.push_back(static_cast<int>(i));
    }
    v = std::move(sorted);
    return tracked;
}

} // namespace

void sortGames(std::vector<GameRecord>& games) {
    // Passing size() as firstTracked tracks nothing; only the order matters here.
    sortTracking(games, games.size(), gameLess);
}

void sortServers(std::vector<ServerRecord>& servers) {
    sortTracking(servers, servers.size(), serverLess);
}

// The inner scope closes the stream before the rename, so the renamed file holds all the bytes. A
// failed write or rename removes the ".part" file.
bool replaceFileAtomically(const fs::path& path, std::string_view bytes) {
    fs::path temp = path;
    temp += ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            out.close();
            std::error_code ec;
            fs::remove(temp, ec);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

fs::path defaultListFolder() {
    // XDG_DATA_HOME counts only when it is absolute; an empty or relative value falls back to
    // HOME.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
        return fs::path(data) / "Brimlo";
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".local" / "share" / "Brimlo";
    return {};
}

GameLists::GameLists(fs::path folder, fs::path programDir, MarketMessagePort& messages, const AutoRegUsagePort& usage)
    : m_folder(std::move(folder)), m_programDir(std::move(programDir)), m_messages(messages), m_usage(usage) {}

void GameLists::clear() {
    m_allGames.clear();
    m_myGames.clear();
    m_allServers.clear();
    m_myServers.clear();
}

namespace {

// The catalogues taken from the program's folder, by name, size and time,
// one a line: an installed program's folder may not let us remove them, and
// taking the same catalogue again would discard the member's choice at
// every login.
constexpr const char* kTakenFile = "TakenCatalogues.lst";

// The stamp changes when the file's size or write time changes, so a new catalogue under the same
// name is taken again.
std::string stampOf(const fs::path& p) {
    std::error_code ec;
    const auto size = fs::file_size(p, ec);
    const auto time = fs::last_write_time(p, ec).time_since_epoch().count();
    return p.filename().string() + " " + std::to_string(size) + " " + std::to_string(time);
}

// Each line is compared whole with the stamp; a last line without a newline is compared too.
bool taken(const fs::path& folder, const std::string& stamp) {
    auto bytes = readFile(folder / kTakenFile);
    if (!bytes)
        return false;
    std::size_t pos = 0;
    while (pos < bytes->size()) {
        std::size_t end = bytes->find('\n', pos);
        if (end == std::string::npos)
            end = bytes->size();
        if (std::string_view(*bytes).substr(pos, end - pos) == stamp)
            return true;
        pos = end + 1;
    }
    return false;
}

// Puts a temporary catalogue in place of `target` in one step. One beside
// the program is copied first (it may sit on another file system), noted
// as taken, and removed where we may.
bool install(const fs::path& temp, const fs::path& target) {
    std::error_code ec;
    const fs::path folder = target.parent_path();
    if (temp.parent_path() == folder) {
        fs::rename(temp, target, ec);
        return !ec;
    }
    const std::string stamp = stampOf(temp);
    auto bytes = readFile(temp);
    if (!bytes || !replaceFileAtomically(target, *bytes))
        return false;
    std::string list = readFile(folder / kTakenFile).value_or(std::string());
    replaceFileAtomically(folder / kTakenFile, list + stamp + "\n");
    fs::remove(temp, ec);
    return true;
}

} // namespace

// Returns an empty path when neither folder offers the file. A file in the program's folder is
// skipped once its stamp is in the taken list.
fs::path GameLists::tempCatalogue(const char* name) const {
    std::error_code ec;
    // Our own folder first; the updater drops them beside the program.
    if (fs::is_regular_file(m_folder / name, ec))
        return m_folder / name;
    if (!m_programDir.empty() && fs::is_regular_file(m_programDir / name, ec) &&
        !taken(m_folder, stampOf(m_programDir / name)))
        return m_programDir / name;
    return {};
}

// Without a game catalogue nothing happens, even when a server catalogue is waiting. A failed
// install stops here and leaves the member's files alone.
void GameLists::replaceCatalogue() {
    const fs::path tempGames = tempCatalogue(kTempAllGameFile);
    if (tempGames.empty())
        return;
    std::error_code ec;
    fs::create_directories(m_folder, ec);
    if (!install(tempGames, m_folder / kAllGameFile))
        return;
    const fs::path tempServers = tempCatalogue(kTempAllServerFile);
    if (!tempServers.empty()) {
        if (!install(tempServers, m_folder / kAllServerFile))
            return;
        // A whole new catalogue: the member chooses again from it.
        fs::remove(m_folder / kMyGameFile, ec);
        fs::remove(m_folder / kMyServerFile, ec);
        return;
    }
    // The games alone: the member's selection stays, so the catalogue must
    // not list the member's games a second time.
    auto mine = readFile(m_folder / kMyGameFile);
    if (!mine)
        return;
    std::set<std::string> names;
    for (const GameRecord& g : parseGameList(*mine))
        names.insert(g.name);
    auto all = readFile(m_folder / kAllGameFile);
    if (!all)
        return;
    std::vector<GameRecord> games = parseGameList(*all);
    // Drops every catalogue game whose name the member's file lists, wherever it stands.
    std::erase_if(games, [&](const GameRecord& g) { return names.count(g.name) != 0; });
    replaceFileAtomically(m_folder / kAllGameFile, formatGameList(games));
}

// The catalogue is replaced before the files are read, so the lists reflect it at once. The sort
// happens in memory only; the files keep their order until a move rewrites them.
int GameLists::LoadGameLists() {
    replaceCatalogue();
    clear();
    if (auto b = readFile(m_folder / kAllGameFile))
        m_allGames = parseGameList(*b);
    if (auto b = readFile(m_folder / kMyGameFile))
        m_myGames = parseGameList(*b);
    if (auto b = readFile(m_folder / kAllServerFile))
        m_allServers = parseServerList(*b);
    if (auto b = readFile(m_folder / kMyServerFile))
        m_myServers = parseServerList(*b);
    sortGames(m_allGames);
    sortGames(m_myGames);
    sortServers(m_allServers);
    sortServers(m_myServers);
    return 0;
}

// The indexes point into the side's whole list, the form moveServers takes.
std::vector<int> GameLists::serversOf(std::string_view game, Side side) const {
    const auto& list = side == Side::All ? m_allServers : m_myServers;
    std::vector<int> out;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].game == game)
            out.push_back(static_cast<int>(i));
    return out;
}

// The pointers point into m_myGames. Any move, clear or load reallocates or reassigns it and
// leaves them dangling.
std::vector<const GameRecord*> GameLists::gameChoices() const {
    std::vector<const GameRecord*> out;
    for (const GameRecord& g : m_myGames)
        if (!g.name.empty())
            out.push_back(&g);
    return out;
}

std::vector<const GameRecord*> GameLists::searchGameChoices(bool allGames) const {
    std::vector<const GameRecord*> out;
    if (allGames)
        for (const GameRecord& g : m_allGames)
            if (!g.name.empty())
                out.push_back(&g);
    for (const GameRecord* g : gameChoices())
        out.push_back(g);
    return out;
}

std::vector<std::string> GameLists::kindChoices(std::string_view game) const {
    const GameRecord* g = findGame(game);
    // The fourth entry is empty when the game is unknown.
    return {"물품전체", "아이템", "계정", g ? text::fromCp949(g->moneyName) : std::string()};
}

std::vector<const ServerRecord*> GameLists::serverChoices(std::string_view game, bool withCatalogue) const {
    std::vector<const ServerRecord*> out;
    // The member's servers come first, then the catalogue's.
    for (const ServerRecord& s : m_myServers)
        if (s.game == game && !s.name.empty())
            out.push_back(&s);
    if (withCatalogue)
        for (const ServerRecord& s : m_allServers)
            if (s.game == game && !s.name.empty())
                out.push_back(&s);
    return out;
}

const GameRecord* GameLists::findGame(std::string_view name) const {
    // The member's games are searched first, so a name on both sides yields the member's record.
    for (const auto* list : {&m_myGames, &m_allGames})
        for (const GameRecord& g : *list)
            if (g.name == name)
                return &g;
    return nullptr;
}

namespace {

// Moves the chosen records of `from` to the end of `to`, skipping refused
// ones; indexes out of range or repeated are ignored.
template <typename Record, typename Refuse>
MoveResult moveRecords(std::vector<Record>& from, std::vector<Record>& to, const std::vector<int>& indexes,
                       Refuse refuse) {
    // The flags remove repeated indexes and skip out-of-range ones. Example: from [A, B, C],
    // indexes {2, 0, 2} and A refused: C moves, A stays, result moved 1 and refused 1, from
    // becomes [A, B].
    MoveResult result;
    std::vector<bool> chosen(from.size(), false);
    for (int i : indexes)
        if (i >= 0 && static_cast<std::size_t>(i) < from.size())
            chosen[static_cast<std::size_t>(i)] = true;
    std::vector<Record> stay;
    for (std::size_t i = 0; i < from.size(); ++i) {
        // A refused record is unflagged, so it falls into the staying branch and keeps its
        // relative order.
        if (chosen[i] && refuse(from[i])) {
            ++result.refused;
            chosen[i] = false;
        }
        if (chosen[i]) {
            to.push_back(std::move(from[i]));
            ++result.moved;
        } else {
            stay.push_back(std::move(from[i]));
        }
    }
    from = std::move(stay);
    return result;
}

} // namespace

MoveResult GameLists::moveGames(Side from, const std::vector<int>& indexes) {
    auto& src = from == Side::All ? m_allGames : m_myGames;
    auto& dst = from == Side::All ? m_myGames : m_allGames;
    // The destination's old size marks where appended records begin, so sortTracking reports only
    // the moved ones.
    const std::size_t before = dst.size();
    MoveResult r = moveRecords(src, dst, indexes,
                               [&](const GameRecord& g) { return from == Side::Mine && m_usage.gameInUse(g.name); });
    sortGames(src);
    r.movedTo = sortTracking(dst, before, gameLess);
    // Both files, even when nothing moved: they always hold what is shown.
    const bool all = saveAllGames();
    const bool mine = saveMyGames();
    r.saved = all && mine;
    // One message covers all refused records of the call.
    if (r.refused > 0)
        m_messages.showMessage(kGameInUseText);
    return r;
}

MoveResult GameLists::moveServers(Side from, const std::vector<int>& indexes) {
    auto& src = from == Side::All ? m_allServers : m_myServers;
    auto& dst = from == Side::All ? m_myServers : m_allServers;
    const std::size_t before = dst.size();
    MoveResult r = moveRecords(src, dst, indexes, [&](const ServerRecord& s) {
        return from == Side::Mine && m_usage.serverInUse(s.game, s.name);
    });
    sortServers(src);
    r.movedTo = sortTracking(dst, before, serverLess);
    const bool all = saveAllServers();
    const bool mine = saveMyServers();
    r.saved = all && mine;
    if (r.refused > 0)
        m_messages.showMessage(kServerInUseText);
    return r;
}

bool GameLists::save(const char* file, const std::string& bytes, const char* errorText) {
    std::error_code ec;
    // The folder may still be missing at the first save. Its creation error is ignored because a
    // failed write reports itself below.
    fs::create_directories(m_folder, ec);
    if (replaceFileAtomically(m_folder / file, bytes))
        return true;
    m_messages.showMessage(errorText);
    return false;
}

bool GameLists::saveAllGames() {
    return save(kAllGameFile, formatGameList(m_allGames), "AllGame 등록시 에러");
}
bool GameLists::saveMyGames() {
    return save(kMyGameFile, formatGameList(m_myGames), "MyGame 등록시 에러");
}
bool GameLists::saveAllServers() {
    return save(kAllServerFile, formatServerList(m_allServers), "AllGameServer 등록시 에러");
}
bool GameLists::saveMyServers() {
    return save(kMyServerFile, formatServerList(m_myServers), "MyGameServer 등록시 에러");
}

} // namespace brimlo::market
