#include "KVLog.h"

#include "KVLogStruct.h"
#include "KVLogWriter.h"

#include <QAtomicPointer>

namespace {
QAtomicPointer<KVLog> s_pLog;
}

KVLog::KVLog()
{
    qRegisterMetaType<KVLogStruct *>("KVLogStruct*");
}

KVLog *KVLog::instance()
{
    KVLog *log = s_pLog.loadAcquire();
    if (log)
        return log;
    // Connected before it is published, so no thread can emit into a loose end.
    auto *created = new KVLog;
    connect(created, &KVLog::writeLog, KVLogWriter::instance(), &KVLogWriter::writeLogs);
    if (!s_pLog.testAndSetOrdered(nullptr, created)) {
        delete created;
        return s_pLog.loadAcquire();
    }
    return created;
}
