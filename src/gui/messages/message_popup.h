#pragma once

#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QWidget>

class QFont;
class QPropertyAnimation;
class QTimer;

namespace brimlo::gui {

// Where the next notice goes in `workArea`: the bottom-right corner when
// none is visible, else directly above the one placed last, and at the bottom
// of a new column to its left when there is no room above. A column that
// would leave the work area on the left starts over at the right edge.
QRect nextPopupRect(const QRect& workArea, const QRect* lastPlaced, QSize size);

// The lines a notice draws for `text` in a box of `width` x `height`: word
// wrapped, and the last line that fits cut with an ellipsis when more
// follows.
QStringList popupLines(const QString& text, const QFont& font, int width, int height);

// A sliding notice: a borderless 181 x 116 picture with the text in its
// middle, shown without taking the focus (the member may be in a game). It
// slides in, stays, slides out and deletes itself. A click in its top-right
// corner only closes it; a click anywhere else reports the body click first.
class MessagePopup final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MessagePopup)
public:
    static constexpr int kWidth = 181;
    static constexpr int kHeight = 116;
    static constexpr int kCloseBox = 20;
    static constexpr int kSlideMs = 800;

    MessagePopup(const QString& text, int bitmapId, int stayMs, const QString& programDir);

    // Slides in at `slot` (its place on the screen once fully in).
    void showAt(const QRect& slot);
    // Slides out from wherever it is now; then it goes.
    void slideOut();

    int bitmapId() const { return m_bitmapId; }
    const QString& text() const { return m_text; }
    QRect slot() const { return m_slot; }
    bool hovered() const { return m_hover; }
    bool leaving() const { return m_leaving; }
    // The text rectangle: (10, 40) to (width - 10, height - 25).
    static QRect textRect() { return QRect(10, 40, kWidth - 20, kHeight - 65); }

    // Tests shorten the slides; 0 shows and hides at once.
    static void setSlideMs(int ms);

signals:
    void bodyClicked(int bitmapId);
    // Fully in; the trace tells tests where to click.
    void shownInFull();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void slide(const QRect& to, int ms);
    QRect collapsed() const;

    QString m_text;
    int m_bitmapId;
    int m_stayMs;
    QPixmap m_picture;
    QRect m_slot;
    bool m_hover = false;
    bool m_leaving = false;
    QTimer* m_stay = nullptr;
    QPointer<QPropertyAnimation> m_animation;
};

} // namespace brimlo::gui
