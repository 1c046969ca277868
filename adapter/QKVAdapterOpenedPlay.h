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

// The files of a local play list opened ahead of its play, off the window's thread: each file's
// head (the format probe and what it decodes) and, for an entry without an end, the whole of a
// file without an index. Null when no file of the list plays. The entries are copied. The start
// takes the opened list over, whatever it answers; one never started is given back with
// QKVAdapterCloseLocalPlayFile.
void* QKVAdapterOpenLocalFileList(const LocalFileListRecord* list);
// QKVAdapterStartLocalFileListPlay over the list `opened` holds (null: the start opens the
// files itself, on the caller's thread).
QPlayHandle QKVAdapterStartOpenedLocalFileListPlay(const PlayWindowRecord* window,
                                                   LocalFileListRecord* list, void* opened);
