// Item registration against the simulator: the request frame and the
// pictures that follow it, laid out by hand from the wire format.
#include "sim_client.h"
#include "simulator.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

#include "business/business_exchange.h"
#include "business/business_ok.h"
#include "market/registration_form.h"
#include "market/registration_sender.h"
#include "net/connections.h"
#include "net/message_io.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>

namespace brimlo::sim::test {
namespace {

// Tests the simulator's item registration (frame 0x31): the request body and an optional
// attachment block of pictures, which the helpers here build by hand as a length-prefixed header
// followed by chunked picture bytes. The fixture starts a simulator from a scenario with one
// member (kim, 10,000 mileage, 500 points, store 77) and one existing sale, serial 4100. It then
// logs in to get the 8-character OTP that every later request carries, so SetUp must finish before
// any registration. Each test opens fresh raw connections, sends requests, and checks the reply,
// the member's balances, search results, the detail with its pictures, and the journal file.
std::string cp(const std::string& utf8) {
    return text::toCp949(utf8);
}

// Five-byte terminators: kFF closes the header and the last chunk of a picture, kEE closes every
// earlier chunk.
const std::string kFF(5, '\xFF'), kEE(5, '\xEE');

// "%04d" of the text's length plus 9, the text, five 0xFF.
std::string attachHeader(const std::string& e1, const std::string& e2, const std::string& e3) {
    // The places are always written in the order 1, 2, 3, and an empty extension leaves the place
    // empty; for "gif", "", "" the text is 30 bytes long.
    const std::string text = "<Attach1>" + e1 + "<Attach2>" + e2 + "<Attach3>" + e3;
    char len[8];
    // The length counts the four digits and the five terminator bytes as well as the text, so the
    // 30-byte text above gives "0039".
    std::snprintf(len, sizeof len, "%04zu", text.size() + 9);
    return len + text + kFF;
}

// Chunks of at most 4087 bytes: "%04d" (bytes plus 9), the bytes, five 0xEE,
// or five 0xFF after the last.
std::string chunks(const std::string& bytes) {
    std::string out;
    std::size_t at = 0;
    do {
        // The do-while writes one "0009" chunk with kFF even for empty bytes, and the 4087 cap
        // keeps the length field at most "4096".
        const std::size_t n = std::min<std::size_t>(4087, bytes.size() - at);
        char len[8];
        std::snprintf(len, sizeof len, "%04zu", n + 9);
        out += len + bytes.substr(at, n);
        at += n;
        // Example: 4088 bytes give "4096", 4087 bytes and kEE, then "0010", 1 byte and kFF; the
        // 1,048,575-byte picture gives 256 full chunks and a last one of 2,303 bytes.
        out += at < bytes.size() ? kEE : kFF;
    } while (at < bytes.size());
    return out;
}

std::string gif(std::size_t size) {
    // The GIF89a signature is followed by varying filler bytes, so a chunk that lands in the wrong
    // place won't compare equal; sizes below 6 still return the whole signature.
    std::string b = "GIF89a";
    for (std::size_t i = b.size(); i < size; ++i)
        b += char(i * 7 % 251);
    return b;
}
std::string jpeg(std::size_t size) {
    // JPEG start and APP0 markers followed by 'j' padding; resize cuts the markers short if size
    // is below 4.
    std::string b = "\xFF\xD8\xFF\xE0";
    b.resize(size, 'j');
    return b;
}

// A registration body: the tags in their order on the wire, each value
// replaceable. The default is a sale of an item for 25,000 won, nothing
// booked, no pictures.
using Values = std::map<std::string, std::string>;
std::string body(const std::string& otp, const Values& changes = {}) {
    static const char* const kTags[] = {
        "OTP",        "UserID",     "Store#",       "Type",           "ImmediateType", "GameName",      "ServerName",
        "ItemType",   "Title",      "Content",      "Price",          "TradeComType",  "SellGameMoney", "PartitionUnit",
        "UnitPrice",  "RemainUnit", "SmallestUnit", "ServiceComType", "MainType",      "MainTime",      "ServerType",
        "ServerTime", "ColorType",  "ColorTime",    "IconType",       "IconTime",      "AttachCount"};
    // Tags missing here, such as Store# or MainType, go on the wire with empty values, because
    // v[tag] below inserts an empty string.
    Values v = {{"OTP", otp},
                {"UserID", "kim"},
                {"Type", "S"},
                {"ImmediateType", "0"},
                {"GameName", cp("리니지")},
                {"ServerName", cp("바츠")},
                {"ItemType", "I"},
                {"Title", cp("집행검 팝니다")},
                {"Content", cp("상태 좋습니다\r\n귓말 주세요")},
                {"Price", "25000"},
                {"TradeComType", "M"},
                {"ServiceComType", "M"},
                {"AttachCount", "0"}};
    // A change overrides a default, including OTP for the stale-login case; a changed tag that is
    // not in kTags is never written.
    for (const auto& [tag, value] : changes)
        v[tag] = value;
    std::string b;
    // The wire order comes from kTags alone, not from the map's sorted order.
    for (const char* tag : kTags)
        b += std::string("<") + tag + ">" + v[tag];
    return b;
}

class SimRegistration : public ::testing::Test {
protected:
    void SetUp() override {
        // The existing listing's picture file is written before the scenario is parsed with a
        // pictures source built on this folder.
        dir.write("pictures/old.gif", "GIF87a-old");
        std::string error;
        auto scenario = parseScenario(R"({
  "members": [{"id": "kim", "password": "pw", "name": "김철수", "mileage": 10000, "points": 500, "store": "77"}],
  "serviceExpense": {"date": "20240301090000", "M1": 1000, "M2": 500, "S1": 800, "S2": 400, "Tab": 300, "Icon": 200},
  "serviceTimes": [{"serviceType": "M1", "game": "리니지", "server": "바츠", "waitMinutes": 35}],
  "listings": [{"serial": 4100, "seller": "lee", "game": "리니지", "server": "바츠", "title": "있던 물품",
                "price": "5000", "pictures": ["pictures/old.gif"]}]
})",
                                      &error, picturesFromFolder(dir.path().string()));
        ASSERT_TRUE(scenario) << error;
        SimOptions o;
        // The agent listens on port 0 in the options, and every helper asks sim->agentPort() for
        // the port it should use.
        o.agentPort = 0;
        o.evidencePort = -1;
        o.tsaPort = -1;
        o.httpPort = -1;
        o.dataDir = (dir / "data").string();
        // journal() and registered() read this file.
        o.journalPath = (dir / "journal.jsonl").string();
        sim = Simulator::start(std::move(*scenario), o, &error);
        ASSERT_TRUE(sim) << error;
        RawClient c(sim->agentPort());
        // The login reply's OTP is kept in otp for every request that follows.
        c.send(rawFrame(0x11, "<UserID>kim<Pwd>pw<Version>0201"));
        otp = tagValue(c.next().body, "OTP");
        ASSERT_EQ(otp.size(), 8u);
    }
    // The request, then whatever follows it, then the one reply.
    Reply registration(const std::string& requestBody, const std::string& block = {}) {
        RawClient c(sim->agentPort());
        // The block goes out in the same send, directly after the 0x31 frame, just as the pictures
        // follow the request on the wire.
        c.send(rawFrame(0x31, requestBody) + block);
        return c.next();
    }
    // The member's balances as the next user-information reply tells them.
    std::pair<std::string, std::string> balances() {
        RawClient c(sim->agentPort());
        // A user-information request, whose replies are read until the end; only the 0x22 reply
        // has the balances, and an empty pair is returned if none arrives.
        c.send(rawFrame(0x21, "<OTP>" + otp +
                                  "<UserID>kim<ConfDate>0<LastSearchTime>0<ConcernTime>30"
                                  "<ServiceExpenseDate>20240301090000"));
        for (const Reply& r : c.untilEnd())
            if (r.type == 0x22)
                return {tagValue(r.body, "Mileage"), tagValue(r.body, "SPoint")};
        return {};
    }
    // The first record of the first page of sales or purchases in 리니지/바츠.
    Reply firstFound(char type) {
        RawClient c(sim->agentPort());
        c.send(rawFrame(0x32, std::string("<Type>") + type + "<SearchType>1<SearchTerm><GameName>" + cp("리니지") +
                                  "<ServerName>" + cp("바츠") + "<ItemType>T<Page#>1<Count>10"));
        return c.next();
    }
    std::string journal() {
        std::ifstream in(dir / "journal.jsonl");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::size_t registered() {
        const std::string j = journal();
        std::size_t n = 0;
        // Counts every occurrence of the quoted event name anywhere in the journal, not only whole
        // lines.
        for (std::size_t at = j.find("\"item-registered\""); at != std::string::npos;
             at = j.find("\"item-registered\"", at + 1))
            ++n;
        return n;
    }

    brimlo::test::TempDir dir;
    std::unique_ptr<Simulator> sim;
    std::string otp;
};

// The cases share one simulator and run in order, so each case's balances start from the previous
// case's: the 400 points spent in the first case are why the later cases expect 100.
TEST_F(SimRegistration, RegisteredItemsWithTheirPicturesAreFoundBySearchAndDetail) {
    struct Case {
        const char* name;
        Values values;
        std::vector<std::pair<std::string, std::string>> pictures; // place's extension and bytes ("" skips a place)
        char side;
        std::pair<std::string, std::string> balancesAfter;
        std::vector<std::string> services; // type and hours, as the detail lists them
    };
    const std::string big = gif(1048575);
    // The first case pays for two hours of the 200-rate icon from the 500 points and leaves 100,
    // and 2,000 is the lowest price that is accepted.
    const Case cases[] = {
        {"no pictures, lowest price, an icon paid with rezi",
         {{"Price", "2000"}, {"ServiceComType", "P"}, {"IconType", "I"}, {"IconTime", "2"}},
         {},
         'S',
         {"10000", "100"},
         {"I", "2"}},
        {"a purchase with one picture in the second place",
         {{"Type", "B"},
          {"ItemType", "M"},
          {"SellGameMoney", "5000000"},
          {"ServiceComType", ""},
          {"Title", cp("아데나 삽니다")},
          {"Price", "30000"},
          {"AttachCount", "1"}},
         {{"", ""}, {"jpg", jpeg(3000)}, {"", ""}},
         'B',
         {"10000", "100"},
         {}},
        {"a split sale in the store with three pictures and three services",
         {{"Type", "D"},
          {"ItemType", "M"},
          {"Store#", "77"},
          {"ImmediateType", "1"},
          {"Price", ""},
          {"PartitionUnit", "1000000"},
          {"UnitPrice", "100"},
          {"RemainUnit", "50"},
          {"SmallestUnit", "20"},
          {"MainType", "0"},
          {"MainTime", "2"},
          {"ColorType", "1"},
          {"ColorTime", "3"},
          {"IconType", "H"},
          {"IconTime", "1"},
          {"AttachCount", "3"}},
         {{"gif", gif(4087)}, {"JPG", jpeg(4088)}, {"gif", big}},
         'S',
         {"6900", "100"},
         {"M1", "2", "1", "3", "H", "1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string block;
        if (!c.pictures.empty()) {
            // The header always names the three places, but chunks are only sent for the places
            // that have an extension.
            block = attachHeader(c.pictures[0].first, c.pictures[1].first, c.pictures[2].first);
            for (const auto& [extension, bytes] : c.pictures)
                if (!extension.empty())
                    block += chunks(bytes);
        }
        const Reply r = registration(body(otp, c.values), block);
        ASSERT_EQ(r.type, 0x99) << text::fromCp949(r.body);
        const std::string serial = tagValue(r.body, "Serial#");
        // A successful reply holds nothing but BusinessCode 7 and the new serial.
        EXPECT_EQ(r.body, "<BusinessCode>7<Serial#>" + serial);
        // New serials are numbered above the scenario's existing listing, 4100.
        EXPECT_GT(std::atoi(serial.c_str()), 4100);
        EXPECT_EQ(balances(), c.balancesAfter);

        // Newest first in the search.
        const Reply found = firstFound(c.side);
        ASSERT_EQ(found.type, 0x33);
        // The search lists the newest first, so its first record must be the item just registered.
        EXPECT_EQ(tagValue(found.body, "Serial#"), serial);
        EXPECT_EQ(tagValue(found.body, c.side == 'B' ? "BuyerID" : "SellerID"), "kim");
        EXPECT_EQ(tagValue(found.body, "Step"), "10");

        RawClient d(sim->agentPort());
        d.send(rawFrame(0x34, "<Serial#>" + serial));
        const Reply detail = d.next();
        ASSERT_EQ(detail.type, 0x35);
        // Gives the value this case sent for a tag, or the default body's value if the case left
        // the tag alone.
        auto sent = [&](const std::string& tag, const std::string& otherwise) {
            auto it = c.values.find(tag);
            return it == c.values.end() ? otherwise : it->second;
        };
        EXPECT_EQ(tagValue(detail.body, "Title"), sent("Title", cp("집행검 팝니다")));
        EXPECT_EQ(tagValue(detail.body, "Store#"), sent("Store#", ""));
        EXPECT_EQ(tagValue(detail.body, "ImmediateType"), sent("ImmediateType", "0"));
        EXPECT_EQ(tagValue(detail.body, "UnitPrice"), sent("UnitPrice", ""));
        EXPECT_EQ(tagValue(detail.body, "SellGameMoney"), sent("SellGameMoney", ""));
        EXPECT_EQ(tagValue(detail.body, "CreateDate").size(), 14u);
        std::vector<std::string> services;
        // Each ServiceType found starts a substring whose first ServiceType and ServiceTime are
        // that service's own, so the vector alternates type and hours.
        for (std::size_t at = detail.body.find("<ServiceType>"); at != std::string::npos;
             at = detail.body.find("<ServiceType>", at + 1)) {
            services.push_back(tagValue(detail.body.substr(at), "ServiceType"));
            services.push_back(tagValue(detail.body.substr(at), "ServiceTime"));
        }
        EXPECT_EQ(services, c.services);

        // The pictures come back as they were sent, in the places' order.
        std::vector<std::pair<std::string, std::string>> kept;
        // Empty places are dropped and the pictures moved forward, so the second case's jpg from
        // place 2 comes back as Attach1.
        for (const auto& p : c.pictures)
            if (!p.first.empty())
                kept.push_back(p);
        EXPECT_EQ(tagValue(detail.body, "ImageCount"), std::to_string(kept.size()));
        if (!kept.empty()) {
            // resize pads with empty pairs so the expected header still names three places.
            kept.resize(3);
            const std::string header = attachHeader(kept[0].first, kept[1].first, kept[2].first);
            EXPECT_EQ(d.read(header.size()), header);
            for (const auto& [extension, bytes] : kept)
                if (!extension.empty()) {
                    const std::string expected = chunks(bytes);
                    // Compared with == inside EXPECT_TRUE, so a mismatch reports false instead of
                    // printing up to a megabyte of bytes.
                    EXPECT_TRUE(d.read(expected.size()) == expected);
                }
        }
    }
    // One registration per case, three in all.
    EXPECT_EQ(registered(), 3u);
    const std::string j = journal();
    // The registration's own lines never carry the login token.
    for (std::size_t at = j.find("\"item-registered\""); at != std::string::npos;
         at = j.find("\"item-registered\"", at + 1)) {
        // The line runs from just after the newline that precedes the event name, or from the
        // start of the file; if no newline follows, find returns npos and substr takes the rest of
        // the file.
        const std::size_t start = j.rfind('\n', at) == std::string::npos ? 0 : j.rfind('\n', at) + 1;
        const std::string line = j.substr(start, j.find('\n', at) - start);
        EXPECT_EQ(line.find(otp), std::string::npos);
        EXPECT_NE(line.find("\"pictures\""), std::string::npos);
        EXPECT_NE(line.find("\"title\""), std::string::npos);
    }
}

TEST_F(SimRegistration, RefusalsNameTheFieldAndChangeNothing) {
    struct Case {
        const char* name;
        Values values;
        std::string block;
        int code;
        std::string named; // in the reply's description
    };
    // One picture in place 1 only, so a body that claims two pictures contradicts the header.
    const std::string oneGif = attachHeader("gif", "", "") + chunks(gif(100));
    const Case cases[] = {
        {"price 1999", {{"Price", "1999"}}, "", 2901, "판매가격(Price)은 2,000원 이상"},
        {"price not in hundreds", {{"Price", "2050"}}, "", 2901, "판매가격(Price)을 100원 단위로"},
        {"price with a separator", {{"Price", "2,000"}}, "", 2901, "판매가격(Price) [2,000]은 숫자로만"},
        {"unknown type", {{"Type", "X"}}, "", 2901, "Type"},
        {"unknown kind", {{"ItemType", "Z"}}, "", 2901, "ItemType"},
        {"no game", {{"GameName", ""}}, "", 2901, "GameName"},
        {"no server", {{"ServerName", ""}}, "", 2901, "ServerName"},
        {"split below 2,000",
         {{"Type", "D"},
          {"Price", ""},
          {"PartitionUnit", "1000000"},
          {"UnitPrice", "100"},
          {"RemainUnit", "50"},
          {"SmallestUnit", "19"}},
         "",
         2901,
         "(UnitPrice × SmallestUnit)은 2,000원 이상"},
        {"split unit price not digits",
         {{"Type", "D"},
          {"Price", ""},
          {"PartitionUnit", "1000000"},
          {"UnitPrice", "1a"},
          {"RemainUnit", "50"},
          {"SmallestUnit", "20"}},
         "",
         2901,
         "UnitPrice [1a]"},
        {"25 hours", {{"MainType", "0"}, {"MainTime", "25"}}, "", 2901, "(MainTime) [25]"},
        {"services on a purchase",
         {{"Type", "B"}, {"ServiceComType", ""}, {"ColorType", "1"}, {"ColorTime", "1"}},
         "",
         2901,
         "ColorType"},
        {"the own-address icon on an item", {{"IconType", "O"}, {"IconTime", "1"}}, "", 2901, "IconType"},
        {"another member's store", {{"Store#", "78"}}, "", 2901, "Store#"},
        {"AttachCount above the header's", {{"AttachCount", "2"}}, oneGif, 2901, "AttachCount"},
        {"not a picture",
         {{"AttachCount", "1"}},
         attachHeader("gif", "", "") + chunks("\x89PNG\r\n\x1A\n...."),
         2901,
         "Attach1"},
        {"a picture of 1,048,576 bytes",
         {{"AttachCount", "1"}},
         attachHeader("", "", "jpg") + chunks(jpeg(1048576)),
         2901,
         "Attach3"},
        {"a picture kind not taken",
         {{"AttachCount", "1"}},
         attachHeader("png", "", "") + chunks(gif(10)),
         2901,
         "Attach1"},
        {"rez short", {{"MainType", "0"}, {"MainTime", "11"}}, "", 3004, "rez가 부족합니다."},
        {"rezi short",
         {{"ServiceComType", "P"}, {"ColorType", "1"}, {"ColorTime", "2"}},
         "",
         3004,
         "rez가 부족합니다."},
        {"a stale login", {{"OTP", "ZZZZZZZZ"}}, "", 9001, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Reply r = registration(body(otp, c.values), c.block);
        // Every refusal comes back as an 0xF1 frame whose Code and Desc are checked.
        ASSERT_EQ(r.type, 0xF1);
        EXPECT_EQ(tagValue(r.body, "Code"), std::to_string(c.code));
        EXPECT_NE(text::fromCp949(tagValue(r.body, "Desc")).find(c.named), std::string::npos)
            << text::fromCp949(r.body);
    }
    // Every refused case leaves the marketplace unchanged: no registration in the journal, the
    // starting balances, and 4100 still the newest sale.
    EXPECT_EQ(registered(), 0u);
    EXPECT_NE(journal().find("\"registration-refused\""), std::string::npos);
    EXPECT_EQ(balances(), (std::pair<std::string, std::string>{"10000", "500"}));
    EXPECT_EQ(tagValue(firstFound('S').body, "Serial#"), "4100");
    // Exactly the balance is enough.
    EXPECT_EQ(registration(body(otp, {{"MainType", "0"}, {"MainTime", "10"}})).type, 0x99);
    // Ten hours at 1,000 spends all 10,000 mileage and leaves points untouched.
    EXPECT_EQ(balances(), (std::pair<std::string, std::string>{"0", "500"}));
}

// The sending the register button runs, from its files to the reply, and
// the listing it leaves.
TEST_F(SimRegistration, TheClientsSendingRegistersWithItsPictures) {
    dir.write("pics/first.gif", gif(5000));
    dir.write("pics/third.jpg", jpeg(4088));
    base::Config config;
    // Client configuration with a single agent address on localhost at the simulator's port, using
    // one connection.
    config.agent.entries[0] = "127.0.0.1";
    config.agent.count = 1;
    config.agentPort = sim->agentPort();
    config.connectCount = 1;
    brimlo::test::RecordingErrorSink errors;
    brimlo::test::FakeTimers timers;
    brimlo::test::FakeLabel label;
    brimlo::test::FakeSound sound;
    net::Connections connections(config, net::Timeouts{2000, 2000, 10000});
    net::MessageIo io(connections, errors);
    ui::StatusLine status(config, "/prog/", timers, label, sound);
    business::registerBusinessHandlers(io, errors, status);
    business::BusinessExchange exchange(connections, io, errors, status, nullptr);

    market::ItemValues item;
    item.game = "리니지";
    item.server = "바츠";
    item.store = true;
    item.title = "집행검 팝니다";
    // The price is given with a separator, and the detail below shows 2000, so the client's
    // sending turns it into digits before the request goes out.
    item.price = "2,000";
    item.description = "사진 두 장";
    // The middle place is empty, so the detail's header comes back as gif, jpg, "".
    item.images = {(dir / "pics/first.gif").string(), "", (dir / "pics/third.jpg").string()};
    market::ServiceValues services;
    services.tab = true;
    services.tabHours = "2";
    // The registration body is built from the login token, member and store, the item, and two tab
    // hours.
    const std::string request = market::registrationBody({otp, "kim", "77"}, item, &services);
    // The sending returns 0 when the registration succeeds.
    ASSERT_EQ(market::BusinessSendAutoRegData(exchange, request, item.images[0], item.images[1], item.images[2]), 0);
    EXPECT_TRUE(errors.reports.empty());
    // Two tab hours at the scenario's Tab rate of 300 take 600 from the mileage.
    EXPECT_EQ(balances(), (std::pair<std::string, std::string>{"9400", "500"}));

    const std::string serial = tagValue(firstFound('S').body, "Serial#");
    RawClient d(sim->agentPort());
    d.send(rawFrame(0x34, "<Serial#>" + serial));
    const Reply detail = d.next();
    EXPECT_EQ(tagValue(detail.body, "Store#"), "77");
    EXPECT_EQ(tagValue(detail.body, "Price"), "2000");
    const std::string header = attachHeader("gif", "jpg", "");
    EXPECT_EQ(d.read(header.size()), header);
    const std::string pictures = chunks(gif(5000)) + chunks(jpeg(4088));
    EXPECT_TRUE(d.read(pictures.size()) == pictures);
}

// A block that breaks the layout ends the connection with the reason; the
// marketplace is left as it was.
TEST_F(SimRegistration, ABrokenAttachmentBlockIsAnsweredAndEndsTheConnection) {
    // The body promises one picture, so each block below fails while the simulator is reading the
    // attachment block.
    const std::string request = rawFrame(0x31, body(otp, {{"AttachCount", "1"}}));
    const std::string header = attachHeader("gif", "", "");
    const std::pair<std::string, std::string> cases[] = {
        {"12ab" + header.substr(4), "길이"},
        {header.substr(0, header.size() - 1) + "\xEE", "0xFF"},
        {header + "abcd" + gif(10), "조각 길이"},
        {header + "0019" + gif(10) + kFF.substr(1) + std::string(1, '\0'), "0xEE 또는 0xFF"},
        {header + "0009" + kEE, "빈 조각"},
        {header + "4097" + gif(4088) + kFF, "조각 길이"},
    };
    for (const auto& [block, reason] : cases) {
        SCOPED_TRACE(reason);
        RawClient c(sim->agentPort());
        c.send(request + block);
        const Reply r = c.next();
        ASSERT_EQ(r.type, 0xF1);
        EXPECT_NE(text::fromCp949(tagValue(r.body, "Desc")).find(reason), std::string::npos) << text::fromCp949(r.body);
        // After the refusal the simulator closes the connection, which next() reports as type -1.
        EXPECT_EQ(c.next().type, -1);
    }
    EXPECT_EQ(registered(), 0u);
}

} // namespace
} // namespace brimlo::sim::test
