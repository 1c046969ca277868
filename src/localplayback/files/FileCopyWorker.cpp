#include "FileCopyWorker.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

bool FileCopyWorker::copyFile(const QString &from, const QString &to, bool replace)
{
    if (!replace)
        return QFile::copy(from, to);
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    // The old target stays whole until the new one is complete.
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly))
        return false;
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = source.read(buffer, sizeof buffer);
        if (n < 0) {
            target.cancelWriting();
            break;
        }
        if (n == 0)
            break;
        if (target.write(buffer, n) != n) {
            target.cancelWriting();
            break;
        }
    }
    return target.commit();
}

void FileCopyWorker::doCopy(const QString &from, const QString &to, bool replace)
{
    emit copyFinished(copyFile(from, to, replace));
}
