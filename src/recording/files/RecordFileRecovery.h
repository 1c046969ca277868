#pragma once

#include <QStringList>

#include <functional>

class KVLocalRecordFileInfosMng;

// What a start does for the record file index before anything lists it, so that the rows
// match the record files whatever ended the last session (a kill, a database that refused
// rows up to the exit, a drive that only looked like the save drive):
// - a row without times (its file was left open) gets the times its file holds;
// - a row whose file holds no frame leaves with its file: no recording is in it. Only the
//   recorder's own file (its name and day folder, its row, its save folder's mark, no link)
//   of no more than a few bytes read whole; a file that cannot be read stays with its row;
// - a record file of the recorder's own naming in a marked save folder without a row is
//   indexed again, its times read from the file. Such files are the rows the database
//   refused: each carries its channel and start in its name, its times in itself and its
//   drive's mark beside it, so nothing else needs to outlive the exit. One that holds the
//   recorder's header and no frame (killed before its first frame) is removed as a file
//   without a frame with its row is.
struct RecordFileRecovery
{
    int timesRead = 0;     // rows completed from their files
    int frameless = 0;     // files without a frame removed (with their rows, if any)
    int indexed = 0;       // files without a row indexed again
    // Asked to stop, the run ended between two files: what it had not reached is done by the
    // next start, nothing is left half done.
    bool stopped = false;

    // Files of no more than this many bytes may be judged to hold no frame: the writer's own
    // header and a group it never got out (a kill before the first group was flushed).
    static constexpr qint64 kFramelessMaxBytes = 64 * 1024;

    // `saveFolders` are the save folders to look through (those of drives that are there).
    // Nothing is indexed from a table that could not be read whole. `stop`, when given, is
    // asked between files and between steps (thousands of files on a slow drive outlast any
    // wait of the exit). The index must outlive the run.
    static RecordFileRecovery run(KVLocalRecordFileInfosMng *index,
                                  const QStringList &saveFolders,
                                  const std::function<bool()> &stop = {});
    // The record tree's save folders a start's run looks through (drives that are there and
    // carry the save folder's mark of their own). Read on the window's thread.
    static QStringList startFolders();
    // The start's run over startFolders().
    static RecordFileRecovery atStart(KVLocalRecordFileInfosMng *index);
};
