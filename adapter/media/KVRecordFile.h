#pragma once

#include <QString>

// What a record file holds, read back with libavformat: the device times of its first and
// last frames, its frame count and picture size. For the file index, the players and tests.
struct KVRecordFile
{
    qint64 firstUs = 0;            // device time of the first frame (from the metadata)
    qint64 lastUs = 0;             // first + the last frame's offset
    qint64 frames = 0;
    int width = 0;
    int height = 0;

    // False for a file that cannot be read or holds no video.
    static bool probe(const QString& path, KVRecordFile* info, bool countFrames = true);
};
