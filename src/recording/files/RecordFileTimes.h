#pragma once

#include <QString>

// The device times of a record file's first and last frames, read from the file through the
// adapter's local player; false for a file that cannot be read or holds no frame.
bool readRecordFileTimes(const QString &path, qint64 *startUs, qint64 *endUs);

