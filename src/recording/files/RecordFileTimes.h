#pragma once

#include <QString>

class KVLocalRecordFileInfosMng;

// The device times of a record file's first and last frames, read from the file through the
// adapter's local player; false for a file that cannot be read or holds no frame.
bool readRecordFileTimes(const QString &path, qint64 *startUs, qint64 *endUs);

// Start-up recovery of the index: a file whose session ended without closing it (the client
// killed, the machine down) kept a row without times, which no later start completed. Each
// such row not being written now gets the times its file holds, stored in the table. Returns
// how many rows were completed.
int closeUnfinishedRecordFiles(KVLocalRecordFileInfosMng *index);
