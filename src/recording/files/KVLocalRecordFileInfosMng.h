#pragma once

#include <QDate>
#include <QList>
#include <QObject>

class KVGroupChannel;
class KVLocalRecordFileInfo;

// The index of the local recorder's files: one record per file, kept in step with
// TLocalRecordFileInfo, oldest first. It owns the records. The recorder adds records and stores
// their times on its thread, the disk policy removes them there, the GUI thread reads them; the
// list is guarded by the record store lock.
class KVLocalRecordFileInfosMng : public QObject
{
    Q_OBJECT
public:
    // Loads the table; rows whose file is gone leave the table and the index.
    explicit KVLocalRecordFileInfosMng(QObject *parent = nullptr);
    ~KVLocalRecordFileInfosMng() override;

    // The registry's index, else the one made last; null when none exists.
    static KVLocalRecordFileInfosMng *current();

    // Stores the record's row and lists it. A record whose row could not be stored is listed
    // all the same (its file must still be found and reclaimed) and stored again later.
    bool add(KVLocalRecordFileInfo *record);
    // A new record for a file the recorder has just started; marked as being written.
    KVLocalRecordFileInfo *create(const KVGroupChannel *channel, const QString &path);
    // Stores the closing times of the recorder's own record of the file and marks it closed.
    // A time of 0 (nothing recorded) leaves both unknown.
    void setTimes(KVLocalRecordFileInfo *record, qint64 startUs, qint64 endUs);
    // The same for the newest record of the channel whose times are unknown.
    void setTimes(const KVGroupChannel *channel, qint64 startUs, qint64 endUs);
    // Deletes the row and destroys the record; false (nothing changed) when the row stays.
    bool remove(KVLocalRecordFileInfo *record);
    // Deletes the row and takes the record out of the list; the caller destroys it.
    bool take(KVLocalRecordFileInfo *record);
    // The record with the smallest SaveTime (the first of equal ones), or null.
    KVLocalRecordFileInfo *oldestFile() const;

    QList<KVLocalRecordFileInfo *> records() const;
    QList<KVLocalRecordFileInfo *> filesOfDay(const QDate &day) const;
    int count() const;

private:
    void storeTimes(KVLocalRecordFileInfo *record);

    QList<KVLocalRecordFileInfo *> m_records;
};
