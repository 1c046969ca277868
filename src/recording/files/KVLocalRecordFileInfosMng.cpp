#include "KVLocalRecordFileInfosMng.h"

#include "RecordingLog.h"

#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVLocalRecordFileInfo.h"
#include "KVLocalRecordFileInfoTable.h"
#include "KVRecordClock.h"
#include "KVRecordStoreLock.h"
#include "KVTreeModel.h"
#include "MediaFileNames.h"
#include "Model_ServiceLocator.h"

#include <QDebug>
#include <QDirIterator>
#include <QHash>
#include <QSet>
#include <QFileInfo>
#include <QMutexLocker>

namespace {
KVLocalRecordFileInfosMng *g_last = nullptr;

// Whether files exist, answered from one listing per folder: the index holds a row per record
// file, often a hundred thousand, in a folder per day, and a stat for each costs seconds at
// start. A folder that cannot be listed is asked file by file.
class FolderListings
{
public:
    bool exists(const QString &path)
    {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0)
            return QFileInfo::exists(path);
        const QString folder = path.left(slash);
        auto it = m_folders.constFind(folder);
        if (it == m_folders.constEnd())
            it = m_folders.insert(folder, list(folder));
        if (!it->listed)
            return QFileInfo::exists(path);
        return it->names.contains(path.mid(slash + 1));
    }

private:
    struct Listing
    {
        bool listed = false;
        QSet<QString> names;
    };

    static Listing list(const QString &folder)
    {
        Listing l;
        const QFileInfo info(folder);
        // A missing folder is listed empty: its files are gone too.
        if (!info.exists()) {
            l.listed = true;
            return l;
        }
        if (!info.isDir() || !info.isReadable())
            return l;
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System);
        while (it.hasNext()) {
            it.next();
            l.names.insert(it.fileName());
        }
        l.listed = true;
        return l;
    }

    QHash<QString, Listing> m_folders;
};
} // namespace

KVLocalRecordFileInfosMng::KVLocalRecordFileInfosMng(QObject *parent)
    : QObject(parent)
{
    g_last = this;
    const QList<KVLocalRecordFileInfo *> loaded = KVLocalRecordFileInfoTable::loadAll();
    QList<KVLocalRecordFileInfo *> kept;
    kept.reserve(loaded.size());
    FolderListings present;
    for (KVLocalRecordFileInfo *r : loaded) {
        if (present.exists(r->filePath)) {
            kept.append(r);
            continue;
        }
        // Deleted outside the client: the row goes, or it would be reclaimed for ever.
        KVLocalRecordFileInfoTable::remove(r);
        delete r;
    }
    QMutexLocker lock(&KVRecordStoreLock::mutex());
    m_records = kept;
}

KVLocalRecordFileInfosMng::~KVLocalRecordFileInfosMng()
{
    if (KVTreeModel *tree = KVTreeModel::existing())
        tree->forgetRecordFiles();
    QList<KVLocalRecordFileInfo *> records;
    {
        QMutexLocker lock(&KVRecordStoreLock::mutex());
        records = std::exchange(m_records, {});
        if (g_last == this)
            g_last = nullptr;
    }
    qDeleteAll(records);
}

KVLocalRecordFileInfosMng *KVLocalRecordFileInfosMng::current()
{
    if (KVLocalRecordFileInfosMng *index = Model_ServiceLocator::getLocalRecordFileInfosMng())
        return index;
    return g_last;
}

bool KVLocalRecordFileInfosMng::add(KVLocalRecordFileInfo *record)
{
    if (!record)
        return false;
    const bool stored = KVLocalRecordFileInfoTable::insert(record);
    if (!stored)
        qCDebug(lcRecording) << "record file" << record->filePath
                             << "is not in the table yet; stored again when it closes";
    QMutexLocker lock(&KVRecordStoreLock::mutex());
    m_records.append(record);
    return stored;
}

KVLocalRecordFileInfo *KVLocalRecordFileInfosMng::create(const KVGroupChannel *channel,
                                                         const QString &path)
{
    auto *record = new KVLocalRecordFileInfo;
    if (channel) {
        record->ChannelId = channel->ID;
        if (const KVGroupDevice *gd = channel->groupDevice())
            record->GroupDevId = gd->ID;
        else
            record->GroupDevId = channel->GroupDeviceID;
    }
    record->filePath = path;
    record->setSaveTime(KVRecordClock::now());
    record->writing = true;
    add(record);
    return record;
}

void KVLocalRecordFileInfosMng::setTimes(KVLocalRecordFileInfo *record, qint64 startUs,
                                         qint64 endUs)
{
    if (!record)
        return;
    qCDebug(lcRecording) << "start time or end time " << startUs << endUs;
    {
        QMutexLocker lock(&KVRecordStoreLock::mutex());
        if (!m_records.contains(record))
            return;
        record->writing = false;
        if (startUs <= 0 || endUs <= 0)
            return;
        record->StartTime = MediaFileNames::deviceTimeToInstant(startUs);
        record->EndTime = MediaFileNames::deviceTimeToInstant(endUs);
        record->timesKnown = true;
    }
    storeTimes(record);
}

void KVLocalRecordFileInfosMng::setTimes(const KVGroupChannel *channel, qint64 startUs,
                                         qint64 endUs)
{
    if (!channel)
        return;
    KVLocalRecordFileInfo *found = nullptr;
    {
        QMutexLocker lock(&KVRecordStoreLock::mutex());
        for (int i = m_records.size() - 1; i >= 0; --i) {
            KVLocalRecordFileInfo *r = m_records.at(i);
            if (r->ChannelId == channel->ID && !r->timesKnown) {
                found = r;
                break;
            }
        }
    }
    setTimes(found, startUs, endUs);
}

void KVLocalRecordFileInfosMng::storeTimes(KVLocalRecordFileInfo *record)
{
    // Only the recorder's thread (or the GUI thread while the recorder is stopped) closes a
    // file, and the policy never takes a record before it is closed: the record is alive here.
    if (record->ID < 0) {
        if (!KVLocalRecordFileInfoTable::insert(record))
            qCDebug(lcRecording) << "record file" << record->filePath << "still not stored";
        return;
    }
    KVLocalRecordFileInfoTable::updateTimes(record);
}

bool KVLocalRecordFileInfosMng::take(KVLocalRecordFileInfo *record)
{
    if (!record)
        return false;
    if (record->ID >= 0 && !KVLocalRecordFileInfoTable::remove(record))
        return false;
    QMutexLocker lock(&KVRecordStoreLock::mutex());
    const int i = int(m_records.indexOf(record));
    if (i < 0)
        return false;
    qCDebug(lcRecording) << "index" << i << record->filePath;
    m_records.removeAt(i);
    return true;
}

bool KVLocalRecordFileInfosMng::remove(KVLocalRecordFileInfo *record)
{
    if (!take(record))
        return false;
    delete record;
    return true;
}

KVLocalRecordFileInfo *KVLocalRecordFileInfosMng::oldestFile() const
{
    QMutexLocker lock(&KVRecordStoreLock::mutex());
    KVLocalRecordFileInfo *oldest = nullptr;
    for (KVLocalRecordFileInfo *r : m_records) {
        if (!oldest || r->SaveTime < oldest->SaveTime)
            oldest = r;
    }
    return oldest;
}

QList<KVLocalRecordFileInfo *> KVLocalRecordFileInfosMng::records() const
{
    QMutexLocker lock(&KVRecordStoreLock::mutex());
    return m_records;
}

QList<KVLocalRecordFileInfo *> KVLocalRecordFileInfosMng::filesOfDay(const QDate &day) const
{
    QList<KVLocalRecordFileInfo *> list;
    QMutexLocker lock(&KVRecordStoreLock::mutex());
    for (KVLocalRecordFileInfo *r : m_records) {
        if (r->saveDay == day)
            list.append(r);
    }
    return list;
}

int KVLocalRecordFileInfosMng::count() const
{
    QMutexLocker lock(&KVRecordStoreLock::mutex());
    return int(m_records.size());
}
