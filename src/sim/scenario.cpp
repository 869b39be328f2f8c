#include "scenario.h"

#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

namespace brimlo::sim {

using nlohmann::json;

namespace {

struct ScenarioError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const std::string& where, const std::string& what) {
    throw ScenarioError(where + ": " + what);
}

std::string text(const json& j, const std::string& where, const char* key, std::string fallback,
                 bool required = false) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) {
        if (required)
            fail(where, std::string("missing \"") + key + "\"");
        return fallback;
    }
    if (it->is_string())
        return it->get<std::string>();
    if (it->is_number_integer())
        return std::to_string(it->get<long long>());
    fail(where + "." + key, "expected a text");
}

long long number(const json& j, const std::string& where, const char* key, long long fallback, long long lo,
                 long long hi) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null())
        return fallback;
    if (!it->is_number_integer())
        fail(where + "." + key, "expected an integer");
    long long v = it->get<long long>();
    if (v < lo || v > hi)
        fail(where + "." + key, "out of range " + std::to_string(lo) + ".." + std::to_string(hi));
    return v;
}

bool flag(const json& j, const std::string& where, const char* key, bool fallback) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null())
        return fallback;
    if (!it->is_boolean())
        fail(where + "." + key, "expected true or false");
    return it->get<bool>();
}

void needStamp(const std::string& value, const std::string& where) {
    if (value.size() != 14 || value.find_first_not_of("0123456789") != std::string::npos)
        fail(where, "expected 14 digits, got \"" + value + "\"");
}

void needDigits(const std::string& value, const std::string& where) {
    // The client reads a six-tag record's Price up to the end of the body, so
    // an empty price would make the record unreadable.
    if (value.empty() || value.size() > 22 || value.find_first_not_of("0123456789") != std::string::npos)
        fail(where, "expected 1 to 22 digits, got \"" + value + "\"");
}

const json& arrayAt(const json& root, const char* key) {
    static const json empty = json::array();
    auto it = root.find(key);
    if (it == root.end() || it->is_null())
        return empty;
    if (!it->is_array())
        fail(key, "expected an array");
    return *it;
}

Scenario build(const json& root) {
    if (!root.is_object())
        fail("scenario", "expected an object");
    Scenario s;
    s.requiredVersion = text(root, "scenario", "requiredVersion", s.requiredVersion);

    if (auto it = root.find("config"); it != root.end()) {
        const json& c = *it;
        std::string w = "config";
        s.config.configDate = text(c, w, "configDate", s.config.configDate);
        needStamp(s.config.configDate, w + ".configDate");
        s.config.advertiseAddress = text(c, w, "advertiseAddress", "");
        if (s.config.advertiseAddress.size() > 15)
            fail(w + ".advertiseAddress", "at most 15 characters");
        s.config.updatePort = int(number(c, w, "updatePort", s.config.updatePort, 0, 65535));
        s.config.idleTime = int(number(c, w, "idleTime", s.config.idleTime, 1000, 3600000));
        s.config.cycleTime = int(number(c, w, "cycleTime", s.config.cycleTime, 1000, 3600000));
        s.config.concernTime = int(number(c, w, "concernTime", s.config.concernTime, 0, 100000));
        s.config.evidenceFileSize = int(number(c, w, "evidenceFileSize", s.config.evidenceFileSize, 0, 1 << 30));
    }
    if (auto it = root.find("serviceExpense"); it != root.end()) {
        const json& e = *it;
        std::string w = "serviceExpense";
        auto& x = s.serviceExpense;
        x.date = text(e, w, "date", x.date);
        needStamp(x.date, w + ".date");
        x.m1 = int(number(e, w, "M1", x.m1, 0, 1 << 30));
        x.m2 = int(number(e, w, "M2", x.m2, 0, 1 << 30));
        x.s1 = int(number(e, w, "S1", x.s1, 0, 1 << 30));
        x.s2 = int(number(e, w, "S2", x.s2, 0, 1 << 30));
        x.tab = int(number(e, w, "Tab", x.tab, 0, 1 << 30));
        x.icon = int(number(e, w, "Icon", x.icon, 0, 1 << 30));
    }
    if (auto it = root.find("recording"); it != root.end()) {
        const json& r = *it;
        std::string w = "recording";
        auto& x = s.recording;
        x.width = int(number(r, w, "width", x.width, 1, 10000));
        x.height = int(number(r, w, "height", x.height, 1, 10000));
        x.framesPerSecond = int(number(r, w, "framesPerSecond", x.framesPerSecond, 1, 60));
        x.stillShot = int(number(r, w, "stillShot", x.stillShot, 0, 3600));
        x.stillFullSize = text(r, w, "stillFullSize", x.stillFullSize);
        x.stillCoordinates = text(r, w, "stillCoordinates", x.stillCoordinates);
        x.isOldData = text(r, w, "isOldData", x.isOldData);
    }

    std::set<std::string> ids;
    const json& members = arrayAt(root, "members");
    for (std::size_t i = 0; i < members.size(); ++i) {
        const json& m = members[i];
        std::string w = "members[" + std::to_string(i) + "]";
        Member x;
        x.id = text(m, w, "id", "", true);
        x.password = text(m, w, "password", "", true);
        x.name = text(m, w, "name", x.id);
        x.confidence = int(number(m, w, "confidence", x.confidence, 0, 100));
        x.mileage = number(m, w, "mileage", 0, 0, 1LL << 40);
        x.points = number(m, w, "points", 0, 0, 1LL << 40);
        x.webMsg = text(m, w, "webMsg", x.webMsg);
        x.authMethod = int(number(m, w, "authMethod", x.authMethod, 0, 9));
        x.store = text(m, w, "store", "");
        if (x.id.empty() || x.id.size() > 50)
            fail(w + ".id", "1 to 50 bytes");
        if (x.name.size() > 20 || x.webMsg.size() > 10 || x.store.size() > 11)
            fail(w, "name (20), webMsg (10) or store (11) longer than the client keeps");
        if (!ids.insert(x.id).second)
            fail(w + ".id", "duplicate member \"" + x.id + "\"");
        s.members.push_back(std::move(x));
    }
    auto needMember = [&](const std::string& id, const std::string& where) {
        if (!ids.count(id))
            fail(where, "unknown member \"" + id + "\"");
    };

    std::set<int> serials;
    const json& trades = arrayAt(root, "trades");
    for (std::size_t i = 0; i < trades.size(); ++i) {
        const json& t = trades[i];
        std::string w = "trades[" + std::to_string(i) + "]";
        Trade x;
        x.serial = int(number(t, w, "serial", 0, 1, 2147483647));
        x.member = text(t, w, "member", "", true);
        needMember(x.member, w + ".member");
        std::string side = text(t, w, "side", "", true);
        if (side != "sell" && side != "buy")
            fail(w + ".side", "\"sell\" or \"buy\"");
        x.sell = side == "sell";
        x.step = int(number(t, w, "step", 1, 1, 4));
        x.contact = flag(t, w, "contact", x.step >= 3);
        x.title = text(t, w, "title", "");
        x.game = text(t, w, "game", "", true);
        x.server = text(t, w, "server", "", true);
        x.category = text(t, w, "category", "");
        x.price = text(t, w, "price", "", true);
        needDigits(x.price, w + ".price");
        x.sfCode = text(t, w, "sfCode", "");
        x.bfCode = text(t, w, "bfCode", "");
        x.counterpartName = text(t, w, "counterpartName", "");
        x.counterpartPhone = text(t, w, "counterpartPhone", "");
        x.authCode = text(t, w, "authCode", "");
        x.afterSeconds = int(number(t, w, "afterSeconds", 0, 0, 86400));
        x.counterpartSeconds = int(number(t, w, "counterpartSeconds", -1, 0, 86400));
        x.replySeconds = int(number(t, w, "replySeconds", -1, 0, 86400));
        x.counterpartId = text(t, w, "counterpartId", "");
        x.replyText = text(t, w, "replyText", "");
        if (x.counterpartId.size() > 20 || x.replyText.size() > 900)
            fail(w, "counterpartId at most 20 bytes, replyText at most 900");
        // Contact data are sent as the counterpart's name and phone; a
        // record that ends with an empty phone cannot be read.
        if (x.counterpartName.empty() || x.counterpartPhone.empty())
            fail(w, "counterpartName and counterpartPhone are needed (sent once contact data are released)");
        if (x.step == 3 && !x.contact)
            fail(w + ".contact", "a step-3 trade always carries contact data");
        if (!x.authCode.empty() &&
            (x.authCode.size() > 5 || x.authCode.find_first_not_of("0123456789") != std::string::npos))
            fail(w + ".authCode", "up to 5 digits");
        if (x.title.size() > 255 || x.game.size() > 49 || x.server.size() > 49 || x.category.size() > 49 ||
            x.sfCode.size() > 10 || x.bfCode.size() > 10 || x.counterpartName.size() > 19 ||
            x.counterpartPhone.size() > 21)
            fail(w, "a text is longer than the client's field for it");
        if (!serials.insert(x.serial).second)
            fail(w + ".serial", "duplicate serial " + std::to_string(x.serial));
        s.trades.push_back(std::move(x));
    }

    const json& messages = arrayAt(root, "messages");
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const json& m = messages[i];
        std::string w = "messages[" + std::to_string(i) + "]";
        ServerMessage x;
        x.member = text(m, w, "member", "", true);
        needMember(x.member, w + ".member");
        x.afterSeconds = int(number(m, w, "afterSeconds", 0, 0, 86400));
        x.code = int(number(m, w, "code", 1000, 0, 99999));
        x.text = text(m, w, "text", "", true);
        if (x.text.size() > 900)
            fail(w + ".text", "at most 900 bytes");
        s.messages.push_back(std::move(x));
    }

    const json& notes = arrayAt(root, "notes");
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const json& n = notes[i];
        std::string w = "notes[" + std::to_string(i) + "]";
        Note x;
        x.member = text(n, w, "member", "", true);
        needMember(x.member, w + ".member");
        x.afterSeconds = int(number(n, w, "afterSeconds", 0, 0, 86400));
        x.fromId = text(n, w, "fromId", "", true);
        x.fromName = text(n, w, "fromName", x.fromId);
        x.serial = int(number(n, w, "serial", 0, 0, 2147483647));
        x.content = text(n, w, "content", "");
        if (x.fromId.size() > 20 || x.fromName.size() > 20 || x.content.size() > 900)
            fail(w, "fromId/fromName at most 20 bytes, content at most 900");
        s.notes.push_back(std::move(x));
    }

    const json& concerns = arrayAt(root, "concerns");
    for (std::size_t i = 0; i < concerns.size(); ++i) {
        const json& c = concerns[i];
        std::string w = "concerns[" + std::to_string(i) + "]";
        ConcernItem x;
        x.member = text(c, w, "member", "", true);
        needMember(x.member, w + ".member");
        x.afterSeconds = int(number(c, w, "afterSeconds", 0, 0, 86400));
        x.serial = int(number(c, w, "serial", 0, 1, 2147483647));
        x.title = text(c, w, "title", "");
        x.game = text(c, w, "game", "", true);
        x.server = text(c, w, "server", "", true);
        x.category = text(c, w, "category", "");
        x.price = text(c, w, "price", "", true);
        needDigits(x.price, w + ".price");
        s.concerns.push_back(std::move(x));
    }

    auto keep = [&](const char* key, json& target, bool array) {
        auto it = root.find(key);
        if (it == root.end() || it->is_null())
            return;
        if (array ? !it->is_array() : !it->is_object())
            fail(key, array ? "expected an array" : "expected an object");
        target = *it;
    };
    keep("listings", s.listings, true);
    keep("favouriteSearches", s.favouriteSearches, true);
    keep("serviceTimes", s.serviceTimes, true);
    keep("events", s.events, true);
    keep("catalogue", s.catalogue, false);
    return s;
}

} // namespace

const Member* Scenario::findMember(const std::string& id) const {
    for (const auto& m : members)
        if (m.id == id)
            return &m;
    return nullptr;
}

std::optional<Scenario> parseScenario(const std::string& jsonText, std::string* error) {
    try {
        return build(json::parse(jsonText));
    } catch (const std::exception& e) {
        if (error)
            *error = e.what();
        return std::nullopt;
    }
}

std::optional<Scenario> loadScenario(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error)
            *error = "cannot open " + path;
        return std::nullopt;
    }
    std::ostringstream all;
    all << in.rdbuf();
    auto s = parseScenario(all.str(), error);
    if (!s && error)
        *error = path + ": " + *error;
    return s;
}

} // namespace brimlo::sim
