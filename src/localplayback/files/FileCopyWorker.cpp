#include "FileCopyWorker.h"

#include "VexaLog.h"
#include "WholeFileWriter.h"

#include <QDebug>
#include <QFileInfo>

bool FileCopyWorker::copyFile(const QString &from, const QString &to, bool replace)
{
    // Never over a file the operator did not confirm; a confirmed one stays as it was until the
    // new one is complete and on the disk.
    if (!replace && QFileInfo::exists(to))
        return false;
    QString error;
    if (WholeFileWriter::copyFile(from, to, &error))
        return true;
    qCWarning(lcCommon) << "could not copy" << from << "to" << to << ":" << error;
    return false;
}

void FileCopyWorker::doCopy(const QString &from, const QString &to, bool replace)
{
    emit copyFinished(copyFile(from, to, replace));
}
