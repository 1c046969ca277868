/*
 * Declares the playback page's store interface on top of the shared record tree, so the page can
 * work against KVLocalPlaybackStore without naming the tree. Windows and slots are plain numbers
 * here; a channel has to be checked before a day list can be built for it.
 */
#pragma once

#include "KVLocalPlaybackStore.h"

// The local record tree (KVTreeModel::instance()) as the local playback page sees it.
class KVTreeModelPlaybackStore : public KVLocalPlaybackStore
{
public:
    static KVTreeModelPlaybackStore *instance();

    QAbstractItemModel *model() override;
    QList<KVGroup *> groups() const override;
    QList<KVGroupChannel *> checkedChannels() const override;
    QStringList filesWithoutTimes(const QList<KVGroupChannel *> &channels) const override;
    void setFileTimes(const QString &path, qint64 firstUs, qint64 lastUs) override;
    QList<QDate> recordDaysOfChannel(const KVGroupChannel *channel) override;
    void buildAllDayFileLists(const QDate &day) override;
    void buildDayFileList(const KVGroupChannel *channel, const QDate &day, int window) override;
    void clearFileLists() override;
    // The list belongs to the tree. Fetch it again after clearFileLists, buildAllDayFileLists, a
    // buildDayFileList for another day or uncheckChannelOfWindow, as these can free it.
    QList<LocalFileSpan *> *fileSpansOfWindow(int window) const override;
    void setWindowSlot(int window, int slot) override;
    void rebindWindow(const KVGroupChannel *channel, int window) override;
    bool uncheckChannelOfWindow(int window, KVGroupChannel *channel) override;
    bool addCheckedChannel(KVGroupChannel *channel) override;
    void clearChecks() override;
    int nodeType(const QModelIndex &index) const override;
    QModelIndex indexForItem(KVGroupChannel *channel) const override;
    void setLocalPlaybackOpen(bool open) override;
    void exchangeWindowSlots(int first, int second) override;
    int fileSlotOfChannel(const KVGroupChannel *channel) override;
    QByteArray buildFileListRecords(int slot, int *count) override;
    int countFilesInLists(const QStringList &paths) const override;
};
