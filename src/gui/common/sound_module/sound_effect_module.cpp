// The one piece of the program that needs Qt Multimedia, built as a module of
// its own: linking Qt Multimedia (and the audio and codec libraries it
// brings) into the program costs every start several milliseconds of
// loading and relocation, for sounds that are only played later, if at all.
#include <QSoundEffect>
#include <QUrl>

// An effect for `file`, owned by `parent`; the caller starts it with its
// play() slot. Loading begins here, and an effect asked to play before the
// file is loaded starts as soon as it is.
extern "C" Q_DECL_EXPORT QObject* brimloCreateSoundEffect(QObject* parent, const QString* file) {
    auto* effect = new QSoundEffect(parent);
    effect->setSource(QUrl::fromLocalFile(*file));
    return effect;
}
