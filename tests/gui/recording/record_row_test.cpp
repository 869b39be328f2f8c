/*
 * Checks the recording row of the offscreen program's main view. Each of the five buttons switches
 * icon and cursor with its active flag. In the logged-in layout, each button carries a fixed
 * object name and a tooltip naming its hotkey, and emits its own index when clicked. The progress
 * bar is placed from the client size and always keeps a positive maximum. No server is involved,
 * so the harness is given an unused port.
 */
#include "gui_fixture.h"

#include <QProgressBar>
#include <QSignalSpy>
#include <QToolButton>

using namespace brimlo;
using test::GuiHarness;

// Turning a button active gives it a pointing-hand cursor and turning it inactive gives an arrow;
// the two icons, rendered at 24 by 24, must differ so the state is visible.
TEST(RecordRow, RecordButtonsShowTheirLooksAndCursors) {
    GuiHarness h(test::unusedPort());
    for (int i = 0; i < 5; ++i) {
        h.records().setRecordButtonActive(i, true);
        EXPECT_EQ(h.records().recordButton(i)->cursor().shape(), Qt::PointingHandCursor);
        const QImage active = h.records().recordButton(i)->icon().pixmap(24, 24).toImage();
        h.records().setRecordButtonActive(i, false);
        EXPECT_EQ(h.records().recordButton(i)->cursor().shape(), Qt::ArrowCursor);
        const QImage inactive = h.records().recordButton(i)->icon().pixmap(24, 24).toImage();
        EXPECT_FALSE(active.isNull());
        EXPECT_NE(active, inactive) << i;
    }
}

// The row of the logged-in layout: each button names its hotkey, takes
// clicks in every look, and the bar sits under the buttons at its own
// geometry, empty while nothing records.
TEST(RecordRow, ButtonsNameTheirKeysTakeClicksAndSitAboveTheBar) {
    GuiHarness h(test::unusedPort());
    h.startToLogin();
    h.view().applyLayout(agent::ViewLayout::LoggedIn);
    const char* tips[] = {"녹화시작 <F9>", "녹화중지 <F12>", "녹화계속 <F12>", "녹화종료 <F10>", "녹화취소 <F11>"};
    const char* names[] = {"record_start", "record_pause", "record_resume", "record_end", "record_cancel"};
    QSignalSpy clicks(&h.records(), &gui::RecordRow::recordButtonClicked);
    QProgressBar* bar = h.records().progressBar();
    // Every button is clicked whatever its look, so the spy below must hold one signal per button
    // carrying that button's index in order.
    for (int i = 0; i < gui::RecordRow::Count; ++i) {
        QToolButton* b = h.records().recordButton(i);
        EXPECT_EQ(b->objectName(), QLatin1String(names[i]));
        EXPECT_EQ(b->toolTip(), QString::fromUtf8(tips[i]));
        EXPECT_TRUE(b->isVisible());
        EXPECT_TRUE(b->isEnabled());
        // Each button's bottom edge may touch the bar's top edge but never go below it.
        EXPECT_LE(b->geometry().bottom(), bar->geometry().top()) << "button " << i << " overlaps the bar";
        QTest::mouseClick(b, Qt::LeftButton);
    }
    ASSERT_EQ(clicks.count(), gui::RecordRow::Count);
    for (int i = 0; i < gui::RecordRow::Count; ++i)
        EXPECT_EQ(clicks.at(i).at(0).toInt(), i);

    // Top H - 125, 17 high; 305 wide from W / 2 - 130 above 361 pixels.
    const QSize client = bar->parentWidget()->size();
    // Top is the client height minus 125 and left is half the client width minus 130, at a fixed
    // 305 by 17.
    EXPECT_EQ(bar->geometry(), QRect(client.width() / 2 - 130, client.height() - 125, 305, 17));
    EXPECT_EQ(bar->minimum(), 0);
    // Qt draws a busy indicator for a 0 to 0 range, so even an idle bar must have a positive
    // maximum.
    EXPECT_GT(bar->maximum(), 0) << "a range of 0 to 0 would draw a busy bar";
    EXPECT_EQ(bar->value(), 0);
    h.records().setProgressRange(0, 2000);
    h.records().setProgressPosition(500);
    EXPECT_EQ(bar->maximum(), 2000);
    EXPECT_EQ(bar->value(), 500);
    // A 0 to 0 request is not taken as given: the maximum stays positive and the value returns to
    // 0.
    h.records().setProgressRange(0, 0);
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), 0);
}

// A narrow window: the bar runs from x 50 to 7 pixels short of the edge.
TEST(RecordRow, NarrowWindowStretchesTheBar) {
    GuiHarness h(test::unusedPort());
    h.startToLogin();
    h.view().applyLayout(agent::ViewLayout::LoggedIn);
    h.records().place(QSize(340, 600));
    // Worked case for a 340 by 600 client: top is 600 minus 125, which is 475; left is fixed at 50
    // and width is 340 minus 50 minus 7, which is 283.
    EXPECT_EQ(h.records().progressBar()->geometry(), QRect(50, 475, 283, 17));
}
