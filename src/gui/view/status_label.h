#pragma once

#include "ui/status_line.h"
#include "view/view_part.h"

#include <QColor>
#include <QRect>

class QLabel;
class QWidget;

namespace brimlo::gui {

// The status line under the panel: texts, colours and blinking come from the
// core's status line, drawn here.
class StatusLabel : public ViewPart, public ui::StatusLabelPort {
public:
    explicit StatusLabel(QWidget* host);

    // StatusLabelPort
    void setTextColor(ui::Rgb colour) override;
    void setText(const std::string& utf8) override;
    void setWhiteBackground() override;
    void placeLabel(int left, int top, int width, int height) override;
    void clientSize(int& width, int& height) override;

    QLabel* label() const { return m_label; }
    // The colour the text was last drawn in.
    QColor colour() const;
    // Keeps the label above the widgets made after it.
    void raise();

    void showLayout(agent::ViewLayout layout) override;
    void place(QSize size) override;

private:
    QWidget* m_host;
    QLabel* m_label = nullptr;
};

} // namespace brimlo::gui
