/*
 * Feeds one Agent cycle of two messages, a note and an end frame through the real connection and
 * MessageIo receive path to a fake server, with the message handlers registered on the agent
 * table. Each RecvAgentMsg call handles one frame until the end frame completes the cycle, and the
 * test then checks the store, pop-ups and note views, and that unregistering removes both
 * handlers.
 */
#include "message_fakes.h"
#include "net/connections.h"
#include "net/message_io.h"
#include "support/fake_server.h"
#include "text/cp949.h"

#include <gtest/gtest.h>

using namespace brimlo;

namespace {

// A cycle's message and note frames as an Agent server writes them, through
// the real receive path: none of them fails the cycle.
TEST(MessageDispatch, CycleWithMessagesAndANoteRunsToItsEnd) {
    test::FakeServer server;
    std::string bytes;
    bytes += test::wireFrame(0x25, text::toCp949("<Code>2000<MsgDate>20050301093000<Msg>환영합니다"));
    bytes += test::wireFrame(0x2D, text::toCp949("<UserID>lee<UserName>이영희<Serial#>77<NoteDate>20050301123456"
                                                 "<Content>안녕하세요"));
    bytes += test::wireFrame(0x25, "<Code>9500<MsgDate>20050301093001<Msg>");
    bytes += test::wireFrame(0x5F, "<EndOK>");
    server.next(test::replyWith(bytes));

    test::MessageHarness h;
    h.config.agent.entries[0] = "127.0.0.1";
    // A single Agent entry pointing at the local fake server.
    h.config.agent.count = 1;
    h.config.agentPort = server.port();
    net::Connections connections(h.config, net::Timeouts{2000, 2000});
    net::MessageIo io(connections, h.errors);
    messages::registerMessageHandlers(io.agentHandlers(), h.center);
    // The end frame gets a handler that always succeeds, so only the message handlers can fail the
    // cycle.
    io.agentHandlers().set(0x5F, "ResEndCycleProc", [](std::string_view) { return 0; });

    ASSERT_EQ(connections.ConnectServer(net::kAgent, 0), 0);
    ASSERT_EQ(io.SendMsg(0x21, "<OTP>x"), 0);
    net::RecvBuffer buffer;
    std::vector<int> results;
    // The cap of 10 calls keeps a broken cycle from looping forever.
    while (!io.cycleComplete() && results.size() < 10)
        results.push_back(io.RecvAgentMsg(buffer));
    connections.CloseServer(net::kAgent);

    EXPECT_EQ(results, (std::vector<int>{0, 0, 0, 0}));
    EXPECT_TRUE(h.errors.reports.empty());
    ASSERT_EQ(h.center.store().size(), 3u);
    EXPECT_EQ(text::fromCp949(h.center.store().at(0).text), "환영합니다");
    // The note is stored under code 7000 between the two messages, in arrival order.
    EXPECT_EQ(h.center.store().at(1).code, 7000);
    EXPECT_EQ(h.center.store().at(2).code, 9500);
    ASSERT_EQ(h.popups.shown.size(), 2u);
    // The note opens a note view rather than a pop-up, so the two pop-ups belong to the messages,
    // and code 9500 takes the 303 picture.
    EXPECT_EQ(h.popups.shown[1].bitmap, 303);
    EXPECT_EQ(h.notes.notes.size(), 1u);

    messages::unregisterMessageHandlers(io.agentHandlers());
    EXPECT_EQ(io.agentHandlers().find(0x25), nullptr);
    EXPECT_EQ(io.agentHandlers().find(0x2D), nullptr);
}

} // namespace
