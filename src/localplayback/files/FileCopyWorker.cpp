#include "FileCopyWorker.h"

#include "VexaLog.h"
#include "WholeFileWriter.h"

#include <QDebug>
#include <QFileInfo>

bool FileCopyWorker::copyFile(const QString &from, const QString &to, bool replace,
                              const std::atomic_bool *stop)
{
    // Never over a file the operator did not confirm; a confirmed one stays as it was until the
    // new one is complete and on the disk.
    if (!replace && QFileInfo::exists(to))
        return false;
    QString error;
    if (WholeFileWriter::copyFile(from, to, &error, {}, stop))
        return true;
    if (stop && stop->load())
        return false; // the operator's stop, not a fault
    qCWarning(lcCommon) << "could not copy" << from << "to" << to << ":" << error;
    return false;
}

void FileCopyWorker::doCopy(const QString &from, const QString &to, bool replace)
{
    const bool copied = copyFile(from, to, replace, m_stop.get());
    emit copyFinished(copied, !copied && m_stop->load());
}
