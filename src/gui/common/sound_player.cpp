/*
 * Plays status sounds through effects created by a separately loaded module. The module is
 * searched for once, at the first sound. One effect is cached per file and reused for each later
 * play of that file.
 */
#include "common/sound_player.h"

#include "common/module_paths.h"
#include "common/ui_trace.h"

#include <QFileInfo>
#include <QLibrary>

namespace brimlo::gui {

namespace {
constexpr const char* kModuleName = "libbrimlo_sound.so";
} // namespace

SoundPlayer::SoundPlayer(QObject* parent) : QObject(parent) {}

SoundPlayer::CreateEffect SoundPlayer::createEffect() {
    if (m_moduleTried)
        return m_create;
    // Marked before the search, so a missing module is warned about once and never searched for
    // again.
    m_moduleTried = true;
#ifdef BRIMLO_SOUND_MODULE
    const QStringList candidates = moduleCandidates(kModuleName, BRIMLO_SOUND_MODULE);
#else
    const QStringList candidates = moduleCandidates(kModuleName, nullptr);
#endif
    QString errors;
    for (const QString& path : candidates) {
        if (!QFileInfo::exists(path))
            continue;
        // The QLibrary object goes out of scope here, but Qt does not unload the library in the
        // destructor.
        QLibrary library(path);
        if (auto f = reinterpret_cast<CreateEffect>(library.resolve("brimloCreateSoundEffect"))) {
            // Kept loaded for the rest of the run: the effects' code lives there.
            m_create = f;
            return m_create;
        }
        // Errors from every candidate path are collected for the single warning below.
        errors += library.errorString() + QLatin1Char(' ');
    }
    qWarning("SoundPlayer: no sound module (%s); sounds stay silent. %s", kModuleName, qPrintable(errors));
    return nullptr;
}

int SoundPlayer::play(const std::string& path) {
    const QString file = QString::fromStdString(path);
    trace::sound(file);
    if (!QFileInfo(file).isFile())
        return 0;
    // operator[] inserts a null entry on first use. That entry stays null, and is retried later,
    // if creating the effect fails.
    QObject*& effect = m_effects[file];
    if (!effect) {
        CreateEffect create = createEffect();
        if (!create)
            return 0;
        // One effect per file, loaded once.
        effect = create(this, &file);
    }
    // Asked, not waited for.
    QMetaObject::invokeMethod(effect, "play");
    return 1;
}

} // namespace brimlo::gui
