#pragma once

#include <QObject>

class KVLogStruct;

// The one road of log records to the writer thread: emit writeLog with a record made without
// parent; the writer owns it from then on.
class KVLog : public QObject
{
    Q_OBJECT

public:
    // Created on first use, safely from any thread; connected to KVLogWriter::instance().
    static KVLog *instance();

signals:
    void writeLog(KVLogStruct *ls);

private:
    KVLog();
};
