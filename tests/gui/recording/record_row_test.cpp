#include "gui_fixture.h"

#include <QProgressBar>
#include <QSignalSpy>
#include <QToolButton>

using namespace brimlo;
using test::GuiHarness;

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

// The recording itself has not landed: the row is there, with its tips, but
// takes no clicks.
TEST(RecordRow, ButtonsAreShownWithTheirTipsButDisabled) {
    GuiHarness h(test::unusedPort());
    h.startToLogin();
    h.view().applyLayout(agent::ViewLayout::LoggedIn);
    const char* tips[] = {"녹화시작", "일시정지", "녹화재개", "녹화완료", "녹화취소"};
    const char* names[] = {"record_start", "record_pause", "record_resume", "record_end", "record_cancel"};
    QSignalSpy clicks(&h.records(), &gui::RecordRow::recordButtonClicked);
    for (int i = 0; i < gui::RecordRow::Count; ++i) {
        QToolButton* b = h.records().recordButton(i);
        EXPECT_EQ(b->objectName(), QLatin1String(names[i]));
        EXPECT_EQ(b->toolTip(), QString::fromUtf8(tips[i]));
        EXPECT_TRUE(b->isVisible());
        EXPECT_FALSE(b->isEnabled());
        QTest::mouseClick(b, Qt::LeftButton);
    }
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_TRUE(h.records().progressBar()->isVisible());

    // Once enabled (by the recording, when it lands) each button says which it is.
    h.records().setButtonsEnabled(true);
    for (int i = 0; i < gui::RecordRow::Count; ++i)
        QTest::mouseClick(h.records().recordButton(i), Qt::LeftButton);
    ASSERT_EQ(clicks.count(), gui::RecordRow::Count);
    for (int i = 0; i < gui::RecordRow::Count; ++i)
        EXPECT_EQ(clicks.at(i).at(0).toInt(), i);
}
