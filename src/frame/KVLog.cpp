#include "KVLog.h"

#include "KVLogStruct.h"
#include "KVLogWriter.h"
#include "PublishOnce.h"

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
    return publishOnce(s_pLog, [] {
        // Connected before it is published, so no thread can emit into a loose end.
        auto *created = new KVLog;
        connect(created, &KVLog::writeLog, KVLogWriter::instance(), &KVLogWriter::writeLogs);
        return created;
    });
}
