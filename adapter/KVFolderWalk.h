#pragma once

#include <QString>

#include <sys/types.h>

struct stat;

// How the file door reaches a folder: one part of the path at a time, each opened in the folder
// opened before it and never through a link, so the folder judged is the folder used however
// the names change meanwhile. Only the door (KVFileDoor) calls these; it says their refusals.
// The door's own refusals (KVFileDoor::Refusal) or the system's error numbers come back.
namespace KVFolderWalk {

// Whether others than the user may write where this status says: others, or a group other
// than the user's own private group (named after the user, with no other member).
bool othersMayWrite(const struct stat &st);

// The folder that holds the opened one belongs to the user or root, or keeps what each one put
// in it apart (a sticky shared folder): a folder of another user could have its own folder
// moved in under the name the moment after the check.
int parentRefusal(int folderFd);

// Opens the folder `absolute` one part at a time, each part in the folder opened before it and
// never through a link (O_NOFOLLOW): what is checked is what is used, however the names change
// in the meantime. A link met on the way is opened itself, its owner judged and its text read from that
// one descriptor, then walked in its turn; a link of another user refuses the path. The parts on
// the way are opened only to pass (O_PATH: a folder the user may pass but not list is passed as
// the system passes it), the last one to read. *lastIsLink tells whether the path's own last
// part was a link. -1 with *error.
int walkToFolder(const QString &absolute, bool *lastIsLink, int *error);

// Opens the folder as walkToFolder does, its status in *st; -1 with *error.
int openChecked(const QString &folder, struct stat *st, int *error,
                bool *lastIsLink = nullptr);

// A folder to make a folder in: as openFolder, except that it may be root's, or a shared folder
// whose sticky bit keeps each one's entries their own.
int openParentToMakeIn(const QString &folder, int *error);

} // namespace KVFolderWalk
