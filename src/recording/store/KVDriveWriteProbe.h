#pragma once

#include <QString>

// Whether a save folder takes files, judged by a real write: a file made, written, synced and
// removed. The mount table and access() go by the mount's flags, and a drive the kernel turned
// read-only after an error (ext4's errors=remount-ro) keeps "rw" there while it refuses every
// write; a full or size-limited drive refuses only what is written.
class KVDriveWriteProbe
{
public:
    // What the probe writes: one page, the least a recording's next write needs.
    static constexpr int kProbeBytes = 4096;

    // 0 when the folder took the probe file, else the system's error number of the step that
    // was refused (the probe file is removed either way where the drive lets it).
    static int probe(const QString &folder);
    // The operator's words for a refusal: the system's own text for the error number.
    static QString reasonText(int error);
};
