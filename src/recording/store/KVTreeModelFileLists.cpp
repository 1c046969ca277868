// The day lists of local playback: which days hold recordings, the sorted files of one day per
// checked channel, the playback windows bound to them and the records the adapter plays.
#include "KVTreeModel.h"

#include "KVAdapterRecords.h"
#include "KVGroupChannel.h"
#include "KVLocalRecordFileInfo.h"
#include "MediaFileNames.h"
#include "KVRecordStoreLock.h"
#include "QKVAdapter.h"

#include <QFileInfo>
#include <QSet>
#include <QtEndian>

#include <cstddef>

namespace {

using MediaFileNames::copyUtf8;
using MediaFileNames::deviceTimeToInstant;
using MediaFileNames::instantToDeviceTime;

// Keeps the low 32 bits of the id, so two ids can share a key: 1 and 4294967297 both give 1. The
// loops over m_channelId2Path therefore compare file->ChannelId with the full ID as well.
int keyOf(qint64 id)
{
    return int(quint32(quint64(id)));
}

// Window numbers and slot numbers share the range 0 to kFileSlots - 1, so one test serves both.
// The -1 that stands for "not found" fails it.
bool validNumber(int n)
{
    return n >= 0 && n < KVTreeModel::kFileSlots;
}

// The row's own times, or those a look read from the file (both set while the row has none).
bool hasTimes(const KVLocalRecordFileInfo *file)
{
    return file->timesKnown || (file->StartTime.isValid() && file->EndTime.isValid());
}
} // namespace

// The paths whose times still have to be read, each listed once even when several rows or channels
// name it. setFileTimes is the other half and writes the times back by path.
QStringList KVTreeModel::filesWithoutTimes(const QList<KVGroupChannel *> &channels) const
{
    QStringList paths;
    for (const KVGroupChannel *channel : channels) {
        if (!channel)
            continue;
        for (const KVLocalRecordFileInfo *file : m_channelId2Path.value(keyOf(channel->ID))) {
            // A file the recorder left off no longer changes: read once. One it still writes
            // grows, and is read again.
            if (!file || file->ChannelId != channel->ID || file->timesKnown
                || (hasTimes(file) && !file->writing) || paths.contains(file->filePath))
                continue;
            paths.append(file->filePath);
        }
    }
    return paths;
}

// Gives the times read from a file to the rows that carry its path. timesKnown stays unset, so a
// file still being written is listed by filesWithoutTimes again and a later read can move its end
// forward.
void KVTreeModel::setFileTimes(const QString &path, qint64 firstUs, qint64 lastUs)
{
    // Equal times pass, as for a file with a single frame; a zero or negative first time, or an
    // end before the start, leaves the rows as they were.
    if (firstUs <= 0 || lastUs < firstUs)
        return;
    // The recorder closes rows on its own thread, under the store's lock.
    QMutexLocker lock(&KVRecordStoreLock::mutex());
    for (const QList<KVLocalRecordFileInfo *> &files : std::as_const(m_channelId2Path)) {
        for (KVLocalRecordFileInfo *file : files) {
            if (!file || file->timesKnown || file->filePath != path)
                continue;
            file->StartTime = deviceTimeToInstant(firstUs);
            file->EndTime = deviceTimeToInstant(lastUs);
        }
    }
}

// Keeps the list sorted by start. With both pointers set it takes over the span: it is either in
// the list afterwards or deleted, so after a false the caller must not touch it.
bool KVTreeModel::insertFileSpan(QList<LocalFileSpan *> *list, LocalFileSpan *span)
{
    if (!list || !span)
        return false;
    for (int i = 0; i < list->size(); ++i) {
        const LocalFileSpan *s = list->at(i);
        // Strict on both sides: with 10:00-11:00 listed, 10:15-10:30 is dropped, but 10:00-10:30
        // stays and goes behind it. A span that encloses the new one starts earlier, so in a
        // sorted list it is met before the place of insertion.
        if (s->start < span->start && span->end < s->end) {
            delete span;
            return false;
        }
        if (span->start < s->start) {
            list->insert(i, span);
            return true;
        }
    }
    list->append(span);
    return true;
}

bool KVTreeModel::isChannelChecked(const KVGroupChannel *channel) const
{
    return channel && m_checkedChannels.contains(const_cast<KVGroupChannel *>(channel));
}

// The limit is the number of file slots, so that a checked channel's position can serve as a slot
// number. Ticking a channel again while there is room succeeds without a signal.
bool KVTreeModel::addCheckedChannel(KVGroupChannel *channel)
{
    if (!channel || m_checkedChannels.size() >= kFileSlots)
        return false;
    if (m_checkedChannels.contains(channel))
        return true;
    m_checkedChannels.append(channel);
    emit LocalRecordChannleCheckBoxChange();
    return true;
}

// The days come in the order the rows first reach them, not sorted by date. If the first file of a
// day is gone from the disk, the day stays unmarked and its next file is tried.
QList<QDate> KVTreeModel::recordDaysOfChannel(const KVGroupChannel *channel)
{
    QList<QDate> days;
    if (!channel)
        return days;
    const QList<KVLocalRecordFileInfo *> files = m_channelId2Path.value(keyOf(channel->ID));
    // A day counts once one of its files exists; the disk is not asked again for that day.
    // Days are the operator's: local dates of the files' first frames.
    QSet<QDate> marked;
    for (KVLocalRecordFileInfo *file : files) {
        if (!file || file->ChannelId != channel->ID || !hasTimes(file))
            continue;
        if (marked.contains(file->StartTime.toLocalTime().date())
            || !QFileInfo::exists(file->filePath))
            continue;
        const QDate day = file->StartTime.toLocalTime().date();
        if (!marked.contains(day)) {
            marked.insert(day);
            days.append(day);
        }
    }
    return days;
}

// Starts from empty slots and gives each checked channel the window of its own position: the third
// one ticked goes to window 2.
void KVTreeModel::buildAllDayFileLists(const QDate &day)
{
    clearFileLists();
    const QList<KVGroupChannel *> channels = m_checkedChannels;
    for (int i = 0; i < channels.size(); ++i)
        buildDayFileList(channels.at(i), day, i);
}

void KVTreeModel::buildDayFileList(const KVGroupChannel *channel, const QDate &day, int window)
{
    const int p = m_checkedChannels.indexOf(const_cast<KVGroupChannel *>(channel));
    if (p < 0 || p >= kFileSlots)
        return;
    // The slots hold one day at a time and carry no date themselves. Without this clearing, the
    // reuse further down would hand out another day's list.
    if (day != m_playDay) {
        clearFileLists();
        m_playDay = day;
    }
    const int key = keyOf(channel->ID);
    // A search clears the ticks, so a channel dropped later takes a position whose slot may
    // still hold a searched window's list: it must not be handed that list, nor free it.
    int s = p;
    // Say A, B and C filled slots 0 to 2, the ticks were cleared and D is now ticked first. D has
    // position 0, but slot 0 holds A's list, so the search passes the three filled slots and gives
    // D slot 3 if that one is empty and unbound.
    if (m_fileSlots[p].files && m_fileSlots[p].channelId != key) {
        s = -1;
        // A slot can be bound and yet have no list, since releaseWindowFiles frees the files and
        // keeps the binding. Taking such a slot would make this channel's files appear in that
        // other window.
        const QList<int> bound = m_windowSlots.values();
        for (int q = 0; q < kFileSlots && s < 0; ++q) {
            if (m_fileSlots[q].files && m_fileSlots[q].channelId == key)
                s = q;
            else if (!m_fileSlots[q].files && !bound.contains(q))
                s = q;
        }
        if (s < 0)
            return;
    }
    LocalFileSlot &slot = m_fileSlots[s];
    // The list for this day is already built, so a second window only gets a binding to it. The
    // two then share one list, which slotIndexOfWindow reports as shared.
    if (slot.files) {
        bindWindow(window, s);
        return;
    }
    const QList<KVLocalRecordFileInfo *> files = m_channelId2Path.value(keyOf(channel->ID));
    if (files.isEmpty())
        return;
    // From here on the window has a list even if no file passes the checks below: empty, not null.
    // A channel without rows has returned above and leaves the window unbound.
    slot.files = new QList<LocalFileSpan *>;
    slot.channelId = key;
    bindWindow(window, s);
    for (KVLocalRecordFileInfo *file : files) {
        // The operator's day is a local date.
        if (!file || file->ChannelId != channel->ID
            || file->StartTime.toLocalTime().date() != day
            || !hasTimes(file) || !QFileInfo::exists(file->filePath))
            continue;
        // The lists are what the page shows and plays: local time.
        insertFileSpan(slot.files,
                       new LocalFileSpan{file->filePath, file->StartTime.toLocalTime(),
                                         file->EndTime.toLocalTime(), nullptr});
    }
}

// The slot owns its list, the spans and what hangs on their `more`. channelId keeps its old value,
// so it means something only while files is set, and readers test files first.
void KVTreeModel::freeSlotList(LocalFileSlot &slot)
{
    if (!slot.files)
        return;
    for (LocalFileSpan *span : *slot.files) {
        if (span->more)
            qDeleteAll(*span->more);
        delete span->more;
        delete span;
    }
    delete slot.files;
    slot.files = nullptr;
}

// The signal comes after the deletion: whoever holds a list or span pointer must drop it then, not
// read through it. m_playDay stays, so building the same day again does not clear twice.
void KVTreeModel::clearFileLists()
{
    for (LocalFileSlot &slot : m_fileSlots)
        freeSlotList(slot);
    m_windowSlots.clear();
    emit fileListsFreed();
}

// Null for a channel that is not checked, even while a slot still holds its list.
LocalFileSlot *KVTreeModel::slotOfChannel(const KVGroupChannel *channel)
{
    const int p = m_checkedChannels.indexOf(const_cast<KVGroupChannel *>(channel));
    if (!validNumber(p))
        return nullptr;
    // The slot that holds this channel's list wins over its position (see buildDayFileList).
    const int key = keyOf(channel->ID);
    for (LocalFileSlot &slot : m_fileSlots) {
        if (slot.files && slot.channelId == key)
            return &slot;
    }
    return &m_fileSlots[p];
}

LocalFileSlot *KVTreeModel::fileSlot(int slot)
{
    return validNumber(slot) ? &m_fileSlots[slot] : nullptr;
}

// Null when the window is out of range, unbound, or bound to a slot without a list. The list stays
// the model's and is valid until its slot is freed.
QList<LocalFileSpan *> *KVTreeModel::fileSpansOfWindow(int window) const
{
    if (!validNumber(window))
        return nullptr;
    auto it = m_windowSlots.constFind(window);
    if (it == m_windowSlots.constEnd() || !validNumber(it.value()))
        return nullptr;
    return m_fileSlots[it.value()].files;
}

// The first binding wins: a window that has one keeps it. setWindowSlot is the call that replaces
// a binding.
void KVTreeModel::bindWindow(int window, int slot)
{
    if (!validNumber(window) || !validNumber(slot) || m_windowSlots.contains(window))
        return;
    m_windowSlots.insert(window, slot);
}

void KVTreeModel::setWindowSlot(int window, int slot)
{
    if (!validNumber(window) || !validNumber(slot))
        return;
    m_windowSlots.insert(window, slot);
}

// -1 skips that half. By slot just one binding goes: with windows 0 and 1 both on slot 2,
// unbindWindow(-1, 2) leaves one of them bound.
void KVTreeModel::unbindWindow(int window, int slot)
{
    if (window != -1)
        m_windowSlots.remove(window);
    if (slot == -1)
        return;
    for (auto it = m_windowSlots.begin(); it != m_windowSlots.end(); ++it) {
        if (it.value() == slot) {
            m_windowSlots.erase(it);
            return;
        }
    }
}

int KVTreeModel::slotIndexOfWindow(int window, bool *shared) const
{
    if (shared)
        *shared = false;
    auto it = m_windowSlots.constFind(window);
    if (it == m_windowSlots.constEnd())
        return -1;
    // The count includes the window itself, so 1 means it is alone on the slot and 2 or more that
    // another window uses the same list.
    if (shared) {
        int bound = 0;
        for (int s : m_windowSlots)
            bound += s == it.value() ? 1 : 0;
        *shared = bound > 1;
    }
    return it.value();
}

void KVTreeModel::rebindWindow(const KVGroupChannel *channel, int window)
{
    const int p = m_checkedChannels.indexOf(const_cast<KVGroupChannel *>(channel));
    if (!channel || p < 0 || !m_windowSlots.contains(window))
        return;
    m_windowSlots.insert(window, p);
}

// Frees the list only when no other window is bound to it. The binding itself stays, and
// fileSpansOfWindow gives null for the window until a list is built in that slot again.
bool KVTreeModel::releaseWindowFiles(int window)
{
    bool shared = false;
    const int s = slotIndexOfWindow(window, &shared);
    if (shared || !validNumber(s))
        return false;
    freeSlotList(m_fileSlots[s]);
    emit fileListsFreed();
    return true;
}

bool KVTreeModel::uncheckChannelOfWindow(int window, KVGroupChannel *channel)
{
    if (!channel || !m_checkedChannels.removeOne(channel))
        return false;
    // Must come before the unbinding, as the slot is found through the window's binding. Later
    // channels have moved up one position by now while their lists stay put, which is why
    // slotOfChannel looks for the key first.
    releaseWindowFiles(window);
    unbindWindow(window, -1);
    emit LocalRecordChannleCheckBoxChange();
    return true;
}

void KVTreeModel::refreshPlaySpan()
{
    // Both ends start reversed so that the first span replaces them: 08:10-09:00 and 07:30-08:00
    // give 07:30-09:00. Without any span the start stays later than the end.
    m_spanStart = QTime(23, 59, 59);
    m_spanEnd = QTime(0, 0, 0);
    for (const LocalFileSlot &slot : m_fileSlots) {
        if (!slot.files)
            continue;
        for (const LocalFileSpan *span : *slot.files) {
            if (span->start.time() < m_spanStart)
                m_spanStart = span->start.time();
            if (span->end.time() > m_spanEnd)
                m_spanEnd = span->end.time();
        }
    }
}

QByteArray KVTreeModel::buildFileListRecords(const LocalFileSlot *slot, int *count) const
{
    if (count)
        *count = 0;
    if (!slot || !slot->files || slot->files->isEmpty())
        return QByteArray();
    const int n = slot->files->size();
    // One fixed-size record per span, in list order. The zero fill covers the bytes that no field
    // below writes.
    QByteArray buffer(n * kFileListEntrySize, '\0');
    for (int i = 0; i < n; ++i) {
        const LocalFileSpan *span = slot->files->at(i);
        char *record = buffer.data() + i * kFileListEntrySize;
        copyUtf8(record, span->path, 260);
        const qint64 startUs = instantToDeviceTime(span->start);
        const qint64 endUs = instantToDeviceTime(span->end);
        // Written byte by byte in little-endian order at the offset FileListEntry gives, so the
        // record is the same on any host. A change to that struct changes these records.
        qToLittleEndian(startUs, record + offsetof(FileListEntry, start));
        qToLittleEndian(endUs, record + offsetof(FileListEntry, end));
    }
    if (count)
        *count = n;
    return buffer;
}

// Counts matches, not distinct files: a path given twice counts twice, and so does a file found in
// two slots. Windows sharing a slot add nothing, since slots are walked.
int KVTreeModel::countFilesInLists(const QStringList &paths) const
{
    int n = 0;
    for (const LocalFileSlot &slot : m_fileSlots) {
        if (!slot.files)
            continue;
        for (const LocalFileSpan *span : *slot.files)
            n += int(paths.count(span->path));
    }
    return n;
}
