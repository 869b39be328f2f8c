/*
 * Draws the status line that the core drives through its port: one plain-text QLabel on the host,
 * recoloured through its palette, with each colour and each text reported to the trace hooks. The
 * host's layout calls hide it in the start layout and place it on every resize. A geometry set
 * through placeLabel lasts only until the next place().
 */
#include "view/status_label.h"

#include "common/qt_text.h"
#include "common/ui_trace.h"
#include "view/geometry.h"

#include <QLabel>
#include <QWidget>

namespace brimlo::gui {

StatusLabel::StatusLabel(QWidget* host) : m_host(host) {
    m_label = new QLabel(host);
    m_label->setObjectName(QStringLiteral("statusLabel"));
    // Status texts carry server replies and member names: never markup.
    m_label->setTextFormat(Qt::PlainText);
    // Without auto-fill the Window colour that setWhiteBackground sets would not be painted behind
    // the text.
    m_label->setAutoFillBackground(true);
}

void StatusLabel::setTextColor(ui::Rgb c) {
    // colour() later reads this same palette role back, so it reports what was last set here.
    const QColor colour(c.r, c.g, c.b);
    QPalette pal = m_label->palette();
    pal.setColor(QPalette::WindowText, colour);
    m_label->setPalette(pal);
    m_label->update();
    // Traced after the palette change, so the trace records the colour the label now carries.
    trace::statusColour(colour);
}

QColor StatusLabel::colour() const {
    return m_label->palette().color(QPalette::WindowText);
}

void StatusLabel::setText(const std::string& s) {
    m_label->setText(fromUtf8(s));
    trace::status(m_label->text());
}

void StatusLabel::setWhiteBackground() {
    QPalette pal = m_label->palette();
    pal.setColor(QPalette::Window, Qt::white);
    m_label->setPalette(pal);
}

void StatusLabel::placeLabel(int left, int top, int width, int height) {
    m_label->setGeometry(left, top, width, height);
}

void StatusLabel::clientSize(int& w, int& h) {
    w = m_host->width();
    h = m_host->height();
}

void StatusLabel::raise() {
    m_label->raise();
}

void StatusLabel::showLayout(agent::ViewLayout layout) {
    // Hidden only in the start layout; the login and logged-in layouts both show the status line.
    m_label->setVisible(layout != agent::ViewLayout::Start);
}

void StatusLabel::place(QSize size) {
    // Left edge 50 and height 17 are fixed; only the top and the width follow the view's size,
    // through viewgeo.
    m_label->setGeometry(50, viewgeo::statusY(size.height()), viewgeo::statusWidth(size.width()), 17);
}

} // namespace brimlo::gui
