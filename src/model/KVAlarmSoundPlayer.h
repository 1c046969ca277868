#pragma once

#include <QString>

// Plays the alarm sounds, one at a time per alarm kind.
class KVAlarmSoundPlayer
{
public:
    virtual ~KVAlarmSoundPlayer() = default;
    // Whether the platform can play sound at all.
    virtual bool available() const = 0;
    // Stops and forgets the kind's previous sound, then plays the file once.
    virtual void play(int kind, const QString &path) = 0;
    // Stops and forgets the kind's sound, if any.
    virtual void stop(int kind) = 0;
    // Stops and forgets every sound.
    virtual void stopAll() = 0;
};
