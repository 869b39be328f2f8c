// The marketplace's requests against the simulator: raw frames laid out by
// hand, and once through the marketplace core as the program uses it.
#include "sim_client.h"
#include "simulator.h"
#include "support/temp_dir.h"

#include "market/market_client.h"
#include "net/connections.h"
#include "net/message_io.h"
#include "support/fakes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace brimlo::sim::test {
namespace {

std::string cp(const std::string& utf8) {
    return text::toCp949(utf8);
}

// 25 sales in 리니지/바츠 (every fifth a split sale), a purchase and an item
// of another server.
std::string scenarioJson() {
    std::string listings;
    for (int i = 0; i < 25; ++i) {
        const bool split = i % 5 == 1;
        listings +=
            R"({"serial": )" + std::to_string(1000 + i) + R"(, "seller": "lee", "type": ")" + (split ? "D" : "S") +
            R"(", "game": "리니지", "server": "바츠", "itemType": ")" + (split ? "M" : "I") + R"(", "title": "물품 )" +
            std::to_string(i) + R"(", "price": "1000", "createDate": "20240102030405")" +
            (split ? R"(, "partitionUnit": "1000000", "unitPrice": "5000", "remainUnit": "12", "smallestUnit": "3")"
                   : "") +
            (i == 0 ? R"(, "content": "첫 줄\r\n둘째 줄", "storeNo": "7", "storeUrl": "leestore", "confidence": 5,
                        "services": [{"type": "M1", "hours": 24, "startDate": "20240102030405", "status": "1"},
                                     {"type": "1", "hours": 12, "startDate": "20240102030405", "status": "0"},
                                     {"type": "H", "hours": 6, "startDate": "20240101030405", "status": "9"}],
                        "pictures": ["pictures/a.gif", "pictures/b.jpg", "pictures/c.gif"])"
                    : "") +
            "},\n";
    }
    listings += R"({"serial": 2000, "buyer": "lee", "type": "B", "game": "리니지", "server": "바츠", "itemType": "M",
                    "title": "삽니다", "price": "10", "step": 9},
                   {"serial": 3000, "seller": "lee", "type": "S", "game": "리니지", "server": "하이네", "itemType": "I",
                    "title": "다른 서버", "price": "10"})";
    return R"({
  "members": [{"id": "kim", "password": "pw", "name": "김철수"}, {"id": "lee", "password": "pw2", "name": "이영희"}],
  "listings": [)" +
           listings + R"(],
  "favouriteSearches": [
    {"member": "kim", "favNo": 41, "type": "S", "itemType": "M", "game": "리니지", "server": "바츠"},
    {"member": "kim", "favNo": 42, "type": "B", "itemType": "T", "game": "뮤", "server": "1서버"},
    {"member": "kim", "favNo": 43, "type": "S", "itemType": "I", "game": "리니지", "server": "하이네"}],
  "serviceTimes": [{"serviceType": "M1", "game": "리니지", "server": "바츠", "waitMinutes": 35}],
  "events": [{"member": "kim", "eventCount": 3, "totalCount": 40}],
  "catalogue": {"games": [
    {"name": "리니지", "money": "아데나", "number": 3, "attribute1": "x", "partitionUnit": "1000000", "attribute2": "y",
     "unitLabel": "100만 아데나", "servers": ["바츠", {"name": "하이네", "number": 9}]},
    {"name": "뮤", "money": "젠", "number": 4, "servers": ["1서버"]}]}
})";
}

class SimMarket : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write("pictures/a.gif", "GIF89a" + std::string(5000, 'a'));
        dir.write("pictures/b.jpg", "\xFF\xD8jpeg");
        dir.write("pictures/c.gif", "GIF87a");
        std::string error;
        auto scenario = parseScenario(scenarioJson(), &error, picturesFromFolder(dir.path().string()));
        ASSERT_TRUE(scenario) << error;
        copy = *scenario;
        SimOptions o;
        o.agentPort = 0;
        o.evidencePort = -1;
        o.tsaPort = -1;
        o.httpPort = -1;
        o.dataDir = (dir / "data").string();
        o.journalPath = (dir / "journal.jsonl").string();
        sim = Simulator::start(std::move(*scenario), o, &error);
        ASSERT_TRUE(sim) << error;
    }
    std::string login(const std::string& id, const std::string& pwd) {
        RawClient c(sim->agentPort());
        c.send(rawFrame(0x11, "<UserID>" + id + "<Pwd>" + pwd + "<Version>0201"));
        return tagValue(c.next().body, "OTP");
    }
    // Record frames of one search, up to the record numbered 2 or less.
    std::vector<Reply> search(const std::string& body) {
        RawClient c(sim->agentPort());
        c.send(rawFrame(0x32, body));
        std::vector<Reply> out;
        for (;;) {
            Reply r = c.next();
            if (r.type < 0)
                break;
            out.push_back(r);
            if (r.type != 0x33 || std::atoi(tagValue(r.body, "Search#").c_str()) <= 2)
                break;
        }
        return out;
    }
    std::string journal() {
        std::ifstream in(dir / "journal.jsonl");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    brimlo::test::TempDir dir;
    std::optional<Scenario> copy;
    std::unique_ptr<Simulator> sim;
};

std::vector<int> numbers(const std::vector<Reply>& replies) {
    std::vector<int> n;
    for (const auto& r : replies)
        n.push_back(r.type == 0x33 ? std::atoi(tagValue(r.body, "Search#").c_str()) : -r.type);
    return n;
}

TEST_F(SimMarket, SearchPagesNumberEveryRecordAndFlagOnlyARealNextPage) {
    const std::string head = "<Type>S<SearchType>1<SearchTerm><GameName>" + cp("리니지") + "<ServerName>" + cp("바츠") +
                             "<ItemType>T<Page#>";
    EXPECT_EQ(numbers(search(head + "1<Count>10")), (std::vector<int>{11, 10, 9, 8, 7, 6, 5, 4, 3, 2}));
    EXPECT_EQ(numbers(search(head + "2<Count>10")), (std::vector<int>{11, 10, 9, 8, 7, 6, 5, 4, 3, 2}));
    EXPECT_EQ(numbers(search(head + "3<Count>10")), (std::vector<int>{6, 5, 4, 3, 2}));
    EXPECT_EQ(numbers(search(head + "4<Count>10")), (std::vector<int>{0}));
    // A full last page: nothing above the page size.
    EXPECT_EQ(
        numbers(search(head + "1<Count>25")),
        (std::vector<int>{25, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2}));
    EXPECT_EQ(numbers(search(head + "13<Count>2")), (std::vector<int>{2}));

    auto first = search(head + "1<Count>10");
    EXPECT_EQ(first[0].body,
              "<Search#>11<Serial#>1000<SellerID>lee<BuyerID><Type>S<GameName>" + cp("리니지") + "<ServerName>" +
                  cp("바츠") + "<ItemType>I<Title>" + cp("물품 0") +
                  "<ImmediateType>0<Step>10<ImageCount>3<Price>1000<CreateDate>20240102030405<PartitionUnit>"
                  "<UnitPrice><RemainUnit><SmallestUnit><ServiceType>M1<ServiceTime>24<ServiceType>1<ServiceTime>12"
                  "<ServiceType>H<ServiceTime>6");
    EXPECT_EQ(tagValue(first[1].body, "PartitionUnit"), "1000000");
    EXPECT_NE(journal().find("\"search-answered\""), std::string::npos);
}

TEST_F(SimMarket, SearchFiltersBySideServerAndKind) {
    const std::string game = "<GameName>" + cp("리니지");
    EXPECT_EQ(numbers(search("<Type>B<SearchType>0<SearchTerm><GameName><ServerName><ItemType><Page#>1<Count>10")),
              (std::vector<int>{2}));
    // Split sales are the game money here: five of them.
    EXPECT_EQ(numbers(search("<Type>S<SearchType>1<SearchTerm>" + game + "<ServerName>" + cp("바츠") +
                             "<ItemType>M<Page#>1<Count>10")),
              (std::vector<int>{6, 5, 4, 3, 2}));
    EXPECT_EQ(numbers(search("<Type>S<SearchType>2<SearchTerm>" + game + "<ServerName>" + cp("하이네") +
                             "<ItemType>T<Page#>1<Count>10")),
              (std::vector<int>{2}));
    // The all search: 25 + 1 sales in every game.
    EXPECT_EQ(numbers(search("<Type>S<SearchType>0<SearchTerm><GameName><ServerName><ItemType><Page#>3<Count>10")),
              (std::vector<int>{7, 6, 5, 4, 3, 2}));
}

TEST_F(SimMarket, DetailSendsTheRecordThenThePicturesInChunks) {
    RawClient c(sim->agentPort());
    c.send(rawFrame(0x34, "<Serial#>1000"));
    Reply r = c.next();
    ASSERT_EQ(r.type, 0x35);
    const std::string serverTime = tagValue(r.body, "ServerTime");
    EXPECT_EQ(serverTime.size(), 14u);
    EXPECT_EQ(r.body, "<Serial#>1000<Store#>7<StoreUrl>leestore<SellerID>lee<BuyerID><Type>S<GameName>" + cp("리니지") +
                          "<ServerName>" + cp("바츠") + "<ItemType>I<Title>" + cp("물품 0") + "<Content>" +
                          cp("첫 줄\r\n둘째 줄") +
                          "<ImmediateType>0<Step>10<ImageCount>3<Price>1000<CreateDate>20240102030405<Confidence>5"
                          "<TradeComType>1<SellGameMoney><PartitionUnit><UnitPrice><RemainUnit><SmallestUnit>"
                          "<ServerTime>" +
                          serverTime +
                          "<ServiceType>M1<ServiceTime>24<ServiceStartDate>20240102030405<ServiceStatus>1"
                          "<ServiceType>1<ServiceTime>12<ServiceStartDate>20240102030405<ServiceStatus>0"
                          "<ServiceType>H<ServiceTime>6<ServiceStartDate>20240101030405<ServiceStatus>9");
    const std::string ff(5, '\xFF'), ee(5, '\xEE');
    EXPECT_EQ(c.read(4 + 36 + 5), "0045<Attach1>gif<Attach2>jpg<Attach3>gif" + ff);
    const std::string a = "GIF89a" + std::string(5000, 'a');
    EXPECT_EQ(c.read(4096), "4096" + a.substr(0, 4087) + ee);
    EXPECT_EQ(c.read(9 + 919), "0928" + a.substr(4087) + ff);
    EXPECT_EQ(c.read(9 + 6), "0015\xFF\xD8jpeg" + ff);
    EXPECT_EQ(c.read(9 + 6), "0015GIF87a" + ff);
    EXPECT_NE(journal().find("\"detail-answered\""), std::string::npos);

    RawClient none(sim->agentPort());
    none.send(rawFrame(0x34, "<Serial#>999"));
    EXPECT_EQ(none.next().type, 0xF1);
}

TEST_F(SimMarket, FavouritesCountDownToOneOrSendALoneZero) {
    const std::string otp = login("kim", "pw");
    RawClient c(sim->agentPort());
    c.send(rawFrame(0x36, "<OTP>" + otp + "<UserID>kim"));
    EXPECT_EQ(c.next().body, "<SearchNo>3<FavSearchNo>41<Type>S<ItemType>M<SearchTerm><GameName>" + cp("리니지") +
                                 "<ServerName>" + cp("바츠"));
    EXPECT_EQ(tagValue(c.next().body, "SearchNo"), "2");
    EXPECT_EQ(tagValue(c.next().body, "SearchNo"), "1");

    const std::string otherOtp = login("lee", "pw2");
    RawClient e(sim->agentPort());
    e.send(rawFrame(0x36, "<OTP>" + otherOtp + "<UserID>lee"));
    EXPECT_EQ(e.next().body, "<SearchNo>0");

    RawClient stale(sim->agentPort());
    stale.send(rawFrame(0x36, "<OTP>XXXXXXXX<UserID>kim"));
    EXPECT_EQ(stale.next().type, 0xF1);
}

TEST_F(SimMarket, ServiceTimeAndEventAnswers) {
    RawClient s(sim->agentPort());
    s.send(rawFrame(0x38, "<ServiceType>M1<GameName>" + cp("리니지") + "<ServerName>" + cp("바츠")));
    EXPECT_EQ(s.next().body,
              "<ServiceType>M1<GameName>" + cp("리니지") + "<ServerName>" + cp("바츠") + "<ServiceTime>35");
    const std::string otp = login("kim", "pw");
    RawClient e(sim->agentPort());
    e.send(rawFrame(0x01, "<OTP>" + otp + "<UserID>kim"));
    Reply r = e.next();
    EXPECT_EQ(r.type, 0x02);
    EXPECT_EQ(r.body, "<EventCount>3<TotalCount>40");
    EXPECT_NE(journal().find("\"event-answered\""), std::string::npos);
}

TEST(SimCatalogue, WrittenAsTheUpdaterDeliversIt) {
    std::string error;
    auto scenario = parseScenario(R"({"members": [{"id": "kim", "password": "pw", "name": "김"}],
        "catalogue": {"games": [{"name": "리니지", "money": "아데나", "number": 3, "attribute1": "x",
          "partitionUnit": "1000000", "attribute2": "y", "unitLabel": "100만 아데나",
          "servers": ["바츠", {"name": "하이네", "number": 9}]}]}})",
                                  &error);
    ASSERT_TRUE(scenario) << error;
    brimlo::test::TempDir dir;
    ASSERT_TRUE(writeCatalogue(*scenario, (dir / "out").string(), &error)) << error;
    EXPECT_EQ(dir.read("out/TempAllGameList.lst"), cp("리니지/아데나/3/x/1000000/y/100만 아데나/") + "\r\n");
    EXPECT_EQ(dir.read("out/TempAllGameServerList.lst"),
              cp("바츠/1/리니지/") + "\r\n" + cp("하이네/9/리니지/") + "\r\n");
}

TEST(SimCatalogue, BadMarketRecordsAreRefusedWithTheirPlace) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"listings": [{"serial": 1, "type": "X", "game": "g", "server": "s", "title": "t"}]})", "listings[0].type"},
        {R"({"listings": [{"serial": 1, "game": "g", "server": "s", "title": "t", "pictures": ["no/such.gif"]}]})",
         "listings[0].pictures[0]"},
        {R"({"listings": [{"serial": 1, "type": "D", "game": "g", "server": "s", "title": "t"}]})", "listings[0]"},
        {R"({"listings": [{"serial": 1, "game": "g", "server": "s", "title": "t", "createDate": "today 9"}]})",
         "listings[0].createDate"},
        {R"({"catalogue": {"games": [{"name": "a/b"}]}})", "catalogue.games[0]"},
    };
    for (const auto& [json, where] : cases) {
        std::string error;
        EXPECT_FALSE(parseScenario(json, &error)) << json;
        EXPECT_NE(error.find(where), std::string::npos) << error;
    }
}

// The marketplace core as the program drives it, against the simulator.
TEST_F(SimMarket, TheMarketplaceCoreSearchesPageByPageAndOpensTheThreePictureDetail) {
    base::Config config;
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
    business::BusinessExchange exchange(connections, io, errors, status, nullptr);
    base::MessageSeam seam;
    struct NoBoxes : market::MarketMessagePort {
        void showMessage(const std::string&) override {}
    } boxes;
    market::AutoRegUsagePort usage;
    market::GameLists lists(dir / "lists", {}, boxes, usage);
    ASSERT_TRUE(writeCatalogue(*copy, (dir / "lists").string(), nullptr));
    lists.LoadGameLists();
    lists.moveGames(market::Side::All, {0});
    market::MarketClient client({exchange, io, connections, errors, status, seam,
                                 [] {
                                     return market::MemberIds{"", "kim"};
                                 },
                                 lists, dir / "cache" / "Images"});

    market::SearchQuery q{'S', market::SearchType::Selective, cp("리니지"), cp("바츠"), 'T', 1, "10"};
    ASSERT_EQ(client.startSearch(q), 0);
    EXPECT_EQ(client.rows().size(), 10u);
    EXPECT_TRUE(client.paging().hasNext);
    ASSERT_EQ(client.nextPage(), 0);
    ASSERT_EQ(client.nextPage(), 0);
    EXPECT_EQ(client.paging().page, 3);
    EXPECT_EQ(client.rows().size(), 5u);
    EXPECT_FALSE(client.paging().hasNext);
    EXPECT_EQ(client.rows().front().number, "   5");
    ASSERT_EQ(client.previousPage(), 0);
    ASSERT_EQ(client.previousPage(), 0);
    EXPECT_EQ(client.paging().page, 1);
    EXPECT_EQ(client.rows()[1].title, "[총 1,200만/최소 300만]물품 1");
    EXPECT_EQ(client.rows()[1].price, "100만당 5,000원");

    ASSERT_EQ(client.openDetail(0), 0);
    EXPECT_EQ(client.detailPictures().written(), 3);
    EXPECT_EQ(brimlo::test::readFile(dir / "cache" / "Images" / "DetailSearchFile02.jpg"), "\xFF\xD8jpeg");
    const market::DetailView v = client.detailView();
    EXPECT_EQ(v.services.size(), 3u);
    EXPECT_EQ(v.services[2].state, "완  료");
    EXPECT_EQ(v.content, "첫 줄\r\n둘째 줄");
    EXPECT_TRUE(errors.reports.empty());
}

} // namespace
} // namespace brimlo::sim::test

namespace brimlo::sim::test {
namespace {

// The demo's marketplace: three pages of 리니지/바츠 sales showing every mark,
// colour and icon, and one listing with three pictures and three services.
TEST(SimDemo, TheDemoMarketShowsEveryKindOfListing) {
    std::string error;
    auto demo = loadScenario(BRIMLO_DEMO_SCENARIO, &error);
    ASSERT_TRUE(demo) << error;
    int batz = 0, split = 0, today = 0, old = 0;
    std::set<std::string> services;
    std::set<int> steps;
    const Listing* showcase = nullptr;
    for (const Listing& l : demo->listings) {
        if (l.game != "리니지" || l.server != "바츠" || l.type == 'B')
            continue;
        ++batz;
        split += l.type == 'D';
        (l.createDate.rfind("today ", 0) == 0 ? today : old) += 1;
        steps.insert(l.step);
        for (const ListingService& s : l.services)
            services.insert(s.type);
        if (l.pictures.size() == 3 && l.services.size() == 3)
            showcase = &l;
    }
    EXPECT_EQ(batz, 25);
    EXPECT_GT(split, 0);
    EXPECT_GT(today, 0);
    EXPECT_GT(old, 0);
    EXPECT_EQ(services, (std::set<std::string>{"1", "H", "I", "M1", "M2", "O", "S1", "S2"}));
    for (int step : {10, 20, 30, 50})
        EXPECT_TRUE(steps.count(step)) << step;
    ASSERT_NE(showcase, nullptr);
    std::set<std::string> extensions;
    for (const ListingPicture& p : showcase->pictures) {
        extensions.insert(p.extension);
        EXPECT_FALSE(p.bytes.empty());
    }
    EXPECT_EQ(extensions, (std::set<std::string>{"gif", "jpg"}));
    ASSERT_FALSE(demo->catalogue.empty());
    EXPECT_FALSE(demo->catalogue[0].unitLabel.empty());
}

} // namespace
} // namespace brimlo::sim::test
