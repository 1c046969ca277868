#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <sys/types.h>

// What the file door itself left unfinished in a folder: each copy it makes (partialName) is
// written down, with the copy's inode, in a journal in the same folder before its bytes are
// written, and the journal goes once no copy of this process is open there any more and it names
// none of another session. A session ended in the middle of a write leaves the journal behind;
// the start-up clean-up removes only
// the copies it names that are still that very file, so a file of the operator's that only looks
// like a copy (".vexa-partial-my notes.txt-Backup01") is never taken for one.
namespace KVPartialJournal {

struct Entry
{
    QByteArray name;
    dev_t device = 0;
    ino_t inode = 0;
};

// The journal's name in a folder.
QByteArray fileName();
// The copy `name`, open as `copyFd`, was made in the folder (for `target`): written down (false,
// said in the log, when the journal could not be written; the copy is then a write like any
// other, only not cleaned up after a kill).
bool made(int folderFd, const QByteArray &name, int copyFd, const QString &target);
// A copy this process made in the folder was put in place or removed: the journal goes with
// the last one, unless it names copies of another session.
void finished(int folderFd);
// The copies the journal of the folder names (none when there is no journal, or it is not the
// user's own regular file). A journal the drive would not give whole sets *error (may be null)
// to the reason: its lines are then unknown, never taken for none, and it must stay.
QList<Entry> read(int folderFd, int *error = nullptr);
// The journal of the folder removed, unless this process has a copy open there.
void clear(int folderFd);

} // namespace KVPartialJournal
