#pragma once

#include "KVAlarmSoundPlayer.h"

#include <QMap>

class QSoundEffect;

// The alarm sound player on Qt Multimedia: one sound effect per kind.
class KVQtAlarmSoundPlayer : public KVAlarmSoundPlayer
{
public:
    KVQtAlarmSoundPlayer() = default;
    ~KVQtAlarmSoundPlayer() override;

    bool available() const override;
    void play(int kind, const QString &path) override;
    void stop(int kind) override;
    void stopAll() override;

private:
    QMap<int, QSoundEffect *> m_sounds;
};
