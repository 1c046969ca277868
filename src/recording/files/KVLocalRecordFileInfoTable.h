#pragma once

#include <QList>

class KVLocalRecordFileInfo;

// TLocalRecordFileInfo on the calling thread's connection; failures go to the debug output.
class KVLocalRecordFileInfoTable
{
public:
    // Sets the record's ID from the new row.
    static bool insert(KVLocalRecordFileInfo *record);
    static bool updateTimes(const KVLocalRecordFileInfo *record);
    static bool remove(const KVLocalRecordFileInfo *record);
    // Every row, oldest SaveTime first; both times known marks the times as known.
    static QList<KVLocalRecordFileInfo *> loadAll();
};
