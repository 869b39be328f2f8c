#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace brimlo::sim {

// Everything the simulated marketplace knows at start. Texts are UTF-8 here
// and become CP949 only when a frame is built.
struct Member {
    std::string id;
    std::string password;
    std::string name;
    int confidence = 3;
    long long mileage = 0;
    long long points = 0;
    std::string webMsg = "0";
    int authMethod = 1;
    std::string store;
};

// One side of a trade as the member sees it. Steps 1 to 3 are running
// trades; step 4 means finished and is no longer sent.
struct Trade {
    int serial = 0;
    std::string member;
    bool sell = true;
    int step = 1;
    bool contact = false; // contact data released to the member
    std::string title, game, server, category, price;
    std::string sfCode, bfCode;
    std::string counterpartName, counterpartPhone;
    std::string authCode; // the code the site "sends"; empty: a random one per request
    int afterSeconds = 0; // lands this long after the member's login
    // The counterpart does its part this long after the trade started to
    // wait for it (the buyer pays, the seller hands over, the buyer confirms
    // receipt); -1: the counterpart never acts.
    int counterpartSeconds = -1;
    // The counterpart answers each note of the member about this trade with
    // a note of its own this long after it arrived; -1: it never answers.
    int replySeconds = -1;
    std::string counterpartId; // the answer's sender id; empty: "counterpart"
    std::string replyText;     // empty: a short acknowledgement
};

struct ServerMessage {
    std::string member;
    int afterSeconds = 0;
    int code = 1000;
    std::string text;
};

struct Note {
    std::string member;
    int afterSeconds = 0;
    std::string fromId, fromName;
    int serial = 0;
    std::string content;
};

struct ConcernItem {
    std::string member;
    int afterSeconds = 0;
    int serial = 0;
    std::string title, game, server, category, price;
};

struct Configuration {
    std::string configDate = "20240301090000";
    std::string advertiseAddress; // empty: the bind address
    int updatePort = 9292;
    int idleTime = 60000;
    int cycleTime = 20000;
    int concernTime = 30;
    int evidenceFileSize = 100;
};

struct ServiceExpense {
    std::string date = "20240301090000";
    int m1 = 0, m2 = 0, s1 = 0, s2 = 0, tab = 0, icon = 0;
};

struct RecordingParameters {
    int width = 640, height = 480, framesPerSecond = 5, stillShot = 10;
    std::string stillFullSize = "0";
    std::string stillCoordinates = "0,0,640,480,";
    std::string isOldData = "1";
};

// One booked display service of a listing.
struct ListingService {
    std::string type; // "M1", "M2", "S1", "S2", "1", "H", "I", "O"
    int hours = 24;
    std::string startDate; // 14 digits, or "today HHMMSS" / "yesterday HHMMSS"
    char status = '0';     // '0' waiting, '1' running, '9' done
};

// A picture of a listing: its extension and bytes, read at load.
struct ListingPicture {
    std::string file; // as named in the scenario, below the pictures folder
    std::string extension;
    std::string bytes;
};

// A listing's title and content in CP949 bytes at most, so that its search
// and detail records fit the client's 1023-byte reply body.
inline constexpr std::size_t kMaxListingTitleBytes = 100;
inline constexpr std::size_t kMaxListingContentBytes = 500;

// One listing on the market, with every field the search and detail
// replies carry. Dates are 14 digits, or "today HHMMSS" / "yesterday
// HHMMSS", fixed when answered so a demo always has today's listings.
struct Listing {
    int serial = 0;
    std::string seller, buyer;
    char type = 'S'; // 'S' sale, 'D' split sale, 'B' purchase
    std::string game, server;
    char itemType = 'I'; // 'I', 'A', 'M'
    std::string title, content;
    char immediate = '0';
    int step = 10;
    std::string price = "0";
    std::string createDate = "today 090000";
    int confidence = 3;
    std::string tradeComType = "1";
    std::string sellGameMoney, partitionUnit, unitPrice, remainUnit, smallestUnit;
    std::string storeNo, storeUrl;
    std::vector<ListingService> services;
    std::vector<ListingPicture> pictures;
};

struct FavouriteSearch {
    std::string member;
    int favNo = 0;
    char type = 'S';
    char itemType = 'T';
    std::string searchTerm, game, server;
};

struct ServiceWait {
    std::string serviceType, game, server;
    int minutes = 0;
};

struct EventCounts {
    std::string member;
    int eventCount = 0;
    int totalCount = 0;
};

// The game and server catalogue, with all seven fields of a game line.
struct CatalogueServer {
    std::string name;
    int number = 0;
};
struct CatalogueGame {
    std::string name, money;
    int number = 0;
    std::string attribute1, partitionUnit, attribute2, unitLabel;
    std::vector<CatalogueServer> servers;
};

struct Scenario {
    std::string requiredVersion = "0201";
    Configuration config;
    ServiceExpense serviceExpense;
    RecordingParameters recording;
    std::vector<Member> members;
    std::vector<Trade> trades;
    std::vector<ServerMessage> messages;
    std::vector<Note> notes;
    std::vector<ConcernItem> concerns;
    std::vector<Listing> listings;
    std::vector<FavouriteSearch> favouriteSearches;
    std::vector<ServiceWait> serviceTimes;
    std::vector<EventCounts> events;
    std::vector<CatalogueGame> catalogue;

    const Member* findMember(const std::string& id) const;
};

// Reads and checks a scenario. On failure returns nothing and says why
// (with the JSON path of the offending value) in *error.
// Gives the bytes of a listing picture named in the scenario, or nothing.
using PictureReader = std::function<std::optional<std::string>(const std::string& file)>;
// Pictures as files below `dir`.
PictureReader picturesFromFolder(const std::string& dir);

// A scenario file's pictures are read below its own folder; a scenario
// text's through `pictures` (below the current folder when none is given).
std::optional<Scenario> loadScenario(const std::string& path, std::string* error);
std::optional<Scenario> parseScenario(const std::string& jsonText, std::string* error,
                                      const PictureReader& pictures = {});

// Writes the catalogue as the updater delivers it: TempAllGameList.lst and
// TempAllGameServerList.lst (CP949, CR LF) in `dir`. False and why on failure.
bool writeCatalogue(const Scenario& scenario, const std::string& dir, std::string* error);

} // namespace brimlo::sim
