#pragma once

#include "ui/status_line.h"

#include <QObject>
#include <QStringList>

#include <map>

class QSoundEffect;

namespace brimlo::gui {

// Status sounds on QSoundEffect. Playback is started and never waited for:
// without an audio device an effect never reports its end, so nothing here
// depends on one.
class SoundPlayer : public QObject, public ui::SoundPort {
    Q_OBJECT
public:
    explicit SoundPlayer(QObject* parent = nullptr);
    // Non-zero when the file exists and playback was asked for.
    int play(const std::string& path) override;
    // Every file asked for in this run, including missing ones.
    const QStringList& requested() const { return m_requested; }

private:
    std::map<QString, QSoundEffect*> m_effects;
    QStringList m_requested;
};

} // namespace brimlo::gui
