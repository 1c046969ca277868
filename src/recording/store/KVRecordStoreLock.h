#pragma once

#include <QRecursiveMutex>

// The innermost lock of local recording: the index's list of record files and the save paths
// with their flags. The recorder's thread and the GUI thread both read and change them. Held
// only for short bookkeeping: no signal is emitted, no other lock is taken and no file or
// database is touched under it.
namespace KVRecordStoreLock {
inline QRecursiveMutex &mutex()
{
    static QRecursiveMutex m;
    return m;
}
} // namespace KVRecordStoreLock
