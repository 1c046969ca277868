#pragma once

#include "KVTreeModel.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

class KVLocalRecordFileInfo;
class KVLocalRecordFileInfosMng;

// Loop overwrite's choices, apart from the disks that carry them out: which recording goes next,
// in which order its row and its file go, and what the room that came back says. A recording is
// never left as a file without its row nor as a row without its file: its row goes first, and
// it comes back when the file will not go. A recording whose file or row cannot go is skipped
// and overwrite goes on with the next one: a file for the rest of the session, a row until the
// database had time to take deletions again.
class KVOverwritePolicy
{
public:
    // A refused row is skipped this long (monotonic ms): a lock or a full database passes.
    static constexpr qint64 kRowRetryMs = 30000;
    // Below this much deleted, what came back is not judged: the volume counts in blocks and
    // the recorder writes meanwhile.
    static constexpr qint64 kJudgeBytes = qint64(1) << 20;

    struct Choice
    {
        KVLocalRecordFileInfo *record = nullptr;
        int row = -1;          // the save path it lies on
        QString path;          // its file, with '/' separators
        // Nothing was chosen only because rows were refused a moment ago: overwrite waits,
        // it does not stop.
        bool waiting = false;
    };

    enum class Outcome {
        Deleted,      // row and file gone
        RowGone,      // its file was already gone from its drive: the row went
        RowRefused,   // the database kept the row: file kept, record skipped for a while
        FileRefused,  // the file would not go: its row written again, skipped for the session
        Away          // its file is missing and its drive is not there: nothing changed
    };

    // Which save paths loop overwrite may free: full, on their drive, not stopped.
    static bool mayFree(const SavePathInfo &path);
    // The save path whose folder holds the file, or -1.
    static int pathRowOf(const QList<SavePathInfo> &paths, const QString &filePath);
    // The oldest closed, available recording on a path that may be freed and not skipped now.
    // Call with the record store lock held (the records must stay alive).
    Choice choose(const QList<KVLocalRecordFileInfo *> &records, const QList<SavePathInfo> &paths,
                  qint64 nowMs) const;
    // Deletes the chosen recording, its row first. The record is destroyed (through the tree
    // when one exists) only when it left the index.
    Outcome remove(KVLocalRecordFileInfosMng *index, const Choice &choice, qint64 nowMs);
    // Whether the room that came back shows another program taking it as it is freed: less
    // than half of what was deleted, judged once enough was deleted.
    static bool takenByAnother(bool measured, qint64 reclaimedBytes, qint64 regainedBytes);
    // The path's overwrite state after a recording of `deletedBytes` went and the volume's free
    // bytes grew by `cameBackBytes` (`measured` false: the volume could not be measured):
    // overwrite goes on unless another program takes the room.
    static SavePathReclaim afterDeletion(const SavePathInfo &path, qint64 deletedBytes,
                                         bool measured, qint64 cameBackBytes);
    // Overwrite stopped on the path for the reason given, what it did so far kept.
    static SavePathReclaim stopped(const SavePathInfo &path, SavePathInfo::ReclaimStop why);

    bool skipped(const QString &path, qint64 nowMs) const;

private:
    QSet<QString> m_undeletable;
    QHash<QString, qint64> m_rowRefusedUntil;
};
