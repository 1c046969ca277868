#pragma once

#include "KVSaveDriveIdentity.h"

#include <QDate>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>

#include "KVReadRetry.h"

#include <atomic>

class KVGroupChannel;
class KVLocalRecordFileInfo;

// The index of the local recorder's files: one record per file, kept in step with
// TLocalRecordFileInfo, oldest first. It owns the records. The recorder adds records and stores
// their times on its thread, the disk policy removes them there, the GUI thread reads them; the
// list is guarded by the record store lock.
//
// A row the database refuses (locked, read-only, full) is not lost: its record stays listed and
// the row is written again later; the operator is told once, on screen, until the rows are in.
// The rows of a drive that is away at start are kept, their records marked unavailable until
// the drive is back: a save folder with their drive's mark.
class KVLocalRecordFileInfosMng : public QObject
{
    Q_OBJECT
public:
    // Writes are tried again at most this often (each may wait the database's busy time).
    static constexpr int kRetryMs = 30000;

    // Loads the table; rows whose file is gone from the drive it was written on (see
    // fileGoneFromItsDrive) leave the table and the index. Any other missing file lies on a
    // drive that is away (no save folder, an empty mount point, another drive mounted in its
    // place): its row stays. A table that cannot be read whole is reported on screen and left
    // as it is: no row leaves and no mark is stored from a part read. It is read again by a
    // KVReadRetry, asked from the recorder's tick off the GUI thread, and its rows come in once
    // a read got it whole.
    explicit KVLocalRecordFileInfosMng(QObject *parent = nullptr);
    ~KVLocalRecordFileInfosMng() override;

    // The registry's index, else the one made last; null when none exists.
    static KVLocalRecordFileInfosMng *current();

    // Stores the record's row and lists it. A record whose row could not be stored is listed
    // all the same (its file must still be found and reclaimed) and stored again later.
    bool add(KVLocalRecordFileInfo *record);
    // The same for a file found without a row: listed and stored only when no record of its
    // path is listed, asked under the lock the list changes under (a start's recovery beside
    // a read again, another recovery or the index's teardown adds no second record). False,
    // nothing done, when its path is listed or the index is going; the caller keeps the record.
    bool addUnlisted(KVLocalRecordFileInfo *record);
    // Whether a record of the file is listed now.
    bool lists(const QString &path) const;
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
    // The available record with the smallest SaveTime (the first of equal ones), or null.
    KVLocalRecordFileInfo *oldestFile() const;

    // Writes the rows the database refused before (records without a row, times not stored),
    // stopping at the first refusal; unless `now`, at most once every kRetryMs. Runs where
    // files are closed: on the recorder's thread, or on the GUI thread while it is stopped.
    void storePending(bool now = false);
    // Records whose row lacks something.
    int pendingCount() const;
    // Records of a drive that was away whose drive is back: available again, or, when their
    // file is gone from it, out of the index.
    void refreshUnavailable();
    // Whether a record's missing file is gone from the drive it was written on, not merely on a
    // drive that is away or one that only looks the same: its save folder is there with the
    // record's drive mark and holds the file of a row of that mark written after it. A row
    // without a mark (older versions) is never shown gone. The one rule by which a row may go
    // with its file.
    bool fileGoneFromItsDrive(const KVLocalRecordFileInfo *record) const;
    // What the index holds in a save folder for the drive marked `mark`: its rows and those of
    // older versions without a mark, and whether a file one of them names is there. Not read
    // while the table could not be read.
    KVSaveDriveIdentity::FolderRows rowsInFolder(const QString &folder, const QString &mark) const;
    // The same of the current index; not read when there is none.
    static KVSaveDriveIdentity::FolderRows rowsInSaveFolder(const QString &folder,
                                                            const QString &mark);
    int unavailableCount() const;
    // Whether the table has been read whole (at start, or later by its read again); asked from
    // the recorder's thread too, read under the store lock it is written under.
    bool loaded() const;

    QList<KVLocalRecordFileInfo *> records() const;
    QList<KVLocalRecordFileInfo *> filesOfDay(const QDate &day) const;
    int count() const;

private:
    // Writes what the record's row lacks: the row itself, or its closing times. False, with the
    // database's message, when it was refused.
    static bool writeRecord(KVLocalRecordFileInfo *record, QString *error);
    // Writes the record's row now and then the others waiting.
    void store(KVLocalRecordFileInfo *record);
    void refused(const QString &error);
    // On the asking thread: the whole table with each row's file looked for, or an empty
    // hand-over with `error` set.
    KVReadRetry::HandOver readAgain(QString *error, const KVReadRetry::Stop &stop);
    // On this index's thread: the rows of a whole read not listed yet come in.
    void takeReadAgain(QList<KVLocalRecordFileInfo *> &read);

    // Under the store lock: counts one per listed record of each path (cleaned); empty and
    // closed once the index goes.
    void countPath(const KVLocalRecordFileInfo *record, int delta);

    QList<KVLocalRecordFileInfo *> m_records;
    QHash<QString, int> m_pathCounts;
    bool m_closed = false;
    // Written and read under the store lock: the recorder's thread asks it.
    bool m_loaded = false;
    QElapsedTimer m_lastRetry;
    // The operator was told of refused rows; told again only after they were all stored.
    std::atomic_bool m_refusalShown{false};
    KVReadRetry m_retry;
};
