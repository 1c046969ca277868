#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

#include <sys/types.h>

struct stat;

// The one door through which every file and folder the client makes is made. It lies at the
// bottom of the libraries so that the media engine's record files, pictures and downloads pass
// it as the settings, the database's copies and the exports do.
//
// A file is made only in a folder that belongs to the client's user and in which no one else may
// write, never through a link at its last step and never in place of anything already there
// (O_CREAT | O_EXCL | O_NOFOLLOW in the folder opened once). A folder the client makes is 0700
// whatever the process's mask, and is never taken over from a link or another user. Whatever the
// door refuses it says why (reasonText), and the caller tells the operator as it tells any other
// refused write. The user is the process's effective user: root is held to the same rules, as it
// would otherwise pass every permission bit.
namespace KVFileDoor {

// The door's own refusals, beside the system's error numbers (which stay far below these).
enum Refusal {
    FolderOfAnotherUser = 0x4000,
    FolderOthersMayWrite,
    FolderLinkOfAnotherUser,
    FolderInForeignFolder,
    LinkAtName,
    NameTaken,
    NotAFile,
    FileOfAnotherUser,
    FileOthersMayWrite,
    FolderIsLink,
    NotTheFileMade,
};

// The words for a refusal of the door or an error number of the system.
QString reasonText(int code);

// Why the client may not make files in a folder of this status (0: it may). Its user's own, and
// no one else may write there: not others, and not a group other than the user's own private
// group (the one named after the user, with no other member).
int folderRefusal(const struct stat &st);
// Why a file of this status is not one the client can trust as its own (0: it is).
int ownFileRefusal(const struct stat &st);

// Opens a folder to make files in (O_DIRECTORY | O_CLOEXEC), or -1 with the reason in *error.
// The path may pass links of the user or root (the operator's own choice of folder); a link of
// another user anywhere on it is refused, and so is a folder held in a folder of another user
// that others may write (that user could move it away and put their own in its place). The
// folder is reached one part at a time, each opened in the one before without following a link
// (a link is judged and read through a descriptor of its own), so a name changed under the walk
// never brings in a folder that was not judged.
int openFolder(const QString &folder, int *error);

// Whether the drive of a folder takes new files, found by making one: an unnamed file
// (O_TMPFILE) that goes with its descriptor, so the try leaves nothing behind. The mount's
// flags are not asked: a loop drive remounted read-only has shown none. 0, or the reason
// (EROFS: a read-only drive; a door's refusal of the folder).
int tryMakeIn(const QString &folder);

// Makes the folder and every one missing above it, each 0700 whatever the mask, each made in the
// folder above opened once and then opened without following a link; a folder of the user's own
// left open to others is closed to them. The folder's descriptor, or -1 with *error.
int makeFolder(const QString &folder, int *error);
// As makeFolder, closing what it opened; false with *error (may be null).
bool makeFolderPath(const QString &folder, int *error = nullptr);

// A new file, its name free (nothing there, not even a dangling link), in a folder openFolder
// takes: written only by its user (`mode`, set whatever the mask). The descriptor (O_WRONLY
// unless `readWrite`) or -1 with *error.
int createNew(const QString &path, int *error, mode_t mode = 0600, bool readWrite = false);

// A file written whole. Where the drive offers it, its bytes go to an unnamed file (O_TMPFILE)
// in the target's folder, linked into place once complete: a kill before that leaves nothing
// at all. A file of the user's own in the target's place is replaced in one step by a rename,
// for which the finished file takes a name of the client's own (partialName) the moment
// before. A drive without unnamed files (FAT, exFAT, some network file systems) gets a copy
// under such a name from the start, made as createNew makes a file. Either name is held and
// written down first (KVPartialJournal), so that what a kill leaves is found and removed by the
// next write in that folder or the start-up clean-up. A copy made with `replace` false only
// ever takes a free name: anything at the target's name, even a dangling link, refuses it
// (NameTaken, LinkAtName), when it is made and again in the same step as the link or rename
// (never by a look before it).
struct Partial
{
    int folderFd = -1;
    int fd = -1;
    QByteArray name; // the copy's name while it has one (empty: an unnamed file)
    QByteArray target;
    QString targetPath; // as the caller named it, for what is said of a refusal
    bool replace = true;
};
bool createPartial(const QString &target, Partial *partial, int *error, mode_t mode = 0600,
                   bool replace = true);
// Why the name of `target` may not be replaced (0: it may): a link, anything but a regular file,
// or a file of another user is in its place. Nothing there: 0.
int replaceRefusal(int folderFd, const QByteArray &name);
// Syncs the copy, links or renames it into the target's place (refused as replaceRefusal says),
// closes it and syncs the folder. False with *error; before it is in place (*renamed false)
// the copy is then removed and the target untouched; after it only the folder's sync failed.
bool putInPlace(Partial *partial, int *error, bool *renamed = nullptr);
// Closes and removes the unfinished copy.
void dropPartial(Partial *partial);
// Appends bytes to the unfinished copy, a short write tried again so that the reason of the one
// that fails is the system's own (a write that takes nothing: EIO). False with *error, said as
// the door says a refusal; the copy stays for dropPartial.
bool writePartial(Partial *partial, const char *data, qint64 size, int *error);
// The one writer of whole files: createPartial, writePartial, putInPlace. Every whole file the
// client writes (settings, session, pictures, copies, exports) comes down to these three
// steps. False with *error; the target is then as it was.
bool writeWhole(const QString &target, const QByteArray &bytes, int *error, mode_t mode = 0600);
// Renames a finished file the client made (a partialName) over `to` in the same folder, refused
// as replaceRefusal says: the file (a regular file of the user's own, not through a link) is
// synced first, the folder after. False with *error; the file then keeps its name unless the
// rename itself failed (putInPlace drops the copy).
bool renameInPlace(const QString &from, const QString &to, int *error);
// Sets a file of the client's aside: renames `from` to the free name `to` in the same folder (a
// folder openFolder takes) and syncs the folder. Only a regular file of the user, a link, a FIFO
// or a socket is moved (each itself, never what it leads to; a folder, a device or another
// user's file at `from` is refused), and nothing at `to` is ever
// replaced: a name taken, even by a dangling link, refuses it (NameTaken, LinkAtName). Never a
// copy: another folder or drive is refused (EXDEV). False with *error; nothing moved then.
// The folder is synced after the move; a folder that cannot be synced does not undo it.
bool setAside(const QString &from, const QString &to, int *error);
// As setAside, trying `to` and then the names `nextName(n)` gives for n = 1, 2, ... while each
// is taken. The name the file now has, or empty with *error.
QString setAsideUnderFreeName(const QString &from, const QString &to,
                              const std::function<QString(int)> &nextName, int *error);

// Which file a name led to when the client made it: its drive and inode (0, 0: none), and its
// birth where the drive keeps it. Most drives give a removed file's inode to the next file made,
// so a file made later at the name has the same number but never the same birth.
struct FileIdentity
{
    quint64 device = 0;
    quint64 inode = 0;
    // Nanoseconds since the epoch; -1 where the drive keeps no birth.
    qint64 birthNs = -1;
    bool isValid() const { return device != 0 || inode != 0; }
    bool operator==(const FileIdentity &o) const
    {
        return device == o.device && inode == o.inode
            && (birthNs < 0 || o.birthNs < 0 || birthNs == o.birthNs);
    }
    bool operator!=(const FileIdentity &o) const { return !(*this == o); }
};
// The identity of the regular file of the user's own at `path`, its last step not a link;
// empty when there is none.
FileIdentity identityOf(const QString &path);
// Removes a file the client made and no longer needs, only while its name still leads to that
// very file (`made`, taken when it was made): a regular file of the user's own, not a link.
// Anything else at the name is left as it is (NotTheFileMade, LinkAtName, ...). False with
// *error; nothing removed then.
bool removeMadeFile(const QString &path, const FileIdentity &made, int *error = nullptr);

// ".vexa-partial-<the target's name>-<8 letters or digits>". The target's name is cut (whole
// UTF-8 characters) where the whole would pass the file system's limit for one name. The form
// alone proves nothing: an operator may name a file so.
QString partialName(const QString &targetName);
bool isPartialName(const QString &fileName);
// Removes the unfinished copies the door left in `folder`: those its journal there names
// (KVPartialJournal) that are still the very regular file of the user it made and that no
// writer holds. The names removed in *removed. Nothing else is touched, whatever its name.
int removePartials(const QString &folder, QStringList *removed = nullptr);

// Opens a file the client made, to read it: in its folder reached as openFolder reaches it, not
// through a link, a regular file, the user's own, and one no one else may write (a file of
// another user, or one anyone may write, is not the client's to trust). O_RDONLY | O_NONBLOCK | O_CLOEXEC, or -1 with *error.
int openOwnFile(const QString &path, int *error);
// As openOwnFile, for a file that holds what others must neither read nor change (settings
// with a login token, the database): the user's own file that others may read or write is
// first closed to its owner (read and write). Its mode before in *wasOpen (0: it was closed),
// the error number of a close that failed in *closeError (0: none); a file others may still
// write is then refused (FileOthersMayWrite), one they may only read is opened all the same.
int openOwnFileClosed(const QString &path, int *error, mode_t *wasOpen, int *closeError);

// As openOwnFile, to write (O_RDWR | O_NONBLOCK | O_CLOEXEC): asks the drive whether it takes
// writes to a file of the client's own (the database the library opened to read only). A link
// at its name is refused (LinkAtName), never followed.
int openOwnFileToWrite(const QString &path, int *error);

// What syncs a folder after a rename (the system's fsync); tests put a probe in its place.
using FolderSync = int (*)(int fd);
void setFolderSync(FolderSync sync);
// What renames in a folder (the system's renameat2); tests put a failing one in its place.
using Renamer = int (*)(int fromFolder, const char *from, int toFolder, const char *to,
                        unsigned flags);
void setRenamer(Renamer renamer);
// What makes an unnamed file in an opened folder (the system's O_TMPFILE open); tests put one
// in its place that answers as a drive without unnamed files does (EOPNOTSUPP).
using UnnamedMaker = int (*)(int folderFd, mode_t mode);
void setUnnamedMaker(UnnamedMaker maker);
// 0, or the error number of the sync (a file system that cannot sync folders: 0).
int syncFolder(int folderFd);

} // namespace KVFileDoor
