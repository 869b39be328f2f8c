#include "sound_player.h"

#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>

namespace brimlo::gui {

SoundPlayer::SoundPlayer(QObject* parent) : QObject(parent) {}

int SoundPlayer::play(const std::string& path) {
    const QString file = QString::fromStdString(path);
    m_requested.append(file);
    if (!QFileInfo(file).isFile())
        return 0;
    QSoundEffect*& effect = m_effects[file];
    if (!effect) {
        // One effect per file, loaded once; QSoundEffect starts playing as
        // soon as the file is loaded when play() came first.
        effect = new QSoundEffect(this);
        effect->setSource(QUrl::fromLocalFile(file));
    }
    effect->play();
    return 1;
}

} // namespace brimlo::gui
