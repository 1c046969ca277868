#include "KVLocalRecordFileInfosMng.h"

#include "RecordingLog.h"

#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVLocalRecordFileInfo.h"
#include "KVLocalRecordFileInfoTable.h"
#include "KVRecordClock.h"
#include "KVRecordStoreLock.h"
#include "KVRegistryNotices.h"
#include "KVSaveDriveIdentity.h"
#include "KVTreeModel.h"
#include "LanguageTable.h"
#include "MediaFileNames.h"
#include "Model_ServiceLocator.h"

#include <QDebug>
#include <QDirIterator>
#include <QHash>
#include <QSet>
#include <QFileInfo>
#include <QMutexLocker>
#include <QThread>

#include <algorithm>
#include <functional>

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

    // The drive mark in a save folder ("" when none or the folder is missing), read once.
    QString markOf(const QString &folder)
    {
        auto it = m_marks.constFind(folder);
        if (it == m_marks.constEnd())
            it = m_marks.insert(folder, KVSaveDriveIdentity::readMark(folder));
        return it.value();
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
    QHash<QString, QString> m_marks;
};

QString pathKey(const QString &path)
{
    return QDir::cleanPath(QDir::fromNativeSeparators(path));
}

// The save folder a record file lies in: the one that holds its day folder, and the drive's
// mark.
QString saveFolderOf(const QString &path)
{
    return QFileInfo(QFileInfo(path).absolutePath()).absolutePath();
}

// What deciding a missing file's fate needs of a row.
struct RowFacts
{
    QString path;
    QString mark;
    QDateTime saveTime;
};

QList<RowFacts> factsOf(const QList<KVLocalRecordFileInfo *> &records)
{
    QList<RowFacts> facts;
    facts.reserve(records.size());
    for (const KVLocalRecordFileInfo *r : records)
        facts.append({QDir::fromNativeSeparators(r->filePath), r->driveMark, r->SaveTime});
    return facts;
}

// Whether a save folder holds the file of a row of its drive's mark written after a given
// one: the present files of each folder's and mark's rows, found once and only when a row asks
// (missing files are few).
class LaterFiles
{
public:
    explicit LaterFiles(std::function<QList<RowFacts>()> rows) : m_rows(std::move(rows)) {}

    // Later by its SaveTime, the moment its file began (also for a row stored late after a
    // refusal, or indexed again at a start from its file's name): a file begun under a clock
    // set back proves nothing of the files before it.
    bool after(const KVLocalRecordFileInfo *record, FolderListings &present)
    {
        const QString key = saveFolderOf(QDir::fromNativeSeparators(record->filePath))
                            + QLatin1Char('\n') + record->driveMark;
        auto it = m_present.constFind(key);
        if (it == m_present.constEnd()) {
            if (!m_grouped) {
                for (const RowFacts &f : m_rows())
                    m_byKey[saveFolderOf(f.path) + QLatin1Char('\n') + f.mark].append(f);
                m_grouped = true;
            }
            QList<RowFacts> there;
            for (const RowFacts &f : m_byKey.value(key)) {
                if (present.exists(f.path))
                    there.append(f);
            }
            it = m_present.insert(key, there);
        }
        return std::any_of(it->cbegin(), it->cend(),
                           [&](const RowFacts &f) { return f.saveTime > record->SaveTime; });
    }

private:
    std::function<QList<RowFacts>()> m_rows;
    bool m_grouped = false;
    QHash<QString, QList<RowFacts>> m_byKey;
    QHash<QString, QList<RowFacts>> m_present;
};

enum class Fate { Present, Away, Gone };

// A missing file is gone only from the drive it was written on, and only once that drive is
// shown to be there: its save folder carries the row's mark and holds the file of a row of that
// mark written after it. A drive that only looks the same (a copy of the save drive made before
// the file was written, mounted in its place) holds none of those. A row of an older version
// has no mark: no drive can be shown to be its own, and it waits, as every row does anywhere
// else (no folder, an empty mount point, another drive in its place). A waiting row costs
// nothing: loop overwrite takes only available rows, and each start indexes again what the
// save folders hold.
Fate fateOf(const KVLocalRecordFileInfo *record, FolderListings &present, LaterFiles &later)
{
    const QString path = QDir::fromNativeSeparators(record->filePath);
    if (present.exists(path))
        return Fate::Present;
    if (record->driveMark.isEmpty())
        return Fate::Away;
    if (present.markOf(saveFolderOf(path)) != record->driveMark)
        return Fate::Away;
    return later.after(record, present) ? Fate::Gone : Fate::Away;
}

constexpr int kIndexNotReadText = 4649;
constexpr int kIndexRowsRefusedText = 4650;
constexpr int kIndexReadAgainText = 5014;
// A new row names the drive it was recorded on, read before the index's lock is taken: the
// read goes to the drive.
void markDrive(KVLocalRecordFileInfo *record)
{
    if (record->driveMark.isEmpty())
        record->driveMark = KVSaveDriveIdentity::readMark(
            saveFolderOf(QDir::fromNativeSeparators(record->filePath)));
}

} // namespace

KVLocalRecordFileInfosMng::KVLocalRecordFileInfosMng(QObject *parent)
    : QObject(parent)
    , m_retry(this, [this](QString *error, const KVReadRetry::Stop &stop) {
        return readAgain(error, stop);
    })
{
    g_last = this;
    SqlRead<QList<KVLocalRecordFileInfo *>> read = KVLocalRecordFileInfoTable::loadAll();
    const bool whole = read.ok();
    if (!whole) {
        // The rows stay as they are; files recorded now are indexed as usual.
        qCWarning(lcRecording) << "the record file index could not be read:" << read.error();
        KVRegistryNotices::showText(getText(kIndexNotReadText).arg(read.error()));
    }
    const QList<KVLocalRecordFileInfo *> loaded = read.take();
    QList<KVLocalRecordFileInfo *> kept;
    kept.reserve(loaded.size());
    FolderListings present;
    LaterFiles later([&loaded] { return factsOf(loaded); });
    QList<KVLocalRecordFileInfo *> unmarked;
    for (KVLocalRecordFileInfo *r : loaded) {
        switch (fateOf(r, present, later)) {
        case Fate::Present:
            // A row of an older version learns the mark of the drive its file is on.
            if (r->driveMark.isEmpty()) {
                const QString path = QDir::fromNativeSeparators(r->filePath);
                r->driveMark = present.markOf(saveFolderOf(path));
                if (!r->driveMark.isEmpty())
                    unmarked.append(r);
            }
            kept.append(r);
            break;
        case Fate::Away:
            r->available = false;
            kept.append(r);
            break;
        case Fate::Gone:
            // Deleted outside the client: the row goes, or it would be reclaimed for ever.
            // One the database keeps is read again next time. From a part read nothing is
            // written: the row waits, unavailable, until the drive is looked at again.
            if (!whole) {
                r->available = false;
                kept.append(r);
                break;
            }
            KVLocalRecordFileInfoTable::remove(r);
            delete r;
            break;
        }
    }
    if (!whole || !KVLocalRecordFileInfoTable::storeDriveMarks(unmarked)) {
        // Marked at the next start; until then they are only never taken for deleted.
        for (KVLocalRecordFileInfo *r : std::as_const(unmarked))
            r->driveMark.clear();
    }
    if (!whole)
        m_retry.start();
    QMutexLocker lock(&KVRecordStoreLock::mutex());
    m_records = kept;
    for (const KVLocalRecordFileInfo *r : std::as_const(m_records))
        countPath(r, 1);
    m_loaded = whole;
}

void KVLocalRecordFileInfosMng::countPath(const KVLocalRecordFileInfo *record, int delta)
{
    const QString key = pathKey(record->filePath);
    const int n = m_pathCounts.value(key) + delta;
    if (n > 0)
        m_pathCounts.insert(key, n);
    else
        m_pathCounts.remove(key);
}

KVReadRetry::HandOver KVLocalRecordFileInfosMng::readAgain(QString *error,
                                                            const KVReadRetry::Stop &stop)
{
    // Only the table and the drives here: the list is this index's, taken on its thread.
    QThread *ownerThread = thread();
    QList<KVLocalRecordFileInfo *> read = KVLocalRecordFileInfoTable::loadAll().take(error);
    if (!error->isEmpty()) {
        qCDebug(lcRecording) << "the record file index is still not read:" << *error;
        qDeleteAll(read);
        return {};
    }
    // Looked for off the GUI thread too: a hundred thousand rows take their time. A file gone
    // from its drive is left to refreshUnavailable, which deletes its row by the usual rule.
    // Asked between rows, as the start's recovery is: on a slow drive they outlast any wait of
    // the exit. Stopped, nothing of it comes in; it is read again at the next ask or start.
    FolderListings present;
    LaterFiles later([&read] { return factsOf(read); });
    for (KVLocalRecordFileInfo *r : std::as_const(read)) {
        if (stop && stop()) {
            *error = QStringLiteral("stopped when asked");
            qDeleteAll(read);
            return {};
        }
        r->available = fateOf(r, present, later) == Fate::Present;
    }
    for (KVLocalRecordFileInfo *r : std::as_const(read))
        r->moveToThread(ownerThread);
    auto rows = std::shared_ptr<QList<KVLocalRecordFileInfo *>>(
        new QList<KVLocalRecordFileInfo *>(read), [](QList<KVLocalRecordFileInfo *> *list) {
            qDeleteAll(*list);
            delete list;
        });
    return [this, rows] { takeReadAgain(*rows); };
}

void KVLocalRecordFileInfosMng::takeReadAgain(QList<KVLocalRecordFileInfo *> &read)
{
    int added = 0;
    {
        QMutexLocker lock(&KVRecordStoreLock::mutex());
        QSet<qint64> listed;
        for (const KVLocalRecordFileInfo *r : std::as_const(m_records)) {
            if (r->ID >= 0)
                listed.insert(r->ID);
        }
        QList<KVLocalRecordFileInfo *> merged;
        merged.reserve(m_records.size() + read.size());
        for (int i = 0; i < read.size();) {
            // A file a start's recovery indexed meanwhile is listed by its path.
            if (listed.contains(read.at(i)->ID)
                || m_pathCounts.contains(pathKey(read.at(i)->filePath))) {
                ++i;
                continue;
            }
            countPath(read.at(i), 1);
            merged.append(read.takeAt(i));
            ++added;
        }
        merged.append(m_records);
        // Oldest first, as at start; equal times keep the rows read before the new ones.
        std::stable_sort(merged.begin(), merged.end(),
                         [](const KVLocalRecordFileInfo *a, const KVLocalRecordFileInfo *b) {
                             return a->SaveTime < b->SaveTime;
                         });
        m_records = merged;
        m_loaded = true;
    }
    qCInfo(lcRecording) << "record file index read again:" << added << "rows came in";
    KVRegistryNotices::showText(getText(kIndexReadAgainText).arg(added));
}

KVLocalRecordFileInfosMng::~KVLocalRecordFileInfosMng()
{
    // A last try for rows the database refused; what it still refuses is lost with the process.
    if (pendingCount() > 0)
        storePending(true);
    if (KVTreeModel *tree = KVTreeModel::existing())
        tree->forgetRecordFiles();
    QList<KVLocalRecordFileInfo *> records;
    {
        QMutexLocker lock(&KVRecordStoreLock::mutex());
        records = std::exchange(m_records, {});
        m_pathCounts.clear();
        m_closed = true;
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
    markDrive(record);
    {
        QMutexLocker lock(&KVRecordStoreLock::mutex());
        m_records.append(record);
        countPath(record, 1);
    }
    store(record);
    return record->ID >= 0;
}

bool KVLocalRecordFileInfosMng::addUnlisted(KVLocalRecordFileInfo *record)
{
    if (!record)
        return false;
    markDrive(record);
    {
        QMutexLocker lock(&KVRecordStoreLock::mutex());
        if (m_closed || m_pathCounts.contains(pathKey(record->filePath)))
            return false;
        m_records.append(record);
        countPath(record, 1);
    }
    store(record);
    return true;
}

bool KVLocalRecordFileInfosMng::lists(const QString &path) const
{
    QMutexLocker lock(&KVRecordStoreLock::mutex());
    return m_pathCounts.contains(pathKey(path));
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
        if (startUs > 0 && endUs > 0) {
            record->StartTime = MediaFileNames::deviceTimeToInstant(startUs);
            record->EndTime = MediaFileNames::deviceTimeToInstant(endUs);
            record->timesKnown = true;
            record->timesPending = true;
        }
    }
    // Also without times: a record whose row was refused when its file began is written now,
    // so that its file is found and reclaimed.
    store(record);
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

bool KVLocalRecordFileInfosMng::writeRecord(KVLocalRecordFileInfo *record, QString *error)
{
    // The insert carries the times the record has by now, or, taking a row the table held
    // already, leaves the times it lacks pending.
    if (record->ID < 0 && !KVLocalRecordFileInfoTable::insert(record, error))
        return false;
    if (record->timesPending) {
        if (!KVLocalRecordFileInfoTable::updateTimes(record, error))
            return false;
        record->timesPending = false;
    }
    return true;
}

void KVLocalRecordFileInfosMng::store(KVLocalRecordFileInfo *record)
{
    // Only the recorder's thread (or the GUI thread while the recorder is stopped) writes
    // records, and the policy never takes one before it is closed: the record is alive here.
    QString error;
    if (!writeRecord(record, &error)) {
        qCDebug(lcRecording) << "record file" << record->filePath
                             << "is not in the table yet; stored again later";
        refused(error);
        return;
    }
    storePending();
}

void KVLocalRecordFileInfosMng::refused(const QString &error)
{
    if (m_refusalShown.exchange(true))
        return;
    qCWarning(lcRecording) << "record file rows refused, kept to be stored again:" << error;
    KVRegistryNotices::showText(getText(kIndexRowsRefusedText).arg(error));
}

void KVLocalRecordFileInfosMng::storePending(bool now)
{
    if (!now && m_lastRetry.isValid() && m_lastRetry.elapsed() < kRetryMs)
        return;
    QList<KVLocalRecordFileInfo *> pending;
    {
        QMutexLocker lock(&KVRecordStoreLock::mutex());
        for (KVLocalRecordFileInfo *r : std::as_const(m_records)) {
            if (r->ID < 0 || r->timesPending)
                pending.append(r);
        }
    }
    if (pending.isEmpty()) {
        m_refusalShown = false;
        return;
    }
    m_lastRetry.start();
    for (KVLocalRecordFileInfo *r : std::as_const(pending)) {
        QString error;
        if (!writeRecord(r, &error)) {
            // The next one would meet the same lock or the same full disk.
            refused(error);
            return;
        }
    }
    qCInfo(lcRecording) << pending.size() << "record file rows stored after a refusal";
    m_refusalShown = false;
}

int KVLocalRecordFileInfosMng::pendingCount() const
{
    QMutexLocker lock(&KVRecordStoreLock::mutex());
    return int(std::count_if(m_records.cbegin(), m_records.cend(),
                             [](const KVLocalRecordFileInfo *r) {
                                 return r->ID < 0 || r->timesPending;
                             }));
}

bool KVLocalRecordFileInfosMng::fileGoneFromItsDrive(const KVLocalRecordFileInfo *record) const
{
    FolderListings present;
    LaterFiles later([this] {
        QMutexLocker lock(&KVRecordStoreLock::mutex());
        return factsOf(m_records);
    });
    return fateOf(record, present, later) == Fate::Gone;
}

bool KVLocalRecordFileInfosMng::loaded() const
{
    QMutexLocker lock(&KVRecordStoreLock::mutex());
    return m_loaded;
}

KVSaveDriveIdentity::FolderRows KVLocalRecordFileInfosMng::rowsInFolder(const QString &folder,
                                                                        const QString &mark) const
{
    KVSaveDriveIdentity::FolderRows rows;
    if (!loaded())
        return rows;
    QString prefix = QDir::cleanPath(QDir::fromNativeSeparators(folder));
    if (!prefix.endsWith(QLatin1Char('/')))
        prefix += QLatin1Char('/');
    QStringList paths;
    {
        QMutexLocker lock(&KVRecordStoreLock::mutex());
        for (const KVLocalRecordFileInfo *r : m_records) {
            const QString path = QDir::fromNativeSeparators(r->filePath);
            if (path.startsWith(prefix) && (r->driveMark.isEmpty() || r->driveMark == mark))
                paths << path;
        }
    }
    rows.read = true;
    rows.rowsIn = !paths.isEmpty();
    FolderListings present;
    rows.filesThere = std::any_of(paths.cbegin(), paths.cend(),
                                  [&](const QString &p) { return present.exists(p); });
    return rows;
}

KVSaveDriveIdentity::FolderRows KVLocalRecordFileInfosMng::rowsInSaveFolder(const QString &folder,
                                                                            const QString &mark)
{
    const KVLocalRecordFileInfosMng *index = current();
    return index ? index->rowsInFolder(folder, mark) : KVSaveDriveIdentity::FolderRows();
}

void KVLocalRecordFileInfosMng::refreshUnavailable()
{
    QList<KVLocalRecordFileInfo *> away;
    {
        QMutexLocker lock(&KVRecordStoreLock::mutex());
        for (KVLocalRecordFileInfo *r : std::as_const(m_records)) {
            if (!r->available)
                away.append(r);
        }
    }
    if (away.isEmpty())
        return;
    FolderListings present;
    LaterFiles later([this] {
        QMutexLocker lock(&KVRecordStoreLock::mutex());
        return factsOf(m_records);
    });
    for (KVLocalRecordFileInfo *r : std::as_const(away)) {
        const Fate fate = fateOf(r, present, later);
        if (fate == Fate::Present) {
            QMutexLocker lock(&KVRecordStoreLock::mutex());
            r->available = true;
        } else if (fate == Fate::Gone && take(r)) {
            // The drive is back without this file: it was deleted while the drive was away.
            // The tree may list it; it lets go of it on its own thread.
            if (KVTreeModel *tree = KVTreeModel::existing())
                tree->dropRecordFile(r);
            else
                delete r;
        }
    }
}

int KVLocalRecordFileInfosMng::unavailableCount() const
{
    QMutexLocker lock(&KVRecordStoreLock::mutex());
    return int(std::count_if(m_records.cbegin(), m_records.cend(),
                             [](const KVLocalRecordFileInfo *r) { return !r->available; }));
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
    countPath(record, -1);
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
        // A drive that is away gives no age: its oldest day may be long gone from it.
        if (r->available && (!oldest || r->SaveTime < oldest->SaveTime))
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
