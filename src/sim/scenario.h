#pragma once

#include <nlohmann/json.hpp>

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
    // Kept for the marketplace requests (registration, search, favourites,
    // service times, events, catalogue) as they are taken up.
    nlohmann::json listings = nlohmann::json::array();
    nlohmann::json favouriteSearches = nlohmann::json::array();
    nlohmann::json serviceTimes = nlohmann::json::array();
    nlohmann::json events = nlohmann::json::array();
    nlohmann::json catalogue = nlohmann::json::object();

    const Member* findMember(const std::string& id) const;
};

// Reads and checks a scenario. On failure returns nothing and says why
// (with the JSON path of the offending value) in *error.
std::optional<Scenario> loadScenario(const std::string& path, std::string* error);
std::optional<Scenario> parseScenario(const std::string& jsonText, std::string* error);

} // namespace brimlo::sim
