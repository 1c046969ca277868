/*
 * Passes the calls of the local playback page on to the one KVTreeModel and holds no state of its
 * own. Checks, file lists and window bindings all live in the tree, so a change made here is seen
 * by anyone else using it. Most methods forward a single call; exchanging two windows and turning
 * a channel into a slot number combine several. The file count is the exception in how it gets the
 * tree, as it does not create one.
 */
#include "KVTreeModelPlaybackStore.h"

#include "KVTreeModel.h"

namespace {
// The tree is made on first use, so a store survives a test dropping it.
KVTreeModel *tree()
{
    // Asked for on each call and not kept in the store, so no pointer to a dropped tree is left
    // behind.
    return KVTreeModel::instance();
}
} // namespace

KVTreeModelPlaybackStore *KVTreeModelPlaybackStore::instance()
{
    // A function-local static: made on the first call and kept until the program ends. Callers
    // must not delete it.
    static KVTreeModelPlaybackStore store;
    return &store;
}

QAbstractItemModel *KVTreeModelPlaybackStore::model()
{
    return tree();
}

QList<KVGroup *> KVTreeModelPlaybackStore::groups() const
{
    return tree()->groups();
}

QList<KVGroupChannel *> KVTreeModelPlaybackStore::checkedChannels() const
{
    return tree()->checkedChannels();
}

QStringList
KVTreeModelPlaybackStore::filesWithoutTimes(const QList<KVGroupChannel *> &channels) const
{
    return tree()->filesWithoutTimes(channels);
}

void KVTreeModelPlaybackStore::setFileTimes(const QString &path, qint64 firstUs, qint64 lastUs)
{
    tree()->setFileTimes(path, firstUs, lastUs);
}

QList<QDate> KVTreeModelPlaybackStore::recordDaysOfChannel(const KVGroupChannel *channel)
{
    return tree()->recordDaysOfChannel(channel);
}

void KVTreeModelPlaybackStore::buildAllDayFileLists(const QDate &day)
{
    tree()->buildAllDayFileLists(day);
}

void KVTreeModelPlaybackStore::buildDayFileList(const KVGroupChannel *channel, const QDate &day,
                                                int window)
{
    tree()->buildDayFileList(channel, day, window);
}

void KVTreeModelPlaybackStore::clearFileLists()
{
    tree()->clearFileLists();
}

QList<LocalFileSpan *> *KVTreeModelPlaybackStore::fileSpansOfWindow(int window) const
{
    return tree()->fileSpansOfWindow(window);
}

void KVTreeModelPlaybackStore::setWindowSlot(int window, int slot)
{
    tree()->setWindowSlot(window, slot);
}

void KVTreeModelPlaybackStore::rebindWindow(const KVGroupChannel *channel, int window)
{
    tree()->rebindWindow(channel, window);
}

bool KVTreeModelPlaybackStore::uncheckChannelOfWindow(int window, KVGroupChannel *channel)
{
    return tree()->uncheckChannelOfWindow(window, channel);
}

bool KVTreeModelPlaybackStore::addCheckedChannel(KVGroupChannel *channel)
{
    return tree()->addCheckedChannel(channel);
}

void KVTreeModelPlaybackStore::clearChecks()
{
    tree()->clearChecks();
}

int KVTreeModelPlaybackStore::nodeType(const QModelIndex &index) const
{
    return tree()->nodeType(index);
}

QModelIndex KVTreeModelPlaybackStore::indexForItem(KVGroupChannel *channel) const
{
    return tree()->indexForItem(channel);
}

void KVTreeModelPlaybackStore::setLocalPlaybackOpen(bool open)
{
    tree()->setLocalPlaybackOpen(open);
}

// Swaps what two windows show by swapping their slot numbers; no list is copied or freed, so span
// pointers stay valid.
void KVTreeModelPlaybackStore::exchangeWindowSlots(int first, int second)
{
    KVTreeModel *t = tree();
    // Both slots are read before either binding is removed, or the second half of the swap would
    // have nothing to go by. With window 0 on slot 2 and window 1 unbound, window 1 ends on slot 2
    // and window 0 unbound.
    const int a = t->slotIndexOfWindow(first);
    const int b = t->slotIndexOfWindow(second);
    t->unbindWindow(first, -1);
    t->unbindWindow(second, -1);
    if (a >= 0)
        t->setWindowSlot(second, a);
    if (b >= 0)
        t->setWindowSlot(first, b);
}

int KVTreeModelPlaybackStore::fileSlotOfChannel(const KVGroupChannel *channel)
{
    KVTreeModel *t = tree();
    const LocalFileSlot *slot = t->slotOfChannel(channel);
    // The number is the distance from slot 0, which works because the slots lie next to each other
    // in one array. An unchecked channel gives -1.
    return slot ? int(slot - t->fileSlot(0)) : -1;
}

QByteArray KVTreeModelPlaybackStore::buildFileListRecords(int slot, int *count)
{
    KVTreeModel *t = tree();
    // A slot number out of range becomes a null slot, which yields an empty buffer and a count of
    // 0.
    return t->buildFileListRecords(t->fileSlot(slot), count);
}

int KVTreeModelPlaybackStore::countFilesInLists(const QStringList &paths) const
{
    // Counting must not bring a tree into being: without one there are no lists, and the answer is
    // 0.
    KVTreeModel *t = KVTreeModel::existing();
    return t ? t->countFilesInLists(paths) : 0;
}
