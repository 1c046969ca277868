/*
 * Reads the window's picture from disk once and keeps it for later callers until forget() drops
 * it.
 */
#include "WindowIcon.h"

#include "AppNames.h"
#include "RegularFile.h"
#include "VexaLog.h"

#include <QDebug>
#include <QFile>

namespace {

// Far beyond any icon: a file this large in its place is not the program's picture.
constexpr qint64 kMaxIconBytes = 4 * 1024 * 1024;

QPixmap &cached()
{
    static QPixmap picture;
    return picture;
}

} // namespace

namespace WindowIcon {

QPixmap pixmap()
{
    // A null picture means not loaded yet, so a failed read is tried again on the next call.
    QPixmap &picture = cached();
    if (!picture.isNull())
        return picture;
    QFile file;
    QString why;
    if (!openRegularFile(file, windowIconPath(), &why))
        return picture;
    // One byte past the limit is enough to tell a file too large from one of exactly 4194304
    // bytes.
    const QByteArray bytes = file.read(kMaxIconBytes + 1);
    if (bytes.size() > kMaxIconBytes || !picture.loadFromData(bytes))
        qCWarning(lcWidgets) << "the window's picture" << windowIconPath()
                             << "is not a picture the client can show";
    return picture;
}

QIcon icon()
{
    const QPixmap picture = pixmap();
    return picture.isNull() ? QIcon() : QIcon(picture);
}

void forget()
{
    cached() = QPixmap();
}

} // namespace WindowIcon
