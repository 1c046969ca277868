#pragma once

#include <QObject>

// The disk-space and loop-overwrite policy of local recording. On every recorder tick it
// measures the save path in use, marks it full below the reserve, moves recording to the next
// usable save path and, when none is left and loop recording allows it, deletes the oldest day
// of recordings on the full save paths. It keeps no state of its own: the save paths' flags
// and the current index live in the local record tree.
class KVLocalRecordFileMng : public QObject
{
    Q_OBJECT
public:
    static KVLocalRecordFileMng *instance();

    // The recorder's tick, on its thread, before it takes the local-recording mutex.
    void checkDisk(bool resting);
    // Once at start, from the recording state table (GUI thread).
    void initialCheck();

    bool noUsableSavePath() const;
    bool overwriteAllowed() const;
    // Free MB of the save path's volume; nothing when it cannot be measured.
    bool freeSpaceMB(int row, qint64 *freeMB) const;
    void checkCurrentPath();
    int nextUsablePathIndex();
    // Deletes every closed record file of the oldest day found on a full save path, then
    // measures those save paths again. False when nothing could be deleted.
    bool deleteOldestDay();

public slots:
    void dirFullNoRecordChanege(bool start);

signals:
    void switchLocalRecordFilepath();
    void DirFullSignal(bool goOn);
    void doWorkReq();

private:
    KVLocalRecordFileMng() = default;
    void moveTo(int next);
};
