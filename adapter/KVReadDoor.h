#pragma once

#include <QString>

// The one way a file from outside (one the operator chose, typed or dropped, or a path a
// device is handed) is opened to read. It lies at the bottom of the libraries so that the
// media engine and the simulated devices open such files as the client's readers do.
//
// A path may name a FIFO (a plain open would wait for a writer for ever), a device, a socket
// or a folder. The open here never waits: it is made without blocking and the descriptor is
// kept only when it is a regular file; links are followed, as the operator may choose one.
namespace KVReadDoor {

// The descriptor (O_RDONLY | O_CLOEXEC, blocking reads), or -1 with *error: the system's
// error number, or KVFileDoor::NotAFile for anything but a regular file. `size`, when given,
// receives the file's size.
int openRegular(const QString &path, int *error = nullptr, qint64 *size = nullptr);

// Called with the path at the start of every open through the door: tests learn from it on
// which thread a file was touched. None by default; set before the opens it watches and reset
// after them.
using OpenWatch = void (*)(const QString &path);
void setOpenWatch(OpenWatch watch);

} // namespace KVReadDoor
