#pragma once

#include "view/view_part.h"

#include <QObject>
#include <QString>

#include <array>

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

    QToolButton* recordButton(int button);
    QProgressBar* progressBar();

    void showLayout(agent::ViewLayout layout) override;
    void place(QSize size) override;

signals:
    void recordButtonClicked(int button);

private:
    void ensureWidgets();
    void applyLook(int button);
    void setVisible(bool on);

    QWidget* m_host;
    QString m_programDir;
    agent::ViewLayout m_layout = agent::ViewLayout::Start;
    bool m_made = false;
    bool m_enabled = true;
    std::array<QToolButton*, Count> m_buttons{};
    std::array<bool, Count> m_active{};
    QProgressBar* m_progress = nullptr;
};

} // namespace brimlo::gui
