#pragma once

#include "KVOverwritePolicy.h"

#include <QObject>
#include <QString>

// The disk-space and loop-overwrite policy of local recording. On every recorder tick it
// measures every save path both ways (full, or usable again), moves recording to the next
// usable save path and, when none is left and loop recording allows it, deletes the oldest
// closed recording of the full save paths, one a tick, while recording goes on into the
// reserve. A file being written is never deleted, nor today's folder. Overwrite stops on a
// path when nothing closed is left or when what it deletes does not come back as free room
// (another program takes it), until the path has room again. The operator is told once when
// no save path can be used and once when one can again (toast and system-log row). The save
// paths' flags, the overwrite state and the current index live in the local record tree.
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
    // Overwrite runs first when no other path is usable; the path in use (`current`) is kept
    // while it is usable (loop overwrite frees it).
    int nextUsablePathIndex(int current = -1);
    // Deletes the oldest closed recording of a full save path whose overwrite has not stopped
    // (KVOverwritePolicy: its row, then its file) and measures what came back. False when
    // nothing was deleted.
    bool deleteOldestFile();

public slots:
    void dirFullNoRecordChanege(bool start);

signals:
    void switchLocalRecordFilepath();
    void DirFullSignal(bool goOn);
    void doWorkReq();

private:
    KVLocalRecordFileMng() = default;
    void moveTo(int next);
    void decide(bool resting);
    // Tells the operator once when no save path can be used, and once when one can again;
    // refusalToldIt: the refusal told this pass already said that recording waits.
    void tellOutage(bool refusalToldIt = false);
    // Tells once each save path whose drive refused a write (toast and system-log row): where
    // recording goes on, or that it waits. True when one told that recording waits.
    bool tellRefusals();
    // Tells once, with each chosen drive's own reason, that the data folder takes the
    // recordings because no drive does (again when the reasons change), and once that a drive
    // takes them again.
    void tellDataFolder();
    // The save path recording goes to now or next (-1: none).
    int goesOnRow() const;
    // The save path recording goes to after `current`: it, while it takes files (unless it is
    // the data folder and a drive takes files again), else a drive, else the data folder.
    static int goesOnFrom(int current);
    // Whether that is the data folder standing in for drives the operator chose.
    static bool inDataFolder(const QList<SavePathInfo> &paths, int goesOn);

    // What overwrite skips: files that would not go, rows the database kept.
    KVOverwritePolicy m_overwrite;
};
