#pragma once

#include "QKVAdapter.h"

// A local play whose record file the engine opened before it starts, off the window's thread:
// the open reads the file's head and, without `lastUs` (the device time of its last frame), the
// whole of a file without an index. Null when the file does not play. The start takes the
// opened file over, whatever it answers; one never started is given back with
// QKVAdapterCloseLocalPlayFile.
void* QKVAdapterOpenLocalPlayFile(const char* path, qint64 lastUs);
void QKVAdapterCloseLocalPlayFile(void* opened);
// QKVAdapterStartLocalPlayHandle over `opened`, when it was opened for the file's path (null, or
// opened for another file: the start opens the file itself).
QPlayHandle QKVAdapterStartOpenedLocalPlay(int kind, const PlayWindowRecord* window,
                                           LocalPlayFileRecord* file, void* opened);
