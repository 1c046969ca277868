#pragma once

#include "KVFileDoor.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// The "E-Map" folder of map pictures beside the user settings, and the only place the E-map
// ever creates or removes files.
namespace EmapFiles {

// The settings directory (everything before the settings file's last "/").
QString settingsDir();
// settingsDir() + "/E-Map/".
QString folder();
// True when path names a file inside folder() (after resolving "." and "..").
bool insideFolder(const QString &path);

// The copy's file name for a map name: the name with path separators, "..", control and
// reserved characters replaced, then "." and the suffix (letters and digits only; none when
// nothing is left).
QString fileNameFor(const QString &mapName, const QString &suffix);
// folder() + name when no file has that name, else the name with " (n)" before the suffix for
// the first free n from 1: an existing picture is never overwritten.
QString freePath(const QString &fileName);

// A map picture is kept within these bounds, so that opening a map never decodes an absurd
// floor plan (16000 x 16000 took 13 s and 1.3 GB); its decode stays within one picture
// reading's limit (PictureReader::MaxDecodedBytes).
constexpr int MaxPictureSide = 8192;
constexpr qint64 MaxPictureBytes = 128LL * 1024 * 1024; // decoded, 4 bytes a pixel

// `size` shrunk (aspect kept) until no side is over MaxPictureSide and its decoded bytes are
// within MaxPictureBytes; unchanged when it already fits or is invalid.
QSize boundedPictureSize(const QSize &size);

// What a picture file the operator chooses may weigh: a floor plan at the largest size kept
// is far below it.
constexpr qint64 MaxImportFileBytes = 128LL * 1024 * 1024;

enum class CopyResult {
    Copied, ScaledDown, FolderFailed, CopyFailed, TooLarge,
    CannotOpen, NotAFile, FileTooLarge, NotAPicture, Cancelled
};
// The door of every picture the operator gives a map. The source must be a regular file (a
// FIFO, a device or a folder gives NotAFile at once) of at most MaxImportFileBytes, and must
// decode as a JPEG or PNG picture (by its bytes, not its name, through PictureReader) before
// anything is made. Then the folder is made when missing and the picture's own bytes (a PNG to
// its last chunk, a JPEG to its end marker: never what follows them, a hole or appended data)
// are copied to target, owner-only, in blocks (`goOn(done, total)` is asked before each; false
// cancels and leaves no copy); a picture whose end cannot be told is written as the picture it
// decodes to. A picture over the bounds is decoded, scaled down and written in its own format
// instead (ScaledDown; `original` and `stored` tell the sizes); one whose decode would not fit
// a reading's limit gives TooLarge. Never on the window's thread: callers there run it through
// EmapPictureCopy.
CopyResult copyPicture(const QString &source, const QString &target, QSize *original = nullptr,
                       QSize *stored = nullptr,
                       const std::function<bool(qint64, qint64)> &goOn = {});
// Removes a picture that lies inside folder(); false when it is elsewhere or cannot be
// removed.
bool removePicture(const QString &path);
// Removes a copy the client made inside folder() and no longer needs, only while its name still
// leads to the very file made (KVFileDoor::removeMadeFile). False with *error (may be null).
bool removeMadeCopy(const QString &path, const KVFileDoor::FileIdentity &made,
                    int *error = nullptr);
// Puts a copy the client made inside folder() in the place of the picture at `former` (in the
// same folder) in one step, while the copy's name still leads to the very file made. False
// with *error (may be null); the former picture is then as it was.
bool replacePicture(const QString &copy, const KVFileDoor::FileIdentity &made,
                    const QString &former, int *error = nullptr);
// What an export of the map pictures did.
struct Export
{
    bool ok = true;
    // The folder that could not be made, or the picture that could not be copied, and why.
    QString failedAt;
    QString why;
    // The copies put under another name ("floor (1).png") because a different file of the
    // same name was already in the folder.
    QStringList renamed;
};
// Copies every picture file of `source` (sub-folders skipped, by name) into `target`, made when
// missing. A file already in `target` is never written over: where it holds the same bytes the
// picture is there already; where it differs (the operator's own file) the copy takes the
// first free name freePath's way. Stops at the first failure, keeping what was copied.
Export exportPictures(const QString &source, const QString &target);

// A map picture as the window paints it: the picture at its bounded size and its miniature for
// the overview, both ready to paint (no conversion left for the window's thread).
struct MapPicture
{
    QImage picture;
    QImage miniature;
};
// The map picture at path into `shown`, null when it cannot be read: decoded, converted and its
// miniature of `miniatureSize` made off the window's thread under a progress window over
// `parent`, the window served meanwhile. A picture stored before the bounds existed is decoded
// scaled to fit them (said in the log), not refused. False when `parent` was deleted during the
// wait (its page closed): the caller returns at once without touching it.
[[nodiscard]] bool loadPicture(const QString &path, const QSize &miniatureSize, QWidget *parent,
                               MapPicture *shown);

} // namespace EmapFiles
