#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// Thumbnails of the map pictures, kept in a hidden folder inside the E-Map folder so the grid
// need not decode every large floor plan at each start. An entry is named after the picture's
// path and size and carries the identity of the picture it was made from (path, time, size):
// a changed picture no longer matches and is made again; an unreadable entry is ignored.
namespace EmapThumbnailCache {

// The hidden cache folder inside the E-Map folder.
QString folder();
// The entry's file for a picture at a thumbnail size.
QString entryFor(const QString &picturePath, const QSize &size);
// The cached thumbnail made from the picture identified by sourceKey; null when there is none,
// it was made from another version of the picture, or it cannot be read.
QImage load(const QString &picturePath, const QSize &size, const QString &sourceKey);
// Writes the thumbnail atomically; false when the folder or the file cannot be written.
bool store(const QString &picturePath, const QSize &size, const QString &sourceKey,
           const QImage &thumbnail);
// Removes every entry of the picture (all sizes).
void remove(const QString &picturePath);

} // namespace EmapThumbnailCache
