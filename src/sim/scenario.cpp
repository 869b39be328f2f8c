/*
 * Turns a JSON scenario, parsed with nlohmann::json, into a Scenario, checking each field's type,
 * range and byte length. Any violation throws with a path such as "trades[2].price" and a short
 * message. build reads config, expenses, recording and members first, because the later sections
 * check member ids against the set of ids it collects. buildMarket then reads listings with their
 * picture files, favourite searches, service times, events and the catalogue. parseScenario and
 * loadScenario turn every exception into an empty result plus error text, and writeCatalogue
 * writes the catalogue as CP949 game and server lists.
 */
#include "scenario.h"

#include "market/game_lists.h"
#include "text/cp949.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <stdexcept>

namespace brimlo::sim {

using nlohmann::json;

namespace {

// A type of its own for validation failures; parseScenario catches std::exception, so these and
// JSON syntax errors end up in the same error text.
struct ScenarioError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Message shape: where, colon, what, e.g. "members[1].id: 1 to 50 bytes". [[noreturn]] lets
// helpers such as text end on a fail call without a return.
[[noreturn]] void fail(const std::string& where, const std::string& what) {
    throw ScenarioError(where + ": " + what);
}

// Absent or null gives the fallback, or a "missing" failure when required. A present empty string
// passes even when required, so callers that need content check length themselves. Integers are
// accepted and turned into decimal text, so 42 and "42" read the same.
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
    // Reached for booleans, floats, arrays and objects.
    fail(where + "." + key, "expected a text");
}

// The range applies only to a value that is present; an absent or null key returns the fallback
// unchecked. So counterpartSeconds defaults to -1 although its range is 0..86400, and a missing
// serial becomes 0 despite the lower bound 1.
long long number(const json& j, const std::string& where, const char* key, long long fallback, long long lo,
                 long long hi) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null())
        return fallback;
    // Floats fail even when whole, so 3.0 is refused where 3 is accepted.
    if (!it->is_number_integer())
        fail(where + "." + key, "expected an integer");
    long long v = it->get<long long>();
    if (v < lo || v > hi)
        fail(where + "." + key, "out of range " + std::to_string(lo) + ".." + std::to_string(hi));
    return v;
}

// Only JSON true or false; the string "true" or the number 1 is refused.
bool flag(const json& j, const std::string& where, const char* key, bool fallback) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null())
        return fallback;
    if (!it->is_boolean())
        fail(where + "." + key, "expected true or false");
    return it->get<bool>();
}

// Checks only length and that every character is an ASCII digit, not that the digits form a real
// calendar time.
void needStamp(const std::string& value, const std::string& where) {
    if (value.size() != 14 || value.find_first_not_of("0123456789") != std::string::npos)
        fail(where, "expected 14 digits, got \"" + value + "\"");
}

// The 22-digit cap bounds the text; the value is never converted to a number, so no overflow can
// happen here, and leading zeros pass.
void needDigits(const std::string& value, const std::string& where) {
    // The client reads a six-tag record's Price up to the end of the body, so
    // an empty price would make the record unreadable.
    if (value.empty() || value.size() > 22 || value.find_first_not_of("0123456789") != std::string::npos)
        fail(where, "expected 1 to 22 digits, got \"" + value + "\"");
}

// A missing or null array yields a reference to one static empty array, so callers' loops simply
// run zero times and the reference stays valid. The error names only the key, so a bad nested
// "services" array is reported without its listing index.
const json& arrayAt(const json& root, const char* key) {
    static const json empty = json::array();
    auto it = root.find(key);
    if (it == root.end() || it->is_null())
        return empty;
    if (!it->is_array())
        fail(key, "expected an array");
    return *it;
}

// A listing date: 14 digits, or "today HHMMSS" / "yesterday HHMMSS".
void needListingDate(const std::string& value, const std::string& where) {
    // rfind with position 0 is a prefix test, and it is case-sensitive: "today 123456" leaves time
    // "123456", while "Today 123456" falls through to the 14-digit check. The six digits are not
    // checked as a valid hour.
    std::string time;
    if (value.rfind("today ", 0) == 0)
        time = value.substr(6);
    else if (value.rfind("yesterday ", 0) == 0)
        time = value.substr(10);
    else {
        // Any other text must be a full 14-digit stamp.
        needStamp(value, where);
        return;
    }
    if (time.size() != 6 || time.find_first_not_of("0123456789") != std::string::npos)
        fail(where, "14 digits, or \"today HHMMSS\" / \"yesterday HHMMSS\"");
}

// Goes through text, so a JSON number 0 becomes "0" and passes for "01". Exactly one character is
// needed: "SD" and "" both fail. A missing key uses the fallback, which is then checked against
// allowed like any value.
char oneOf(const json& j, const std::string& where, const char* key, char fallback, const std::string& allowed) {
    const std::string v = text(j, where, key, std::string(1, fallback));
    if (v.size() != 1 || allowed.find(v[0]) == std::string::npos)
        fail(where + "." + key, "one of \"" + allowed + "\"");
    return v[0];
}

// Absent or empty means "not given"; anything else must be 1 to 22 digits.
std::string digitsOrEmpty(const json& j, const std::string& where, const char* key) {
    std::string v = text(j, where, key, "");
    if (!v.empty())
        needDigits(v, where + "." + key);
    return v;
}

// Runs after members are known, since favourite searches and events check their member through
// needMember.
void buildMarket(const json& root, Scenario& s, const PictureReader& readPicture,
                 const std::function<void(const std::string&, const std::string&)>& needMember) {
    // Local to listings; trades keep their own set in build, so a listing and a trade may share a
    // serial.
    std::set<int> serials;
    const json& listings = arrayAt(root, "listings");
    for (std::size_t i = 0; i < listings.size(); ++i) {
        const json& l = listings[i];
        const std::string w = "listings[" + std::to_string(i) + "]";
        Listing x;
        // A missing serial becomes 0, since the fallback skips the range, so two listings without
        // a serial fail as duplicates: the first inserts 0, the second finds it.
        x.serial = int(number(l, w, "serial", 0, 1, 2147483647));
        if (!serials.insert(x.serial).second)
            fail(w + ".serial", "duplicate serial " + std::to_string(x.serial));
        x.seller = text(l, w, "seller", "");
        x.buyer = text(l, w, "buyer", "");
        x.type = oneOf(l, w, "type", 'S', "SDB");
        x.game = text(l, w, "game", "", true);
        x.server = text(l, w, "server", "", true);
        x.itemType = oneOf(l, w, "itemType", 'I', "IAM");
        x.title = text(l, w, "title", "", true);
        x.content = text(l, w, "content", "");
        x.immediate = oneOf(l, w, "immediate", '0', "01");
        // The default step of 10 lies inside 0..99; the defaults for price ("0") and createDate
        // ("today 090000") likewise pass their own checks below.
        x.step = int(number(l, w, "step", 10, 0, 99));
        x.price = text(l, w, "price", "0");
        needDigits(x.price, w + ".price");
        x.createDate = text(l, w, "createDate", "today 090000");
        needListingDate(x.createDate, w + ".createDate");
        x.confidence = int(number(l, w, "confidence", 3, 1, 6));
        x.tradeComType = text(l, w, "tradeComType", "1");
        x.sellGameMoney = digitsOrEmpty(l, w, "sellGameMoney");
        x.partitionUnit = digitsOrEmpty(l, w, "partitionUnit");
        x.unitPrice = digitsOrEmpty(l, w, "unitPrice");
        x.remainUnit = digitsOrEmpty(l, w, "remainUnit");
        x.smallestUnit = digitsOrEmpty(l, w, "smallestUnit");
        x.storeNo = text(l, w, "storeNo", "");
        x.storeUrl = text(l, w, "storeUrl", "");
        // Only type 'D' needs these three; smallestUnit and sellGameMoney stay optional for every
        // type.
        if (x.type == 'D' && (x.partitionUnit.empty() || x.unitPrice.empty() || x.remainUnit.empty()))
            fail(w, "a split sale needs partitionUnit, unitPrice and remainUnit");
        // The reply record must fit the client's 1023-byte body.
        if (text::toCp949(x.title).size() > kMaxListingTitleBytes ||
            text::toCp949(x.content).size() > kMaxListingContentBytes)
            fail(w, "title at most " + std::to_string(kMaxListingTitleBytes) + " bytes and content at most " +
                        std::to_string(kMaxListingContentBytes) + " (CP949)");
        // Up to three services, each with a type from a fixed set; hours defaults to 24 and status
        // to '0'.
        const json& services = arrayAt(l, "services");
        if (services.size() > 3)
            fail(w + ".services", "at most three");
        for (std::size_t k = 0; k < services.size(); ++k) {
            const json& sv = services[k];
            const std::string ws = w + ".services[" + std::to_string(k) + "]";
            ListingService y;
            y.type = text(sv, ws, "type", "", true);
            // Built once, on first use, and shared by every later call.
            static const std::set<std::string> kTypes = {"M1", "M2", "S1", "S2", "1", "H", "I", "O"};
            if (!kTypes.count(y.type))
                fail(ws + ".type", "one of M1, M2, S1, S2, 1, H, I, O");
            y.hours = int(number(sv, ws, "hours", 24, 1, 99));
            y.startDate = text(sv, ws, "startDate", "today 090000");
            needListingDate(y.startDate, ws + ".startDate");
            y.status = oneOf(sv, ws, "status", '0', "019");
            x.services.push_back(std::move(y));
        }
        // Up to three pictures; each entry must be a plain file name string, not an object.
        const json& pictures = arrayAt(l, "pictures");
        if (pictures.size() > 3)
            fail(w + ".pictures", "at most three");
        for (std::size_t k = 0; k < pictures.size(); ++k) {
            const std::string wp = w + ".pictures[" + std::to_string(k) + "]";
            if (!pictures[k].is_string())
                fail(wp, "expected a file name");
            ListingPicture p;
            p.file = pictures[k].get<std::string>();
            // The extension is the text after the last dot: "a.jpeg" gives "jpeg", "a.tar.gz"
            // gives "gz", while "a." (empty) and "a.webpx" (five characters) fail.
            const auto dot = p.file.rfind('.');
            p.extension = dot == std::string::npos ? "" : p.file.substr(dot + 1);
            if (p.extension.empty() || p.extension.size() > 4)
                fail(wp, "a file name with an extension");
            // Pictures are read now and their bytes kept in the listing, so the files need not
            // exist once loading has finished; a reader that returns nothing fails the whole
            // scenario.
            auto bytes = readPicture(p.file);
            if (!bytes)
                fail(wp, "cannot read the picture \"" + p.file + "\"");
            p.bytes = std::move(*bytes);
            x.pictures.push_back(std::move(p));
        }
        s.listings.push_back(std::move(x));
    }

    // Each entry's member must exist; favNo defaults to the 1-based position, so the third entry
    // without favNo gets 3, while an explicit 0 is allowed.
    const json& favourites = arrayAt(root, "favouriteSearches");
    for (std::size_t i = 0; i < favourites.size(); ++i) {
        const json& f = favourites[i];
        const std::string w = "favouriteSearches[" + std::to_string(i) + "]";
        FavouriteSearch x;
        x.member = text(f, w, "member", "", true);
        needMember(x.member, w + ".member");
        x.favNo = int(number(f, w, "favNo", int(i) + 1, 0, 2147483647));
        x.type = oneOf(f, w, "type", 'S', "SB");
        x.itemType = oneOf(f, w, "itemType", 'T', "TIAM");
        x.searchTerm = text(f, w, "searchTerm", "");
        x.game = text(f, w, "game", "", true);
        x.server = text(f, w, "server", "", true);
        s.favouriteSearches.push_back(std::move(x));
    }

    // The JSON key "waitMinutes" fills minutes; absent means 0.
    const json& waits = arrayAt(root, "serviceTimes");
    for (std::size_t i = 0; i < waits.size(); ++i) {
        const json& t = waits[i];
        const std::string w = "serviceTimes[" + std::to_string(i) + "]";
        ServiceWait x;
        x.serviceType = text(t, w, "serviceType", "", true);
        x.game = text(t, w, "game", "", true);
        x.server = text(t, w, "server", "", true);
        x.minutes = int(number(t, w, "waitMinutes", 0, 0, 100000));
        s.serviceTimes.push_back(std::move(x));
    }

    // Per-member counts, each 0..1000000 and 0 when absent.
    const json& events = arrayAt(root, "events");
    for (std::size_t i = 0; i < events.size(); ++i) {
        const json& e = events[i];
        const std::string w = "events[" + std::to_string(i) + "]";
        EventCounts x;
        x.member = text(e, w, "member", "", true);
        needMember(x.member, w + ".member");
        x.eventCount = int(number(e, w, "eventCount", 0, 0, 1000000));
        x.totalCount = int(number(e, w, "totalCount", 0, 0, 1000000));
        s.events.push_back(std::move(x));
    }

    // The catalogue is optional; absent or null leaves s.catalogue empty, and anything other than
    // an object fails.
    if (auto it = root.find("catalogue"); it != root.end() && !it->is_null()) {
        if (!it->is_object())
            fail("catalogue", "expected an object");
        const json& games = arrayAt(*it, "games");
        for (std::size_t i = 0; i < games.size(); ++i) {
            const json& g = games[i];
            const std::string w = "catalogue.games[" + std::to_string(i) + "]";
            CatalogueGame x;
            x.name = text(g, w, "name", "", true);
            x.money = text(g, w, "money", "");
            // Game numbers default to the 1-based position; the range is symmetric, so the lowest
            // int is refused.
            x.number = int(number(g, w, "number", int(i) + 1, -2147483647, 2147483647));
            x.attribute1 = text(g, w, "attribute1", "");
            x.partitionUnit = digitsOrEmpty(g, w, "partitionUnit");
            x.attribute2 = text(g, w, "attribute2", "");
            x.unitLabel = text(g, w, "unitLabel", "");
            // These texts go into the list files built by writeCatalogue, and '/', CR and LF are
            // refused in them; partitionUnit is digits only and needs no such check.
            for (const std::string* f : {&x.name, &x.money, &x.attribute1, &x.attribute2, &x.unitLabel})
                if (f->find_first_of("/\r\n") != std::string::npos)
                    fail(w, "no '/' or line break in a list field");
            const json& servers = arrayAt(g, "servers");
            for (std::size_t k = 0; k < servers.size(); ++k) {
                const std::string ws = w + ".servers[" + std::to_string(k) + "]";
                CatalogueServer y;
                // A server is either a bare name, numbered by its 1-based position (["A","B"]
                // gives A=1, B=2), or an object with name and optional number.
                if (servers[k].is_string()) {
                    y.name = servers[k].get<std::string>();
                    y.number = int(k) + 1;
                } else {
                    y.name = text(servers[k], ws, "name", "", true);
                    y.number = int(number(servers[k], ws, "number", int(k) + 1, -2147483647, 2147483647));
                }
                if (y.name.find_first_of("/\r\n") != std::string::npos)
                    fail(ws, "no '/' or line break in a list field");
                x.servers.push_back(std::move(y));
            }
            s.catalogue.push_back(std::move(x));
        }
    }
}

// Order matters: members must be read before trades, messages, notes, concerns and buildMarket,
// whose needMember checks rely on the ids collected there. Each optional section starts from the
// Scenario defaults and only overrides keys that are present.
Scenario build(const json& root, const PictureReader& picturesDir) {
    if (!root.is_object())
        fail("scenario", "expected an object");
    Scenario s;
    s.requiredVersion = text(root, "scenario", "requiredVersion", s.requiredVersion);

    if (auto it = root.find("config"); it != root.end()) {
        const json& c = *it;
        std::string w = "config";
        s.config.configDate = text(c, w, "configDate", s.config.configDate);
        // The check runs on the defaulted value too, so a config section always ends with a
        // 14-digit configDate.
        needStamp(s.config.configDate, w + ".configDate");
        s.config.advertiseAddress = text(c, w, "advertiseAddress", "");
        if (s.config.advertiseAddress.size() > 15)
            fail(w + ".advertiseAddress", "at most 15 characters");
        s.config.updatePort = int(number(c, w, "updatePort", s.config.updatePort, 0, 65535));
        s.config.idleTime = int(number(c, w, "idleTime", s.config.idleTime, 1000, 3600000));
        s.config.cycleTime = int(number(c, w, "cycleTime", s.config.cycleTime, 1000, 3600000));
        s.config.concernTime = int(number(c, w, "concernTime", s.config.concernTime, 0, 100000));
        // Every size and cost here is capped at 1<<30, which keeps it within int after the cast.
        s.config.evidenceFileSize = int(number(c, w, "evidenceFileSize", s.config.evidenceFileSize, 0, 1 << 30));
    }
    // Same pattern: defaults from the Scenario, each key overriding one field, and the date held
    // to 14 digits.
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
    // Dimensions and rates are range-checked; the still and old-data fields are taken as free
    // text.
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

    // Collects member ids, both to refuse duplicates and for needMember in the later sections.
    std::set<std::string> ids;
    const json& members = arrayAt(root, "members");
    for (std::size_t i = 0; i < members.size(); ++i) {
        const json& m = members[i];
        std::string w = "members[" + std::to_string(i) + "]";
        Member x;
        // A present empty id passes text's required check, so the 1-to-50-byte test below is what
        // refuses it.
        x.id = text(m, w, "id", "", true);
        x.password = text(m, w, "password", "", true);
        // name defaults to the id, and the 20-byte limit below applies to that default too, so a
        // member with a 25-byte id and no name fails.
        x.name = text(m, w, "name", x.id);
        x.confidence = int(number(m, w, "confidence", x.confidence, 0, 100));
        // Kept as long long, up to 1LL<<40, without the int cast the other fields get.
        x.mileage = number(m, w, "mileage", 0, 0, 1LL << 40);
        x.points = number(m, w, "points", 0, 0, 1LL << 40);
        x.webMsg = text(m, w, "webMsg", x.webMsg);
        x.authMethod = int(number(m, w, "authMethod", x.authMethod, 0, 9));
        x.store = text(m, w, "store", "");
        if (x.id.empty() || x.id.size() > 50)
            fail(w + ".id", "1 to 50 bytes");
        // These lengths are bytes of the UTF-8 text as read, unlike listing titles, which are
        // measured after CP949 conversion.
        if (x.name.size() > 20 || x.webMsg.size() > 10 || x.store.size() > 11)
            fail(w, "name (20), webMsg (10) or store (11) longer than the client keeps");
        if (!ids.insert(x.id).second)
            fail(w + ".id", "duplicate member \"" + x.id + "\"");
        s.members.push_back(std::move(x));
    }
    // Captures ids by reference; it is handed to buildMarket, which runs while ids is still in
    // scope.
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
        // step is 1..4, defaulting to 1.
        x.step = int(number(t, w, "step", 1, 1, 4));
        // contact defaults to true for steps 3 and 4 and false otherwise; the check further down
        // refuses an explicit false only at step 3, so step 4 may turn it off.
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
        // afterSeconds defaults to 0; counterpartSeconds and replySeconds default to -1, outside
        // their given range, because number skips the range for a missing key.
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
        // authCode is optional, but when given it must be 1 to 5 digits.
        if (!x.authCode.empty() &&
            (x.authCode.size() > 5 || x.authCode.find_first_not_of("0123456789") != std::string::npos))
            fail(w + ".authCode", "up to 5 digits");
        if (x.title.size() > 255 || x.game.size() > 49 || x.server.size() > 49 || x.category.size() > 49 ||
            x.sfCode.size() > 10 || x.bfCode.size() > 10 || x.counterpartName.size() > 19 ||
            x.counterpartPhone.size() > 21)
            fail(w, "a text is longer than the client's field for it");
        // The duplicate check comes after the other checks, so a trade with a repeated serial and
        // another fault reports the other fault.
        if (!serials.insert(x.serial).second)
            fail(w + ".serial", "duplicate serial " + std::to_string(x.serial));
        s.trades.push_back(std::move(x));
    }

    // Server messages: code defaults to 1000 within 0..99999, and the text is required and at most
    // 900 bytes.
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

    // fromName defaults to fromId; the serial may be 0 here, while concerns require 1 or more when
    // given.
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

    // Concerns need game, server and a digit-only price like trades, but have no duplicate serial
    // check.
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

    // Runs last, reusing needMember and therefore the member ids gathered above.
    buildMarket(root, s, picturesDir, needMember);
    return s;
}

} // namespace

// Linear scan returning the first match; build refuses duplicate ids, so there is at most one. The
// pointer points into members and is invalidated if that vector reallocates.
const Member* Scenario::findMember(const std::string& id) const {
    for (const auto& m : members)
        if (m.id == id)
            return &m;
    return nullptr;
}

// Captures dir by value; each call opens dir/file in binary mode and returns the whole content, or
// nothing if it cannot be opened. With std::filesystem's operator/, an absolute file name replaces
// dir entirely.
PictureReader picturesFromFolder(const std::string& dir) {
    return [dir](const std::string& file) -> std::optional<std::string> {
        std::ifstream in(std::filesystem::path(dir) / file, std::ios::binary);
        if (!in)
            return std::nullopt;
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    };
}

// json::parse throws on bad syntax and build throws ScenarioError; both are caught here and
// reported through *error, which may be null. An empty PictureReader falls back to the current
// directory.
std::optional<Scenario> parseScenario(const std::string& jsonText, std::string* error, const PictureReader& pictures) {
    try {
        return build(json::parse(jsonText), pictures ? pictures : picturesFromFolder("."));
    } catch (const std::exception& e) {
        if (error)
            *error = e.what();
        return std::nullopt;
    }
}

// Pictures are looked up next to the scenario file: "maps/s.json" reads from "maps", while a bare
// "s.json" has an empty parent and uses ".".
std::optional<Scenario> loadScenario(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error)
            *error = "cannot open " + path;
        return std::nullopt;
    }
    std::ostringstream all;
    all << in.rdbuf();
    const std::string folder = std::filesystem::path(path).parent_path().string();
    auto s = parseScenario(all.str(), error, picturesFromFolder(folder.empty() ? "." : folder));
    // Only parse failures get the path prefix, e.g. "s.json: trades[0].price: ...", since an open
    // failure already names the path and returns earlier.
    if (!s && error)
        *error = path + ": " + *error;
    return s;
}

// Converts every catalogue text to CP949 (partitionUnit is digits and is kept as is) and flattens
// the servers into one list, each tagged with its game's name.
bool writeCatalogue(const Scenario& scenario, const std::string& dir, std::string* error) {
    std::vector<market::GameRecord> games;
    std::vector<market::ServerRecord> servers;
    for (const CatalogueGame& g : scenario.catalogue) {
        games.push_back({text::toCp949(g.name), text::toCp949(g.money), g.number, text::toCp949(g.attribute1),
                         g.partitionUnit, text::toCp949(g.attribute2), text::toCp949(g.unitLabel)});
        for (const CatalogueServer& sv : g.servers)
            servers.push_back({text::toCp949(sv.name), sv.number, text::toCp949(g.name)});
    }
    // Directory creation errors are kept in ec and ignored; if the directory is still missing, the
    // file writes below fail and report it.
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::filesystem::path folder(dir);
    // The game list is written first and || short-circuits, so a failed game file skips the server
    // file, while a failed server file leaves the new game file in place.
    if (!market::replaceFileAtomically(folder / market::kTempAllGameFile, market::formatGameList(games)) ||
        !market::replaceFileAtomically(folder / market::kTempAllServerFile, market::formatServerList(servers))) {
        if (error)
            *error = "cannot write the catalogue files in " + dir;
        return false;
    }
    return true;
}

} // namespace brimlo::sim
