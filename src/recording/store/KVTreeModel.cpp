/*
 * Keeps the list of local save paths, picks the one recorded on, and files the record files by
 * channel for the playback tree. A scan fills the list, the settings put the operator's choices on
 * it, and remeasureAll() then brings each row up to date through remeasure() and refreshOnline().
 * A row's flag is 2 when excluded, 1 when it has room and 0 when it has not. The list is shared
 * between threads under KVRecordStoreLock: methods copy what they need, release the lock to touch
 * disks or emit, then lock and check the row again. The files by channel are not under that lock.
 */
#include "KVTreeModel.h"

#include "RecordingLog.h"
#include "SavePathChecks.h"

#include "KVDriveWriteProbe.h"
#include "KVFileDoor.h"
#include "KVGroupChannel.h"
#include "KVLocalRecordFileInfo.h"
#include "Model_ServiceLocator.h"
#include "KVLocalRecordFileInfosMng.h"
#include "KVLogRecordMakers.h"
#include "KVMediaFiles.h"
#include "KVRecordClock.h"
#include "KVRecordStoreLock.h"
#include "KVRegistryNotices.h"
#include "KVSaveDriveProvider.h"
#include "KVSystemLog.h"
#include "KVTreeServices.h"
#include "LanguageTable.h"
#include "UserSettings.h"

#include <QDate>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSettings>
#include <QTableWidget>

#include <algorithm>

#include <cerrno>

using namespace SavePathChecks;

namespace {
KVTreeModel *g_tree = nullptr;

std::shared_ptr<KVSaveDriveProvider> &providerSlot()
{
    static std::shared_ptr<KVSaveDriveProvider> provider;
    return provider;
}

const QString kGroup = QStringLiteral("LocalRecordSaveMng");
const QString kIndexKey = QStringLiteral("LocalRecordSaveMng/curSavePathInfoIndex");

} // namespace

KVTreeModel *KVTreeModel::instance()
{
    // g_tree is set only once the constructor has returned, so existing() still gives null during
    // the first scan and to a callback that comes in that early.
    if (!g_tree)
        g_tree = new KVTreeModel;
    return g_tree;
}

KVTreeModel *KVTreeModel::existing()
{
    // Never builds the tree: the callbacks installed by the constructor use it, and a late
    // question from one of them must not bring back a tree that was destroyed.
    return g_tree;
}

void KVTreeModel::destroyInstance()
{
    delete g_tree;
    g_tree = nullptr;
}

void KVTreeModel::setDriveProvider(std::shared_ptr<KVSaveDriveProvider> provider)
{
    // The provider is asked for anew at each look at a drive, so one set here counts from the next
    // look on. The constructor already scans, so tests set theirs before the first instance().
    providerSlot() = std::move(provider);
}

std::shared_ptr<KVSaveDriveProvider> KVTreeModel::driveProvider()
{
    if (!providerSlot())
        providerSlot() = std::make_shared<KVStorageDriveProvider>();
    return providerSlot();
}

KVTreeModel::KVTreeModel()
    : QAbstractItemModel(nullptr)
{
    scanSaveDrives();
    // New record files are named in the current save path; the recorder's thread asks too.
    KVMediaFiles::setLocalRecordSavePathProvider([]() {
        // Looked up at each call, not captured, so that a question asked without a tree gets an
        // empty path instead of reaching a deleted object. The two playback callbacks below do the
        // same.
        KVTreeModel *tree = KVTreeModel::existing();
        return tree ? tree->recordingSavePath() : QString();
    });
    m_groupIcon = QIcon(iconPath(QStringLiteral("addgroup")));
    m_deviceIcon = QIcon(iconPath(QStringLiteral("device")));
    m_channelIcon = QIcon(iconPath(QStringLiteral("channel")));
    if (KVGroupsModel *groups = KVGroupsModel::current())
        connect(groups, &KVGroupsModel::modifyItemRequest, this,
                &KVTreeModel::modifyItemResponse);
    // The group model asks with its own channel nodes: they match the tree's by their IDs.
    auto checked = [](const KVGroupChannel *channel) {
        KVTreeModel *tree = KVTreeModel::existing();
        return tree && channel && tree->isChannelIdChecked(channel->GroupDeviceID, channel->ID);
    };
    KVLocalPlaybackLookup::install(checked, [](int key) {
        KVTreeModel *tree = KVTreeModel::existing();
        return tree && tree->hasRecordFiles(key);
    });
}

KVTreeModel::~KVTreeModel()
{
    for (LocalFileSlot &slot : m_fileSlots)
        freeSlotList(slot);
    m_checkedChannels.clear();
    clearTree();
    // The callbacks belong to the tree that instance() gave out; another tree going away must not
    // take them from it.
    if (g_tree != this)
        return;
    KVMediaFiles::setLocalRecordSavePathProvider(nullptr);
    KVLocalPlaybackLookup::install(nullptr, nullptr);
    g_tree = nullptr;
}

int KVTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

void KVTreeModel::rebuild()
{
    // Ticks do not survive a rebuild, and without a record index the tree ends up empty. Tree and
    // channel map are both refilled between the begin and the end of the reset, so views never see
    // one without the other.
    m_checkedChannels.clear();
    beginResetModel();
    clearTree();
    m_channelId2Path.clear();
    if (KVLocalRecordFileInfosMng *index = KVLocalRecordFileInfosMng::current()) {
        const QList<KVLocalRecordFileInfo *> records = index->records();
        for (KVLocalRecordFileInfo *r : records)
            addRecordFileToTree(r);
        for (KVLocalRecordFileInfo *r : records)
            indexRecordFile(int(r->ChannelId), r);
    }
    endResetModel();
}

void KVTreeModel::scanSaveDrives()
{
    bool first = false;
    {
        // Held only for this look at the list, since the scan itself touches disks. An empty list
        // means that no scan has filled it yet.
        QMutexLocker lock(&KVRecordStoreLock::mutex());
        first = m_savePathInfos.isEmpty();
    }
    if (first) {
        firstScan();
        // After the scan, because the settings only change rows that are already in the list.
        loadSavePathSettings();
        return;
    }
    // Both ways: a drive that filled is marked full, one with room again is usable again.
    remeasureAll();
}

void KVTreeModel::loadSavePathSettings()
{
    QList<QPair<QString, int>> saved;
    int index = -1;
    {
        // The settings are read into local copies in a block of their own, so their lock is
        // released before the store lock, the innermost one, is taken.
        UserSettingsLocker locker;
        SettingsFile *s = getUserSettings();
        const int n = s->beginReadArray(kGroup);
        for (int i = 0; i < n; ++i) {
            s->setArrayIndex(i);
            saved.append({s->value(QStringLiteral("Filepath")).toString(),
                          s->value(QStringLiteral("flag"), 0).toInt()});
        }
        s->endArray();
        index = s->value(kIndexKey, 0).toInt();
    }
    QMutexLocker lock(&KVRecordStoreLock::mutex());
    if (saved.isEmpty()) {
        // Nothing chosen yet: every drive taken may be used, a full one too (the policy
        // measures the one in use); one the system does not mount by itself stays offered.
        for (SavePathInfo &info : m_savePathInfos) {
            if (info.flag != 2)
                info.flag = 1;
        }
        m_curSavePathInfoIndex = -1;
        return;
    }
    for (const auto &element : std::as_const(saved)) {
        for (SavePathInfo &info : m_savePathInfos) {
            // Matched by drive and not by position, as drives may come up in another order. A
            // saved drive that is not there now is passed over, and a flag outside 0 to 2 leaves
            // the row as the scan made it.
            if (info.drive == element.first && element.second >= 0 && element.second <= 2)
                info.flag = element.second;
        }
    }
    // The index is a position, so it is checked against the list of now: a saved 2 with two rows
    // left becomes -1, and currentSavePathIndex() chooses afresh.
    m_curSavePathInfoIndex = index >= 0 && index < m_savePathInfos.size() ? index : -1;
}

bool KVTreeModel::saveSavePathSettings(QString *why)
{
    // Copied before the settings lock is taken, so the two locks are never held together here.
    const QList<SavePathInfo> list = savePaths();
    const int index = cachedSavePathIndex();
    UserSettingsLocker locker;
    SettingsFile *s = getUserSettings();
    // Removed first so that no rows of a longer, earlier list stay behind. The index key lies in
    // this same group, which is why it is written again after the array.
    s->remove(kGroup);
    s->beginWriteArray(kGroup, int(list.size()));
    for (int i = 0; i < list.size(); ++i) {
        s->setArrayIndex(i);
        s->setValue(QStringLiteral("Filepath"), list.at(i).drive);
        s->setValue(QStringLiteral("flag"), list.at(i).flag);
    }
    s->endArray();
    s->setValue(kIndexKey, index);
    return syncUserSettings(why);
}

void KVTreeModel::fillDiskTable(QTableWidget *table)
{
    if (!table)
        return;
    // Measured first, so the table shows the drives as they are now. Table rows and save path rows
    // have the same numbers, which setSavePathState() relies on.
    scanSaveDrives();
    const QList<SavePathInfo> list = savePaths();
    table->clear();
    table->setRowCount(int(list.size()));
    table->setColumnCount(4);
    table->setHorizontalHeaderLabels({getText(537), getText(538), getText(539), getText(540)});
    for (int r = 0; r < list.size(); ++r) {
        const SavePathInfo &info = list.at(r);
        auto *check = new QTableWidgetItem(QString::number(r + 1));
        check->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // A full drive (flag 0) stays ticked: the box shows the operator's choice, not whether
        // there is room.
        check->setCheckState(info.flag == 2 ? Qt::Unchecked : Qt::Checked);
        table->setItem(r, 0, check);
        // A folder deeper than its column shows its start and end, and whole as a tool tip.
        auto *path = new QTableWidgetItem(info.path);
        path->setToolTip(info.path);
        table->setItem(r, 1, path);
    }
    table->setColumnWidth(1, 200);
    showDiskFigures(table);
}

void KVTreeModel::setSavePathState(int row, int checkState)
{
    // Counted under the lock and emitted at the end without it, because no signal may go out while
    // the store lock is held.
    int signals_ = 0;
    if (checkState == Qt::Checked) {
        {
            // Ticked again after the operator excluded it: the drive mounted there now, even
            // another one than the client knew, is the one recorded on from now on.
            QMutexLocker lock(&KVRecordStoreLock::mutex());
            if (row >= 0 && row < m_savePathInfos.size() && m_savePathInfos.at(row).flag == 2
                && m_savePathInfos.at(row).otherDrive) {
                qCInfo(lcRecording) << "the drive now at" << m_savePathInfos.at(row).path
                                    << "is taken as its save drive";
                m_savePathInfos[row].identity = KVSaveDriveIdentity();
                m_savePathInfos[row].otherDrive = false;
                m_savePathInfos[row].olderCopy = false;
            }
            // No longer excluded: the measure below may make its folder and leave its mark.
            if (row >= 0 && row < m_savePathInfos.size() && m_savePathInfos.at(row).flag == 2)
                m_savePathInfos[row].flag = 0;
        }
        qint64 free = 0;
        // Called without the lock, as it looks at the disk and may make the folder and its mark.
        // The row is therefore checked again once the lock is back.
        const bool measured = measureFree(row, &free);
        QMutexLocker lock(&KVRecordStoreLock::mutex());
        if (row < 0 || row >= m_savePathInfos.size())
            return;
        if (measured && free > kReserveMB) {
            m_savePathInfos[row].flag = 1;
        } else {
            // Reached by a drive that could not be measured as well as by a full one; free space
            // of exactly the reserve counts as full.
            m_savePathInfos[row].flag = 0;
            if (row == m_curSavePathInfoIndex) {
                m_curSavePathInfoIndex = -1;
                ++signals_;
            }
        }
        // With no save path in use, a tick is a reason to choose again even if this row was not
        // the one in use before.
        if (m_curSavePathInfoIndex == -1)
            ++signals_;
    } else {
        QMutexLocker lock(&KVRecordStoreLock::mutex());
        if (row < 0 || row >= m_savePathInfos.size())
            return;
        m_savePathInfos[row].flag = 2;
        // Excluding the row in use clears the cached index, so the next currentSavePathIndex()
        // moves on to another row.
        if (row == m_curSavePathInfoIndex) {
            m_curSavePathInfoIndex = -1;
            ++signals_;
        }
    }
    for (int i = 0; i < signals_; ++i)
        emit curSavePathChangeReq();
}

int KVTreeModel::currentSavePathIndex()
{
    QMutexLocker lock(&KVRecordStoreLock::mutex());
    // The cached row is returned without a look at whether it is still usable; whoever finds it
    // unfit sets the index to -1. The helpers below lock again, which the recursive mutex allows.
    if (m_curSavePathInfoIndex != -1)
        return m_curSavePathInfoIndex;
    // A drive first; the data folder while none takes files.
    int i = usableDriveRow();
    if (i < 0)
        i = usableDataFolderRow();
    // May store -1 again when nothing is usable, so the search is repeated at the next call. With
    // the data folder in row 0, a full drive in row 1 and a usable one in row 2, the result is 2;
    // once row 2 is excluded it is 0.
    m_curSavePathInfoIndex = i;
    return i;
}

int KVTreeModel::usableDriveRow(int except) const
{
    QMutexLocker lock(&KVRecordStoreLock::mutex());
    for (int i = 0; i < m_savePathInfos.size(); ++i) {
        const SavePathInfo &info = m_savePathInfos.at(i);
        // The first match wins, so the order of the list is the order of preference. `except` lets
        // a caller look for a drive other than the one it is leaving.
        if (i != except && !info.dataFolder && info.usable())
            return i;
    }
    return -1;
}

int KVTreeModel::usableDataFolderRow() const
{
    QMutexLocker lock(&KVRecordStoreLock::mutex());
    for (int i = 0; i < m_savePathInfos.size(); ++i) {
        if (m_savePathInfos.at(i).dataFolder && m_savePathInfos.at(i).usable())
            return i;
    }
    return -1;
}

QString KVTreeModel::currentSavePath()
{
    // Held over both steps, so the index and the list it points into belong together.
    QMutexLocker lock(&KVRecordStoreLock::mutex());
    const int i = currentSavePathIndex();
    return i >= 0 && i < m_savePathInfos.size() ? m_savePathInfos.at(i).path : QString();
}

QString KVTreeModel::recordingSavePath()
{
    // Unlike currentSavePath(), this looks at the drive before giving the path out: an empty text
    // means that no file may be started there now. The look touches the disk and so comes before
    // the lock.
    const int i = currentSavePathIndex();
    if (i < 0 || !refreshOnline(i))
        return QString();
    QMutexLocker lock(&KVRecordStoreLock::mutex());
    return i < m_savePathInfos.size() ? m_savePathInfos.at(i).path : QString();
}

bool KVTreeModel::noUsableSavePath() const
{
    // An empty list also answers true.
    QMutexLocker lock(&KVRecordStoreLock::mutex());
    for (const SavePathInfo &info : m_savePathInfos) {
        if (info.usable())
            return false;
    }
    return true;
}

void KVTreeModel::recordFileDeleted(const QString &path)
{
    // The file lies in a day folder of its record folder.
    const QString folder = QDir::cleanPath(
        QFileInfo(QFileInfo(QDir::fromNativeSeparators(path)).absolutePath()).absolutePath());
    QMutexLocker lock(&KVRecordStoreLock::mutex());
    for (SavePathInfo &info : m_savePathInfos) {
        // For /a/rec/20250131/x.mp4 the folder compared is /a/rec. The flag is set without
        // measuring; the next remeasure() puts it back to 0 if the space gained is not enough. An
        // excluded row stays excluded.
        if (QDir::cleanPath(info.path) == folder && info.flag != 2) {
            info.flag = 1;
            qCDebug(lcRecording) << "record file deleted:" << path << "save path" << info.path
                                 << "usable again";
        }
    }
}

void KVTreeModel::removeEmptyDayFolders()
{
    // No change of the current directory: that is process-wide and this runs on the recorder's
    // thread.
    const QList<SavePathInfo> list = savePaths();
    // Today's folder stays, by the UTC date files are filed by and by the local one: the
    // recorder names its next file there at any moment.
    const QDateTime now = KVRecordClock::now();
    // Both names matter around midnight: at 01:30 on 2 March in a zone eight hours ahead of UTC,
    // files are still filed under 1 March, and both folders stay.
    const QStringList today = {now.toUTC().date().toString(QStringLiteral("yyyyMMdd")),
                               now.date().toString(QStringLiteral("yyyyMMdd"))};
    for (const SavePathInfo &info : list) {
        const QString folder = QDir::cleanPath(info.path);
        const QFileInfo fi(folder);
        if (!fi.exists() || !fi.isDir())
            continue;
        const QDir dir(folder);
        const QFileInfoList days = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QFileInfo &day : days) {
            // Only folders whose name reads as a date are day folders of the recorder; others in
            // the save folder are left alone, even when empty.
            if (!QDate::fromString(day.completeBaseName(), QStringLiteral("yyyyMMdd")).isValid()
                || today.contains(day.fileName()))
                continue;
            if (!QDir(day.absoluteFilePath()).isEmpty())
                continue;
            // rmdir takes only an empty folder, so a file that arrives after the check above makes
            // it fail and is not lost.
            if (!dir.rmdir(day.fileName()))
                qCDebug(lcRecording) << "rmdir file failure." << day.absoluteFilePath();
        }
    }
}

QList<SavePathInfo> KVTreeModel::savePaths() const
{
    QMutexLocker lock(&KVRecordStoreLock::mutex());
    // A copy, so callers can walk it and touch disks without the lock. Its row numbers may be out
    // of date by then, which is why the methods that take a row check it.
    return QList<SavePathInfo>(m_savePathInfos.begin(), m_savePathInfos.end());
}

int KVTreeModel::savePathCount() const
{
    QMutexLocker lock(&KVRecordStoreLock::mutex());
    return int(m_savePathInfos.size());
}

int KVTreeModel::savePathFlag(int row) const
{
    QMutexLocker lock(&KVRecordStoreLock::mutex());
    // -1 stands for a row that does not exist, apart from the real flags 0 to 2.
    return row >= 0 && row < m_savePathInfos.size() ? m_savePathInfos.at(row).flag : -1;
}

void KVTreeModel::setSavePathFlag(int row, int flag)
{
    QMutexLocker lock(&KVRecordStoreLock::mutex());
    // The cached index is left alone: a caller that takes the row in use out of use must reset it
    // too.
    if (row >= 0 && row < m_savePathInfos.size())
        m_savePathInfos[row].flag = flag;
}

int KVTreeModel::cachedSavePathIndex() const
{
    QMutexLocker lock(&KVRecordStoreLock::mutex());
    // The stored value as it is, -1 included; unlike currentSavePathIndex() it never makes a
    // choice, so saving the settings does not change the path in use.
    return m_curSavePathInfoIndex;
}

void KVTreeModel::setCachedSavePathIndex(int index)
{
    QMutexLocker lock(&KVRecordStoreLock::mutex());
    // Not checked against the list: currentSavePathIndex() hands on whatever is not -1, and the
    // methods that use it as a row check the range.
    m_curSavePathInfoIndex = index;
}

bool KVTreeModel::refreshOnline(int row)
{
    // Works on copies: the row is read under the lock, the drive is judged without it, and the
    // result is written back under it. Returns whether the known drive is there now, and false for
    // a row that does not exist.
    bool excluded = false;
    bool takesFiles = true;
    QString path;
    QString mountRoot;
    QString drive;
    KVSaveDriveIdentity identity;
    {
        QMutexLocker lock(&KVRecordStoreLock::mutex());
        if (row < 0 || row >= m_savePathInfos.size())
            return false;
        path = m_savePathInfos.at(row).path;
        mountRoot = m_savePathInfos.at(row).mountRoot;
        drive = m_savePathInfos.at(row).drive;
        identity = m_savePathInfos.at(row).identity;
        excluded = m_savePathInfos.at(row).flag == 2;
        takesFiles = m_savePathInfos.at(row).writable;
    }
    // The shared pointer keeps this provider alive through the whole look, even if another one is
    // set meanwhile.
    const std::shared_ptr<KVSaveDriveProvider> drives = driveProvider();
    bool online = drives->isOnDrive(path, mountRoot);
    // The drive is there, yet the folder lies on another file system: one mounted over it.
    const bool over = !online && drives->mountTable().contains(QDir::cleanPath(mountRoot))
                      && QFileInfo(path).isDir();
    bool other = false;
    bool changed = false;
    KVSaveDriveIdentity::Verdict refusedAs = KVSaveDriveIdentity::Same;
    if (online && excluded) {
        // Only looked at: the folder and the mark are made once the operator ticks it again.
        other = otherDriveThere(path, identity);
        online = !other;
    } else if (online) {
        // Works on the local copy of the identity and may make the folder and leave the mark. A
        // row last judged to take no files passes false as mayWrite, so nothing is tried on it
        // here; the real write in remeasure() decides when that ends.
        other = !KVSaveDriveIdentity::settle(*drives, path, &identity, &changed, false,
                                             &refusedAs, takesFiles);
        online = !other;
    }
    // Before the store lock is taken, since this takes the settings lock and writes a file.
    if (changed)
        KVSaveDriveIdentity::storeKnown(drive, identity);
    bool tell = false;
    {
        QMutexLocker lock(&KVRecordStoreLock::mutex());
        if (row >= m_savePathInfos.size())
            return false;
        SavePathInfo &info = m_savePathInfos[row];
        if (info.online != online)
            qCDebug(lcRecording) << "save path" << info.path
                                 << (online ? "is on its drive again" : "is not on its drive");
        // Must be read before otherDrive is overwritten below: the operator is told when another
        // drive first shows up, not at each later look that still finds it.
        tell = other && !info.otherDrive;
        // Written back only if this look changed it, so that an identity reset meanwhile by
        // setSavePathState() is not replaced by the old copy.
        if (changed)
            info.identity = identity;
        info.online = online;
        info.otherDrive = other;
        info.olderCopy = other && refusedAs == KVSaveDriveIdentity::OlderCopy;
        info.mountedOver = over;
    }
    if (tell)
        tellOtherDrive(path, other && refusedAs == KVSaveDriveIdentity::OlderCopy);
    return online;
}

bool KVTreeModel::measureFree(int row, qint64 *freeMB)
{
    // Without this check, the folder of a drive that went away would be measured on the disk its
    // mount point lies on. Nothing is stored here; remeasure() is the one that updates the row.
    if (!refreshOnline(row))
        return false;
    QString path;
    {
        QMutexLocker lock(&KVRecordStoreLock::mutex());
        if (row < 0 || row >= m_savePathInfos.size())
            return false;
        path = m_savePathInfos.at(row).path;
    }
    qint64 total = 0;
    return driveProvider()->measure(path, &total, freeMB);
}

bool KVTreeModel::remeasure(int row, qint64 *freeMB)
{
    QString path;
    {
        QMutexLocker lock(&KVRecordStoreLock::mutex());
        if (row < 0 || row >= m_savePathInfos.size())
            return false;
        path = m_savePathInfos.at(row).path;
    }
    qint64 total = 0;
    qint64 free = 0;
    // A row that is not on its known drive gets new figures but keeps its flag and its last
    // judgement on taking files, and the method returns false.
    if (!refreshOnline(row)) {
        // The figures are those of what is mounted there now: another file system over the
        // folder, or another drive, is measured; a drive away has none.
        bool measured = false;
        QString mountRoot;
        {
            QMutexLocker lock(&KVRecordStoreLock::mutex());
            if (row >= m_savePathInfos.size())
                return false;
            const SavePathInfo &info = m_savePathInfos.at(row);
            measured = info.mountedOver || info.otherDrive;
            mountRoot = info.mountRoot;
        }
        measured = measured
                   && driveProvider()->measure(QFileInfo(path).isDir() ? path : mountRoot,
                                               &total, &free);
        bool changed = false;
        {
            QMutexLocker lock(&KVRecordStoreLock::mutex());
            if (row < m_savePathInfos.size()) {
                SavePathInfo &info = m_savePathInfos[row];
                // Compared before the new figures are applied, so the signal goes out only on a
                // real change and not at every regular look. A drive that could not be measured
                // counts as 0 of 0.
                changed = info.totalMB != (measured ? total : 0)
                          || info.freeMB != (measured ? free : 0);
                applyMeasure(info, measured ? total : 0, measured ? free : 0);
            }
        }
        if (changed)
            emit savePathsChanged();
        return false;
    }
    // A failed measure leaves the row as it was, without a signal.
    if (!driveProvider()->measure(path, &total, &free))
        return false;
    const qint64 now = KVRecordClock::elapsedMs();
    bool probe = false;
    bool wasWritable = true;
    bool excluded = false;
    {
        QMutexLocker lock(&KVRecordStoreLock::mutex());
        const auto at = m_probedAt.constFind(path);
        // A real write is due when the folder was never tried, when kProbeMs has passed, or when
        // the clock reads less than the stored time, which would otherwise put the next try off
        // for long.
        probe = at == m_probedAt.cend() || now - at.value() >= kProbeMs || now < at.value();
        wasWritable = row < m_savePathInfos.size() && m_savePathInfos.at(row).writable;
        // A drive the operator excluded is not written to, not even to judge it or to make
        // its folder again.
        excluded = row < m_savePathInfos.size() && m_savePathInfos.at(row).flag == 2;
        probe = probe && !excluded;
    }
    // Between two real writes the last judgement holds while the folder is there.
    int error = 0;
    // When a write is due, its result decides. Otherwise a folder that passes the check is
    // writable only if it was before: with wasWritable false and no write due the result is false,
    // so a refusing drive comes back only through a real write.
    const bool writable = excluded
                              ? QFileInfo(path).isDir()
                              : folderTakesFiles(path, probe, &error) && (probe || wasWritable);
    QMutexLocker lock(&KVRecordStoreLock::mutex());
    if (row >= m_savePathInfos.size())
        return false;
    // Stored after a failed write too, so a refusing drive is tried once in the period and not at
    // every look.
    if (probe)
        m_probedAt.insert(path, now);
    SavePathInfo &info = m_savePathInfos[row];
    const bool changed = info.totalMB != total || info.freeMB != free
                         || info.writable != writable;
    applyMeasure(info, total, free);
    if (info.writable != writable)
        qCDebug(lcRecording) << "save path" << info.path
                             << (writable ? QStringLiteral("takes files again")
                                          : QStringLiteral("takes no files: ")
                                                + KVDriveWriteProbe::reasonText(error));
    if (writable && !info.writable) {
        // Taking files again: a later refusal is a new one, told again.
        info.refusal = 0;
        info.refusalTold = false;
    } else if (!writable && error != 0 && info.refusal != error) {
        // The same cause again keeps refusalTold, so one lasting refusal is told once; another
        // cause is told anew.
        info.refusal = error;
        info.refusalTold = false;
    }
    info.writable = writable;
    // Goes both ways, so a drive that filled and was cleared comes back without the operator. Only
    // an excluded row keeps its flag.
    if (info.flag != 2)
        info.flag = free > kReserveMB ? 1 : 0;
    if (free > kReserveMB) {
        // Room again: loop overwrite starts afresh the next time the drive fills.
        info.reclaimedBytes = 0;
        info.regainedBytes = 0;
        info.reclaiming = false;
        info.reclaimStop = SavePathInfo::NotStopped;
    }
    if (freeMB)
        *freeMB = free;
    // Released by hand, since the locker would otherwise still hold the mutex while the signal is
    // emitted.
    lock.unlock();
    if (changed)
        emit savePathsChanged();
    return true;
}

void KVTreeModel::remeasureAll()
{
    countStartedFiles();
    // Before the rows are counted, so that a row added here is measured in the same pass.
    takeNewDrives();
    const int n = savePathCount();
    for (int i = 0; i < n; ++i)
        remeasure(i);
}

int KVTreeModel::refuseWrite(const QString &filePath, int error)
{
    // The file lies in a day folder of its save path (or is the path itself).
    const QString file = QDir::cleanPath(QDir::fromNativeSeparators(filePath));
    int row = -1;
    QString path;
    {
        QMutexLocker lock(&KVRecordStoreLock::mutex());
        for (int i = 0; i < m_savePathInfos.size(); ++i) {
            const QString folder = QDir::cleanPath(m_savePathInfos.at(i).path);
            // The slash keeps /a/rec from claiming /a/rec2/x.mp4, which merely begins with the
            // same letters.
            if (file == folder || file.startsWith(folder + QLatin1Char('/'))) {
                row = i;
                path = m_savePathInfos.at(i).path;
                break;
            }
        }
    }
    if (row < 0)
        return -1;
    int probed = 0;
    // A real write at once, whatever the period says, and without the lock because it touches the
    // disk.
    const bool takes = folderTakesFiles(path, true, &probed);
    QMutexLocker lock(&KVRecordStoreLock::mutex());
    if (row >= m_savePathInfos.size())
        return -1;
    // The write just made counts for remeasure() as well, which will not repeat it until the
    // period has passed.
    m_probedAt.insert(path, KVRecordClock::elapsedMs());
    SavePathInfo &info = m_savePathInfos[row];
    // A file that would not start on a drive that takes files is no refusal of the drive.
    const int cause = error != 0 ? error : (takes ? 0 : probed);
    if (cause != 0)
        qCWarning(lcRecording) << "the drive refused a write of" << filePath << ":"
                               << KVDriveWriteProbe::reasonText(cause)
                               << (takes ? "; it still takes files" : "; it takes no files now");
    else
        qCWarning(lcRecording) << "the record file" << filePath
                               << "did not start, though its drive takes files";
    if (cause != 0 && cause != info.refusal) {
        info.refusal = cause;
        info.refusalTold = false;
    }
    // Only the judgement on taking files changes; flag and index are left to the caller, who gets
    // the row, or -1 when no save path holds the file.
    info.writable = takes;
    return row;
}

void KVTreeModel::setRefusalTold(int row)
{
    QMutexLocker lock(&KVRecordStoreLock::mutex());
    if (row >= 0 && row < m_savePathInfos.size())
        m_savePathInfos[row].refusalTold = true;
}

bool KVTreeModel::waitingForSpace() const
{
    QMutexLocker lock(&KVRecordStoreLock::mutex());
    for (const SavePathInfo &info : m_savePathInfos) {
        // Only rows that deleting files would bring back: an excluded drive, one that is away or
        // one that refuses writes gains nothing from more room.
        if (info.flag == 0 && info.online && info.writable)
            return true;
    }
    return false;
}

void KVTreeModel::setReclaim(int row, const SavePathReclaim &state)
{
    QMutexLocker lock(&KVRecordStoreLock::mutex());
    if (row < 0 || row >= m_savePathInfos.size())
        return;
    // The four values are set under one lock, so a reader never sees the counts of one step with
    // the stop reason of another. remeasure() clears them once there is room above the reserve.
    SavePathInfo &info = m_savePathInfos[row];
    info.reclaimedBytes = state.reclaimedBytes;
    info.regainedBytes = state.regainedBytes;
    info.reclaiming = state.reclaiming;
    info.reclaimStop = state.stop;
}

bool KVTreeModel::anySavePathChosen() const
{
    QMutexLocker lock(&KVRecordStoreLock::mutex());
    for (const SavePathInfo &info : m_savePathInfos) {
        // Asks for the operator's choice only: a drive that is full or away still counts as
        // chosen, though noUsableSavePath() may be true at the same time.
        if (info.flag != 2)
            return true;
    }
    return false;
}

bool KVTreeModel::outageTold() const
{
    QMutexLocker lock(&KVRecordStoreLock::mutex());
    return m_outageTold;
}

void KVTreeModel::setOutageTold(bool told)
{
    QMutexLocker lock(&KVRecordStoreLock::mutex());
    m_outageTold = told;
}

QString KVTreeModel::dataFolderTold() const
{
    QMutexLocker lock(&KVRecordStoreLock::mutex());
    return m_dataFolderTold;
}

void KVTreeModel::setDataFolderTold(const QString &told)
{
    QMutexLocker lock(&KVRecordStoreLock::mutex());
    m_dataFolderTold = told;
}

// ---------------------------------------------------------------- record files by channel

bool KVTreeModel::hasRecordFiles(int key) const
{
    // The key alone is enough, because delRecordFile() removes a channel's entry together with its
    // last file.
    return m_channelId2Path.contains(key);
}

void KVTreeModel::indexRecordFile(int key, KVLocalRecordFileInfo *file)
{
    // The record's ID is wider than the key. An ID of 4294967301 cut to an int gives 5, and this
    // check keeps that file from being listed under channel 5.
    if (!file || file->ChannelId != qint64(key))
        return;
    m_channelId2Path[key].append(file);
}

QList<KVLocalRecordFileInfo *> KVTreeModel::recordFilesOf(int key) const
{
    // A copy of the list, not of the files. value() adds no entry for an unknown channel, which
    // would make hasRecordFiles() wrongly say yes.
    return m_channelId2Path.value(key);
}

void KVTreeModel::forgetRecordFiles()
{
    // Only the map is emptied: the records are not deleted and the tree keeps its nodes.
    m_channelId2Path.clear();
}

void KVTreeModel::addRecordFile(KVLocalRecordFileInfo *file)
{
    if (!file)
        return;
    const int key = int(file->ChannelId);
    auto it = m_channelId2Path.find(key);
    // Only the first file of a channel changes the tree and is signalled; later ones just lengthen
    // the list.
    if (it != m_channelId2Path.end()) {
        it->append(file);
        return;
    }
    // Entered before the tree is updated and the signal goes out, so that a listener asking
    // hasRecordFiles() already gets yes.
    m_channelId2Path.insert(key, {file});
    addRecordFileUpdateTree(file);
    emit recordFilesChanged(key);
}

void KVTreeModel::delRecordFile(KVLocalRecordFileInfo *file)
{
    if (!file)
        return;
    const int key = int(file->ChannelId);
    auto it = m_channelId2Path.find(key);
    if (it == m_channelId2Path.end() || it->isEmpty())
        return;
    it->removeOne(file);
    qCDebug(lcRecording) << "del m_channelId2Path" << file->ChannelId << it->size();
    if (it->isEmpty()) {
        // Erased before the tree and the listeners hear of it, so they find the channel without
        // files. The iterator is not valid after this; the signal uses the key kept above.
        m_channelId2Path.erase(it);
        delRecordFileUpdateTree(file);
        emit recordFilesChanged(key);
    }
}

void KVTreeModel::dropRecordFile(KVLocalRecordFileInfo *file)
{
    if (!file)
        return;
    // Takes over the file: the caller must not use it after this call. Queued, so the map and the
    // tree change on the tree's own thread whichever thread calls, and the record is deleted only
    // after both have let go of it.
    QMetaObject::invokeMethod(
        this,
        [this, file]() {
            delRecordFile(file);
            delete file;
        },
        Qt::QueuedConnection);
}
