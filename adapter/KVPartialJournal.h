#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

// What the file door left under a name in a folder: each named copy it makes (partialName) is
// held by an advisory lock (flock) as long as its writer lives and written down, with its
// inode and birth, in a journal in the same folder before it can be left behind. A kill drops the lock
// with the process, so the next write that ends in the folder, or the start-up clean-up, tells
// a copy left behind (its line names that very file and no one holds it) from one being
// written, removes the first and keeps the line of the second only. The journal so holds no
// more lines than copies being written, whatever earlier sessions left, and a file of the
// operator's that only looks like a copy (".vexa-partial-my notes.txt-Backup01") is never taken
// for one: only the file the line names by inode goes, and only while it has the birth written
// down (the drive gives a removed copy's inode number to the next file made there).
namespace KVPartialJournal {

// The journal's name in a folder.
QByteArray fileName();
// The copy `name`, open as `copyFd`, is about to be named in the folder (for `target`): held
// and written down. False, said in the log, when the journal could not be written (the copy is
// then a write like any other, only not cleaned up after a kill).
bool made(int folderFd, const QByteArray &name, int copyFd, const QString &target);
// Removes the copies the journal names that no writer holds any more and that are still the
// very regular file of the user written down, and the lines of copies gone; keeps the lines of
// copies being written. The journal goes with its last line. The names removed in *removed;
// a journal or a copy the drive would not give sets *error (may be null): lines that could not
// be judged stay.
int tidy(int folderFd, QStringList *removed = nullptr, int *error = nullptr);
// Whether the folder holds a journal at all (one look, no read).
bool present(int folderFd);
// When the file at `name` in the folder (an empty name: the open file `fd` itself) was made, in
// nanoseconds since the epoch, never through a link; -1 where the drive keeps no birth.
qint64 birthNs(int fd, const char *name);

} // namespace KVPartialJournal
