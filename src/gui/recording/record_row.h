#pragma once

#include "view/view_part.h"

#include <QObject>
#include <QString>

#include <array>
#include <utility>

class QProgressBar;
class QToolButton;
class QWidget;

namespace brimlo::gui {

// The record buttons of the logged-in layout (start, pause, resume, end,
// cancel) and the progress bar under them, made the first time that layout
// shows (or an accessor asks).
class RecordRow : public QObject, public ViewPart {
    Q_OBJECT
public:
    enum Button { Start = 0, Pause, Resume, End, Cancel, Count };

    RecordRow(QWidget* host, QString programDir);

    // Draws `button` in its active or inactive look; both stay clickable
    // (when enabled), the cursor tells which acts.
    void setRecordButtonActive(int button, bool active);
    bool recordButtonActive(int button) const { return m_active.at(button); }
    // Whether the buttons take clicks at all.
    void setButtonsEnabled(bool on);
    bool buttonsEnabled() const { return m_enabled; }
    // Tooltips in button order (UTF-8), each naming the button's hotkey.
    void setTooltips(const std::array<QString, Count>& tips);
    QString tooltip(int button) const { return m_tips.at(button); }

    // The progress bar. A range of 0 to 0 is an empty bar: Qt would draw
    // it as a busy indicator.
    void setProgressRange(int low, int high);
    void setProgressPosition(int position);
    std::pair<int, int> progressRange() const { return {m_rangeLow, m_rangeHigh}; }
    int progressPosition() const { return m_position; }

    QToolButton* recordButton(int button);
    QProgressBar* progressBar();

    void showLayout(agent::ViewLayout layout) override;
    void place(QSize size) override;

signals:
    void recordButtonClicked(int button);

private:
    void ensureWidgets();
    void applyLook(int button);
    void applyProgress();
    void setVisible(bool on);
    void traceRow() const;

    QWidget* m_host;
    QString m_programDir;
    agent::ViewLayout m_layout = agent::ViewLayout::Start;
    bool m_made = false;
    bool m_enabled = true;
    std::array<QToolButton*, Count> m_buttons{};
    std::array<bool, Count> m_active{};
    std::array<QString, Count> m_tips;
    int m_rangeLow = 0, m_rangeHigh = 0, m_position = 0;
    QProgressBar* m_progress = nullptr;
};

} // namespace brimlo::gui
