/*
 * Places, wraps, animates and draws the sliding notices. nextPopupRect picks a slot from the one
 * placed last. showAt starts the widget as a one-pixel strip at the slot's bottom edge, and slide
 * animates its geometry up to the slot. When the slide ends, finish traces the notice, emits
 * shownInFull and starts the stay timer, whose timeout calls slideOut; that sets m_leaving and
 * slides back down to the strip, where finish closes the widget and WA_DeleteOnClose deletes it.
 * g_slideMs is shared by all notices.
 */
#include "messages/message_popup.h"

#include "common/ui_trace.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTextLayout>
#include <QTimer>

namespace brimlo::gui {

namespace {
// Read each time a slide starts, so setSlideMs changes only slides begun after it.
int g_slideMs = MessagePopup::kSlideMs;
const QColor kHoverBlue(0, 0, 200);
} // namespace

QRect nextPopupRect(const QRect& workArea, const QRect* lastPlaced, QSize size) {
    // QRect's right() and bottom() are inclusive, hence the +1: in a 1920 x 1040 work area at (0,
    // 0), a 181 x 116 notice gets its top-left at (1739, 924).
    const QPoint bottomRight(workArea.right() - size.width() + 1, workArea.bottom() - size.height() + 1);
    if (!lastPlaced)
        return QRect(bottomRight, size);
    // Room above means the new top, the last top less one height, stays inside the work area: from
    // a top of 924 the next notice goes to 808.
    if (lastPlaced->top() - size.height() >= workArea.top())
        return QRect(QPoint(lastPlaced->left(), lastPlaced->top() - size.height()), size);
    // A new column one width further left, at the bottom: 1739 - 181 = 1558.
    const int left = lastPlaced->left() - size.width();
    if (left < workArea.left())
        return QRect(bottomRight, size);
    return QRect(QPoint(left, bottomRight.y()), size);
}

QStringList popupLines(const QString& text, const QFont& font, int width, int height) {
    const QFontMetrics fm(font);
    // At least one line, even when the box is shorter than a line or the spacing is zero: a
    // 51-pixel box with 15-pixel spacing gives 3 lines.
    const int maxLines = qMax(1, height / qMax(1, fm.lineSpacing()));
    QTextLayout layout(text, font);
    QTextOption option(Qt::AlignHCenter);
    // Breaks inside a word only when it has no space, so a long run of letters still wraps.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width must be set before textStart and textLength hold this line's span.
        line.setLineWidth(width);
        if (lines.size() == maxLines - 1) {
            // The last line that fits takes everything left, cut to fit.
            const QString rest = text.mid(line.textStart()).simplified();
            // simplified folds any newlines left in the rest into single spaces, so it fits on one
            // line; the ellipsis appears only when that line is still too wide.
            lines.append(fm.elidedText(rest, Qt::ElideRight, width));
            break;
        }
        // trimmed drops the space the line was broken at.
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

// programDir is joined to the image path with no separator, so it must end with one; when the
// picture fails to load, paintEvent fills the notice with white.
MessagePopup::MessagePopup(const QString& text, int bitmapId, int stayMs, const QString& programDir)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      m_text(text), m_bitmapId(bitmapId), m_stayMs(stayMs),
      m_picture(programDir + QStringLiteral("Images/popup_%1.png").arg(bitmapId)) {
    // Showing without activating and taking no focus keep the keyboard wherever the member was
    // typing.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QStringLiteral("messagePopup"));
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(9);
    setFont(f);
    m_stay = new QTimer(this);
    m_stay->setSingleShot(true);
    connect(m_stay, &QTimer::timeout, this, &MessagePopup::slideOut);
}

void MessagePopup::setSlideMs(int ms) {
    g_slideMs = qMax(0, ms);
}

QRect MessagePopup::collapsed() const {
    // Rolled up into its own bottom edge: it rises from there and sinks back.
    return QRect(m_slot.left(), m_slot.bottom(), m_slot.width(), 1);
}

void MessagePopup::showAt(const QRect& slot) {
    m_slot = slot;
    // With slides off it goes straight to its slot, and slide(…, 0) finishes at once.
    setGeometry(g_slideMs > 0 ? collapsed() : slot);
    show();
    slide(slot, g_slideMs);
}

void MessagePopup::slide(const QRect& to, int ms) {
    // The animation was started with DeleteWhenStopped, so stopping it deletes it and m_animation
    // becomes null.
    if (m_animation)
        m_animation->stop();
    auto finish = [this] {
        if (m_leaving) {
            close();
            return;
        }
        trace::popupShown(m_bitmapId, m_text, m_slot);
        emit shownInFull();
        m_stay->start(m_stayMs);
    };
    if (ms <= 0) {
        setGeometry(to);
        finish();
        return;
    }
    m_animation = new QPropertyAnimation(this, "geometry", this);
    m_animation->setDuration(ms);
    // Starts from the current geometry, so sliding out halfway through sliding in goes back from
    // where it is.
    m_animation->setStartValue(geometry());
    m_animation->setEndValue(to);
    connect(m_animation, &QPropertyAnimation::finished, this, finish);
    m_animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void MessagePopup::slideOut() {
    if (m_leaving)
        return;
    // Set first, so later clicks or a late timeout do nothing and popups() stops counting this
    // notice.
    m_leaving = true;
    m_stay->stop();
    // Partly in: it goes back in the part of the time it has come out.
    const int ms = m_slot.height() > 0 ? g_slideMs * height() / m_slot.height() : 0;
    slide(collapsed(), ms);
}

void MessagePopup::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Drawn from its top at any height: while it rises, the head shows first
    // as if the notice came up from behind the edge of the work area.
    if (!m_picture.isNull())
        p.drawPixmap(0, 0, m_picture);
    else
        p.fillRect(QRect(0, 0, kWidth, kHeight), Qt::white);
    QFont f = font();
    f.setUnderline(m_hover);
    p.setFont(f);
    p.setPen(m_hover ? kHoverBlue : QColor(Qt::black));
    const QRect box = textRect();
    const QStringList lines = popupLines(m_text, f, box.width(), box.height());
    const int lineHeight = QFontMetrics(f).lineSpacing();
    // Centres the block of lines: top 40, height 51 and two 15-pixel lines give a first line at 40
    // + 21 / 2 = 50.
    int y = box.top() + (box.height() - lineHeight * static_cast<int>(lines.size())) / 2;
    // Plain text, drawn as it came: nothing in a message is markup.
    for (const QString& line : lines) {
        p.drawText(QRect(box.left(), y, box.width(), lineHeight), Qt::AlignHCenter | Qt::AlignVCenter, line);
        y += lineHeight;
    }
}

void MessagePopup::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || m_leaving)
        return;
    const QPoint at = event->position().toPoint();
    // In widget coordinates the close corner covers x 161 to 180 and y 0 to 19.
    const QRect corner(kWidth - kCloseBox, 0, kCloseBox, kCloseBox);
    if (!corner.contains(at))
        emit bodyClicked(m_bitmapId);
    slideOut();
}

void MessagePopup::enterEvent(QEnterEvent*) {
    m_hover = true;
    update();
}

void MessagePopup::leaveEvent(QEvent*) {
    m_hover = false;
    update();
}

} // namespace brimlo::gui
