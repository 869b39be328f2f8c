/*
 * Drives the agent receive path end to end. A FakeServer replies with concatenated trade frames,
 * and MessageIo dispatches each frame to the handlers installed by registerTradeRecordHandlers.
 * TradeRecords files the rows into TradeTables, and TradeTrees later turns them into rebuild calls
 * on a FakeTreePort. A second test needs no network: it checks that every trade kind is registered
 * under its named entry and either lands in its incoming table or is refused.
 */
#include "fake_tree_port.h"
#include "net/connections.h"
#include "net/message_io.h"
#include "support/fake_server.h"
#include "support/fakes.h"
#include "text/cp949.h"
#include "trade/trade_records.h"
#include "trade/trade_trees.h"

#include <gtest/gtest.h>

using namespace brimlo;

namespace {

// A cycle's trade frames as an Agent server writes them, dispatched through
// the real receive path into the tables and trees.
TEST(TradeDispatch, CycleFramesFillTablesAndTreesAndNameTheKindOnFailure) {
    test::FakeServer server;
    const std::string name = text::toCp949("이영희");
    std::string bytes;
    // Sell first step with the six tags; it lands in incoming table 9 and, after the update, in
    // current table 1.
    bytes += test::wireFrame(0x27, "<Serial#>123<Title>Sword<GameName>GameA<ServerName>S1<Category>item<Price>15000");
    // Buy second step in long form with contact data. It lands in table 15, then in current table
    // 7, which tree 2 node 2 shows with image 4.
    bytes += test::wireFrame(0x2B, "<Serial#>77<Title>Gold<GameName>GameB<ServerName>S2<Category>money<Price>2500000"
                                   "<SFCode>SF7<BFCode>BF7<Name>" +
                                       name + "<Phone>010-9999");
    // A third step without contact data is refused, and the report names
    // the kind.
    bytes += test::wireFrame(0x29, "<Serial#>9<Title>t<GameName>G<ServerName>S<Category>c<Price>5");
    // The end-of-cycle frame makes cycleComplete true and so ends the receive loop; its handler is
    // registered by hand below.
    bytes += test::wireFrame(0x5F, "<EndOK>");
    // The server answers with all four frames in one reply.
    server.next(test::replyWith(bytes));

    base::Config config;
    config.agent.entries[0] = "127.0.0.1";
    config.agent.count = 1;
    config.agentPort = server.port();
    net::Connections connections(config, net::Timeouts{2000, 2000});
    test::RecordingErrorSink errors;
    net::MessageIo io(connections, errors);
    trade::TradeTables tables;
    base::MessageSeam messages;
    trade::TradeRecords records(tables, errors, messages);
    trade::registerTradeRecordHandlers(io.agentHandlers(), records);
    // Registered apart from the trade handlers; returning 0 makes the last loop result 0.
    io.agentHandlers().set(0x5F, "ResEndCycleProc", [](std::string_view) { return 0; });
    test::FakeTreePort port;
    test::FakeRecordSelection recording;
    // No status callback is given, and the panel callback always answers 1.
    trade::TradeTrees trees(tables, port, errors, recording, {}, [] { return 1; });

    ASSERT_EQ(connections.ConnectServer(net::kAgent, 0), 0);
    // These bytes are compared with the server's transcript at the end.
    ASSERT_EQ(io.SendMsg(0x21, "<OTP>x"), 0);
    // Starting the cycle drops rows left in the incoming tables by any earlier unfinished cycle.
    trees.cycleStarted();
    net::RecvBuffer buffer;
    std::vector<int> results;
    // Reads one frame per call until the end frame. 2077, a refused frame, is tolerated so the
    // cycle can finish; any other failure stops the loop.
    while (!io.cycleComplete()) {
        int rc = io.RecvAgentMsg(buffer);
        results.push_back(rc);
        if (rc != 0 && rc != 2077)
            break;
    }
    connections.CloseServer(net::kAgent);
    // One result per frame in wire order: two stored rows, the refused third step, then the end
    // frame.
    EXPECT_EQ(results, (std::vector<int>{0, 0, 2077, 0}));

    // The refused frame yields two reports: the handler's own 2077, then a 2198 from the receive
    // path that names the handler's entry and quotes the body.
    ASSERT_EQ(errors.reports.size(), 2u);
    EXPECT_EQ(errors.reports[0].code, 2077);
    EXPECT_EQ(errors.reports[1].code, 2198);
    // rfind at position 0 acts as a prefix test, so only the start of the quoted body is pinned.
    EXPECT_EQ(errors.reports[1].text.rfind("RecvAgentMsg: failure in ResConcernSellBuyProc[RES_SELLSTEP3]. ret=[2077], "
                                           "msg=[<Serial#>9<Title>",
                                           0),
              0u)
        << errors.reports[1].text;

    ASSERT_EQ(trees.UpdateTreeCtrl(), 0);
    // The block marks current tables 1 and 7, the two that received rows this cycle.
    EXPECT_EQ(trees.lastUpdateBlock(), "10000010");
    ASSERT_EQ(port.rebuilds.size(), 2u);
    // The caption carries the node's row count in parentheses, and the displayed price is grouped
    // with commas.
    EXPECT_EQ(port.rebuilds[0].caption, "결제대기중인물품(1)");
    EXPECT_EQ(text::fromCp949(port.rebuilds[0].texts.at(0)), "[123]GameA/S1/15,000원");
    EXPECT_EQ(port.rebuilds[1].tree, 2);
    EXPECT_EQ(port.rebuilds[1].caption, "인계대기중인물품(1)");
    EXPECT_EQ(port.rebuilds[1].images, (std::vector<int>{4}));
    EXPECT_EQ(text::fromCp949(port.rebuilds[1].texts.at(0)),
              "[77]GameB/S2/2,500,000원/이영희/010-9999/판매SF7/구매BF7");

    // Waiting for the server to finish makes its transcript complete before it is read.
    ASSERT_TRUE(server.waitFinished(1));
    const auto transcripts = server.transcripts();
    ASSERT_EQ(transcripts.size(), 1u);
    EXPECT_EQ(transcripts[0], test::wireFrame(0x21, "<OTP>x"));
}

// Calls each registered handler directly with a six-tag body. Sell and buy step three need contact
// data, so they refuse it with 2077. RES_CONCERN stores no row, and every other kind adds one row
// to its incoming table.
TEST(TradeDispatch, EveryKindIsRegisteredUnderItsName) {
    base::Config config;
    net::Connections connections(config);
    test::RecordingErrorSink errors;
    net::MessageIo io(connections, errors);
    trade::TradeTables tables;
    base::MessageSeam messages;
    trade::TradeRecords records(tables, errors, messages);
    trade::registerTradeRecordHandlers(io.agentHandlers(), records);
    const std::pair<int, const char*> kinds[] = {
        {0x26, "RES_CONCERN"},  {0x27, "RES_SELLSTEP1"}, {0x28, "RES_SELLSTEP2"}, {0x29, "RES_SELLSTEP3"},
        {0x2A, "RES_BUYSTEP1"}, {0x2B, "RES_BUYSTEP2"},  {0x2C, "RES_BUYSTEP3"}};
    const std::string body = "<Serial#>1<Title>t<GameName>G<ServerName>S<Category>c<Price>5";
    // Incoming table per entry of kinds, 0 where no row is expected: first steps go to 9 and 13,
    // short-form second steps to 10 and 14.
    const int tableOfSix[] = {0, 9, 10, 0, 13, 14, 0};
    int i = 0;
    for (const auto& [type, kind] : kinds) {
        const auto* entry = io.agentHandlers().find(type);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->name, std::string("ResConcernSellBuyProc[") + kind + "]");
        const int before = tableOfSix[i] ? static_cast<int>(tables.rowCount(tableOfSix[i])) : 0;
        const int rc = entry->handler(body);
        EXPECT_EQ(rc, (type == 0x29 || type == 0x2C) ? 2077 : 0) << kind;
        if (tableOfSix[i])
            EXPECT_EQ(static_cast<int>(tables.rowCount(tableOfSix[i])), before + 1) << kind;
        ++i;
    }
}

} // namespace
