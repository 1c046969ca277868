#pragma once

#include "LocalFileSpan.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QModelIndex>
#include <QStringList>

class KVGroup;
class KVGroupChannel;
class QAbstractItemModel;

// What the local playback page needs of the local record tree, which local recording owns: the
// checkable tree of channels with record files, the days with recordings and the day lists the
// playback windows play. src/app installs local recording's implementation; until it does,
// the page shows an empty tree and finds nothing.
class KVLocalPlaybackStore
{
public:
    virtual ~KVLocalPlaybackStore() = default;

    // Not owned; null uninstalls.
    static void install(KVLocalPlaybackStore *store);
    static KVLocalPlaybackStore *current();

    // The tree model; it emits LocalRecordChannleCheckBoxChange() when the ticks change and
    // fileListsFreed() when the lists behind fileSpansOfWindow() went away.
    virtual QAbstractItemModel *model() = 0;
    virtual QList<KVGroup *> groups() const = 0;
    virtual QList<KVGroupChannel *> checkedChannels() const = 0;
    // The record files of the channels whose times must be read from the files before their
    // days and day lists are built (which never read a file): the page reads them off the
    // window's thread and gives the device times back with setFileTimes().
    virtual QStringList filesWithoutTimes(const QList<KVGroupChannel *> &channels) const = 0;
    virtual void setFileTimes(const QString &path, qint64 firstUs, qint64 lastUs) = 0;
    virtual QList<QDate> recordDaysOfChannel(const KVGroupChannel *channel) = 0;
    virtual void buildAllDayFileLists(const QDate &day) = 0;
    virtual void buildDayFileList(const KVGroupChannel *channel, const QDate &day, int window) = 0;
    virtual void clearFileLists() = 0;
    // Null while the window has no list; good until the lists are freed.
    virtual QList<LocalFileSpan *> *fileSpansOfWindow(int window) const = 0;
    virtual void setWindowSlot(int window, int slot) = 0;
    virtual void rebindWindow(const KVGroupChannel *channel, int window) = 0;
    // Two windows exchanged places: each position takes the other's list.
    virtual void exchangeWindowSlots(int first, int second) = 0;
    virtual bool uncheckChannelOfWindow(int window, KVGroupChannel *channel) = 0;
    virtual bool addCheckedChannel(KVGroupChannel *channel) = 0;
    virtual void clearChecks() = 0;
    // 0 invalid, 1 group, 2 device, 3 channel.
    virtual int nodeType(const QModelIndex &index) const = 0;
    virtual QModelIndex indexForItem(KVGroupChannel *channel) const = 0;
    virtual void setLocalPlaybackOpen(bool open) = 0;
    // The slot that holds the channel's day list, -1 when it has none. A window keeps it from
    // the search on: the checks (and with them the channel's position) are cleared after it.
    virtual int fileSlotOfChannel(const KVGroupChannel *channel) = 0;
    // The 296-byte file-list entries of a slot's day list; empty when it has none.
    virtual QByteArray buildFileListRecords(int slot, int *count) = 0;
    // How many entries of the windows' day lists are among the paths (the file manager warns
    // before deleting them).
    virtual int countFilesInLists(const QStringList &paths) const = 0;
};
