/*
 * Turns view labels into clickable links. attach stores each label's return address as a dynamic
 * property and routes the label's events through one filter. The filter opens that address on a
 * left click and recolours the label once the address has opened.
 */
#include "web/site_links.h"

#include <QLabel>
#include <QMouseEvent>

namespace brimlo::gui {

namespace {
constexpr const char* kReturnUrl = "brimloReturnUrl";
constexpr const char* kVisited = "brimloVisited";
} // namespace

SiteLinks::SiteLinks(Open open, QObject* parent) : QObject(parent), m_open(std::move(open)) {}

void SiteLinks::attach(QLabel* label, const char* returnUrl) {
    label->setProperty(kReturnUrl, QString::fromLatin1(returnUrl));
    label->setCursor(Qt::PointingHandCursor);
    label->installEventFilter(this);
}

bool SiteLinks::visited(const QLabel* label) {
    return label->property(kVisited).toBool();
}

bool SiteLinks::eventFilter(QObject* watched, QEvent* event) {
    // Only a left-button release counts, and only inside the label, so pressing and then dragging
    // off it opens nothing.
    if (event->type() != QEvent::MouseButtonRelease || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
        return QObject::eventFilter(watched, event);
    auto* label = qobject_cast<QLabel*>(watched);
    if (!label || !label->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint()))
        return QObject::eventFilter(watched, event);
    // The visited colour is set only once, and only when open reports that the page opened.
    if (m_open(label->property(kReturnUrl).toString().toStdString()) && !visited(label)) {
        label->setProperty(kVisited, true);
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, QColor(0x80, 0x00, 0x80));
        label->setPalette(p);
        label->update();
    }
    // The click is consumed even when opening failed.
    return true;
}

} // namespace brimlo::gui
