/*
 * Plays alarm sounds through Qt Multimedia, with at most one QSoundEffect for a kind. m_sounds
 * owns the effects through raw pointers, so whatever takes one out also stops and deletes it; the
 * destructor does this for those left.
 */
#include "KVQtAlarmSoundPlayer.h"

#include "AlarmSoundFile.h"
#include "VexaLog.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

KVQtAlarmSoundPlayer::~KVQtAlarmSoundPlayer()
{
    stopAll();
}

bool KVQtAlarmSoundPlayer::available() const
{
    return !QMediaDevices::audioOutputs().isEmpty();
}

void KVQtAlarmSoundPlayer::play(int kind, const QString &path)
{
    // take() gives null for a kind with no sound. The old sound ends even when the new path is
    // refused below.
    if (QSoundEffect *previous = m_sounds.take(kind)) {
        previous->stop();
        delete previous;
    }
    // The engine opens the file on its own: a FIFO, a device or a giant never reaches it.
    const QString why = AlarmSoundFile::refusal(path);
    if (!why.isEmpty()) {
        qCWarning(lcModel) << "alarm sound" << path << "not played:" << why;
        return;
    }
    auto *sound = new QSoundEffect;
    sound->setSource(QUrl::fromLocalFile(path));
    sound->setLoopCount(1);
    m_sounds.insert(kind, sound);
    sound->play();
}

void KVQtAlarmSoundPlayer::stop(int kind)
{
    if (QSoundEffect *sound = m_sounds.take(kind)) {
        sound->stop();
        delete sound;
    }
}

void KVQtAlarmSoundPlayer::stopAll()
{
    for (QSoundEffect *sound : std::as_const(m_sounds)) {
        sound->stop();
        delete sound;
    }
    // The map still holds the deleted pointers until this.
    m_sounds.clear();
}
