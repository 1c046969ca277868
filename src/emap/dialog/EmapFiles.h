#pragma once

#include <QPixmap>
#include <QString>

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

enum class CopyResult { Copied, FolderFailed, CopyFailed };
// Makes the folder when missing and copies source to target, which then gets read and write
// for its owner and user and read for others.
CopyResult copyPicture(const QString &source, const QString &target);
// Removes a picture that lies inside folder(); false when it is elsewhere or cannot be
// removed.
bool removePicture(const QString &path);
// The map picture at path, null when it cannot be read. Floor plans may be far larger than
// Qt's default guard for decoded images allows.
QPixmap loadPicture(const QString &path);

} // namespace EmapFiles
