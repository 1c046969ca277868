#pragma once

#include "SqlRead.h"

#include <QList>

class KVLocalRecordFileInfo;

// TLocalRecordFileInfo on the calling thread's connection; failures go to the debug output.
class KVLocalRecordFileInfoTable
{
public:
    // Sets the record's ID from the new row. A file the table has a row of already gets no
    // second one: the record takes that row's ID, and marks its times to be stored when only it
    // has them. A failure leaves the database's message in error.
    static bool insert(KVLocalRecordFileInfo *record, QString *error = nullptr);
    static bool updateTimes(const KVLocalRecordFileInfo *record, QString *error = nullptr);
    static bool remove(const KVLocalRecordFileInfo *record);
    // Every row, oldest SaveTime first; both times known marks the times as known. Makes the
    // paths unique first (once a process), folding the copies of a file an older database
    // holds into one row.
    static SqlRead<QList<KVLocalRecordFileInfo *>> loadAll();
    // Writes the drive marks of rows that had none (older versions), in one transaction.
    static bool storeDriveMarks(const QList<KVLocalRecordFileInfo *> &records);
};
