#pragma once

#include <QString>

// The door of every alarm sound file, the operator's choice or the default: the sound engine
// reads it in its own time, so it is looked at first. A regular file (the open never waits for
// a FIFO's writer) of at most MaxBytes that starts as a WAV file; anything else is refused.
namespace AlarmSoundFile {

// Far above a sound of a few seconds.
constexpr qint64 MaxBytes = 16LL * 1024 * 1024;

// Empty when `path` may be played; otherwise the reason in the operator's words.
QString refusal(const QString &path);

} // namespace AlarmSoundFile
