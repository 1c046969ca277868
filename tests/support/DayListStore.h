/*
 * Serves the playback store interface from one public table that the test fills directly. The
 * window lookup and the file count read that table; the build, clear, rebind and exchange calls
 * leave it as it is, and the other queries give fixed empty, null, zero, false or -1 answers.
 */
#pragma once

// A local playback store that holds hand-made day lists by window, as the local record tree
// hands them to the playback windows, bars and file manager; nothing else of the tree.

#include "KVLocalPlaybackStore.h"

#include <QHash>

class DayListStore : public KVLocalPlaybackStore
{
public:
    // Keyed by window number. The lists stay the test's to delete, and no entry may be null, since
    // countFilesInLists() dereferences each one.
    QHash<int, QList<LocalFileSpan *> *> lists;

    QAbstractItemModel *model() override { return nullptr; }
    QList<KVGroup *> groups() const override { return {}; }
    QList<KVGroupChannel *> checkedChannels() const override { return {}; }
    QStringList filesWithoutTimes(const QList<KVGroupChannel *> &) const override { return {}; }
    void setFileTimes(const QString &, qint64, qint64) override {}
    QList<QDate> recordDaysOfChannel(const KVGroupChannel *) override { return {}; }
    void buildAllDayFileLists(const QDate &) override {}
    void buildDayFileList(const KVGroupChannel *, const QDate &, int) override {}
    void clearFileLists() override {}
    // A window without an entry gives nullptr, which is distinct from a window with an empty list.
    QList<LocalFileSpan *> *fileSpansOfWindow(int window) const override
    {
        return lists.value(window);
    }
    void setWindowSlot(int, int) override {}
    void rebindWindow(const KVGroupChannel *, int) override {}
    void exchangeWindowSlots(int, int) override {}
    bool uncheckChannelOfWindow(int, KVGroupChannel *) override { return false; }
    bool addCheckedChannel(KVGroupChannel *) override { return false; }
    void clearChecks() override {}
    int nodeType(const QModelIndex &) const override { return 0; }
    QModelIndex indexForItem(KVGroupChannel *) const override { return {}; }
    void setLocalPlaybackOpen(bool) override {}
    int fileSlotOfChannel(const KVGroupChannel *) override { return -1; }
    QByteArray buildFileListRecords(int, int *count) override
    {
        *count = 0;
        return {};
    }
    // Counts matches, not distinct files: with paths {a, b}, window 0 listing a and window 1
    // listing a and b, the result is 3.
    int countFilesInLists(const QStringList &paths) const override
    {
        int n = 0;
        for (const QList<LocalFileSpan *> *list : lists) {
            for (const LocalFileSpan *span : *list)
                n += int(paths.count(span->path));
        }
        return n;
    }
};
