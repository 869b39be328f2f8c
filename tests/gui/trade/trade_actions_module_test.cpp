// The trade actions in the whole program: the menu command reaches the
// action through its registration, the question box answers, and the
// request goes to a byte-scripted server.
#include "common/dialogs.h"
#include "gui_fixture.h"
#include "trade/trade_actions_module.h"
#include "trade/trade_module.h"
#include "trade/trade_tree_widget.h"

#include <QLabel>
#include <QMenu>

using namespace brimlo;
using test::GuiHarness;
using test::wireFrame;

namespace {

// The reply bytes of one whole cycle, closed by the 0x5F frame. The 0x2A frame carries trade 51,
// which becomes the first child of the buying tree's first category that the test right-clicks.
std::string cycleWithPayment() {
    return wireFrame(0x23, "<LastSearchTime>20240501120000<ConfOK>1") + wireFrame(0x2E, "<ExpenseOK>") +
           wireFrame(0x22, "<Confidence>3<Mileage>1234567<AuthMethod>1<WebMsg>5<SPoint>10<Store#>ST1") +
           wireFrame(0x2A, "<Serial#>51<Title>t<GameName>G<ServerName>S<Category>c<Price>5100") +
           wireFrame(0x5F, "<EndOK>");
}

TEST(TradeActionsModule, PaymentFromTheMenuAsksThenSendsForTheSelectedTrade) {
    test::FakeServer server;
    // Replies are served in the order queued; logIn uses the login reply and this first cycle.
    server.next(test::replyWith(test::loginReply()));
    server.next(test::replyWith(cycleWithPayment()));
    GuiHarness h(server.port());
    test::logIn(h, server);

    gui::TradeTreeWidget* tree = h.program->trade().buyingTree();
    // Panel 2 is the buying side, so the buying trades are the ones the tables hold.
    ASSERT_EQ(h.core().flags().currentPanel, 2);
    QTreeWidgetItem* item = tree->category(1)->child(0);
    ASSERT_NE(item, nullptr);
    std::string offered;
    // No real popup is shown. The stub notes whether the Decision entry is enabled and returns
    // Decision as if the user had picked it.
    tree->execMenu = [&](QMenu* menu, const QPoint&) {
        for (QAction* a : menu->actions())
            if (a->data().toInt() == trade::menu::Decision)
                offered = a->isEnabled() ? "enabled" : "grayed";
        return trade::menu::Decision;
    };

    // Auto-close is changed only around the right-click, so the question box that Decision raises
    // is answered during the click. It is set back to -1 right after.
    gui::Dialogs::setAutoClose(0);
    // The reply to the payment request, then the cycle that the accepted payment starts.
    server.next(test::replyWith(wireFrame(0x99, "<BusinessCode>1<Serial#>51")));
    server.next(test::replyWith(cycleWithPayment()));
    tree->scrollToItem(item);
    tree->rightClickAt(tree->visualItemRect(item).center());
    gui::Dialogs::setAutoClose(-1);

    EXPECT_EQ(offered, "enabled");
    EXPECT_EQ(h.trace.messageBoxes(), QStringList{QStringLiteral("결제확인 하시겠습니까?")});
    ASSERT_TRUE(server.waitFinished(4));
    const auto transcripts = server.transcripts();
    // The four exchanges are the login, the first cycle, the payment request and the cycle after
    // it.
    ASSERT_EQ(transcripts.size(), 4u);
    // The request carries the session's OTP, the user ID and the serial of the right-clicked
    // trade.
    EXPECT_EQ(transcripts[2], wireFrame(0x91, "<OTP>A1B2C3D4<UserID>tester<Serial#>51"));
    // The accepted payment ran the cycle at once.
    EXPECT_EQ(static_cast<unsigned char>(transcripts[3].at(0)), 0x21);
    // No error reports means that both the payment reply and the following cycle were handled
    // without complaint.
    EXPECT_TRUE(h.reports.reports.empty());
    EXPECT_EQ(h.status().label()->text(), "결제확인 요청이 정상적으로 처리되었습니다.");
}

} // namespace
