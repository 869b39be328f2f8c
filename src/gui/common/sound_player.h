#pragma once

#include "ui/status_line.h"

#include <QObject>
#include <QString>

#include <map>

namespace brimlo::gui {

// Status sounds on QSoundEffect. Playback is started and never waited for:
// without an audio device an effect never reports its end, so nothing here
// depends on one. The effects live in the sound module (next to the
// program), loaded at the first sound rather than at start-up.
class SoundPlayer : public QObject, public ui::SoundPort {
    Q_OBJECT
public:
    explicit SoundPlayer(QObject* parent = nullptr);
    // Non-zero when the file exists and playback was asked for; zero also
    // when the sound module cannot be loaded.
    int play(const std::string& path) override;

private:
    using CreateEffect = QObject* (*)(QObject* parent, const QString* file);
    CreateEffect createEffect();

    std::map<QString, QObject*> m_effects;
    CreateEffect m_create = nullptr;
    bool m_moduleTried = false;
};

} // namespace brimlo::gui
