#pragma once

#include "KVSaveDriveIdentity.h"
#include "LocalFileSpan.h"

#include "KVGroupsModel.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <QDate>
#include <QHash>
#include <QMap>
#include <QTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QVector>

#include <memory>

class KVGroup;
class KVGroupChannel;
class KVGroupDevice;
class KVModel_Base;
class KVLocalRecordFileInfo;
class KVSaveDriveProvider;
class QTableWidget;

// One candidate place for local recordings: the record folder on one drive.
struct SavePathInfo
{
    QString path;          // the record folder, absolute, ending in "/"
    QString drive;         // what the settings remember it by: the volume's root, or the
                           // folder itself for the data folder's fallback
    QString mountRoot;     // the mount point whose file system the folder must lie on
    int flag = 1;          // 0 full, 1 usable, 2 excluded by the user
    bool online = true;    // its drive is mounted and holds the folder (not saved)
    // The drive the client knew there (saved apart from the choices); while another drive is
    // mounted in its place the path is not online and nothing is made or recorded there.
    KVSaveDriveIdentity identity;
    bool otherDrive = false;
    // The data folder's own record folder: always listed, it takes the recordings only while
    // no drive does, and gives them back to a drive that takes files again.
    bool dataFolder = false;
    // Its drive is mounted, but another file system is mounted over the save folder itself.
    bool mountedOver = false;
    // The other drive is an older copy of the known one (its mark, fewer files started).
    bool olderCopy = false;
    // A record file started there since the last tick: its generation is counted up.
    bool started = false;
    // The cause of the wait last told for this path (KVTreeModel::waitCause), 0 when none.
    int toldCause = 0;
    qint64 totalMB = 0;
    qint64 freeMB = 0;     // as measured
    qint64 usableMB = 0;   // free beyond the reserve, 0 when the drive is full
    bool writable = true;  // the folder is there (or could be made) and takes files
    // The error number of the last write the drive refused there (a recording's or the
    // probe's), 0 when none; kept while the path takes no files, and for a refusal of size
    // alone (the drive still takes new files). Told once a cause.
    int refusal = 0;
    bool refusalTold = false;
    // Loop overwrite on this path since it last had room: what the deleted files held, and
    // what the volume gave back for them (another program may take it first).
    qint64 reclaimedBytes = 0;
    qint64 regainedBytes = 0;
    // Below the reserve, loop overwrite frees room and recording goes on into the reserve.
    bool reclaiming = false;
    enum ReclaimStop { NotStopped = 0, NothingToDelete = 1, TakenByAnother = 2 };
    // Why loop overwrite stopped on this path until it has room again.
    ReclaimStop reclaimStop = NotStopped;

    // Recording may go here: not full (or being freed by loop overwrite), not excluded, on
    // its own drive and writable.
    bool usable() const { return (flag == 1 || (flag == 0 && reclaiming)) && online && writable; }
};

// Loop overwrite's state on a save path, as SavePathInfo keeps it.
struct SavePathReclaim
{
    qint64 reclaimedBytes = 0;
    qint64 regainedBytes = 0;
    bool reclaiming = false;
    SavePathInfo::ReclaimStop stop = SavePathInfo::NotStopped;
};

// The local record tree: the process-wide object that holds the save paths of local
// recording and the index of record files by channel (the playback tree's rows come with local
// playback). It lives on the GUI thread; the recorder's thread reads and changes the save
// paths (under the record store lock) and hands file changes over queued.
class KVTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    // Free space kept on every save drive, in MB.
    static constexpr qint64 kReserveMB = 3000;
    // How often each save path is judged by a real write (KVDriveWriteProbe) on the ticks;
    // a refused write judges it at once.
    static constexpr qint64 kProbeMs = 5000;

    static KVTreeModel *instance();
    static KVTreeModel *existing();
    // Tests: drops the object; the next instance() scans the drives again.
    static void destroyInstance();
    // The drives the scan sees; the real volumes unless a test set others (before instance()).
    static void setDriveProvider(std::shared_ptr<KVSaveDriveProvider> provider);
    static std::shared_ptr<KVSaveDriveProvider> driveProvider();

    ~KVTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The role that carries a row's check box: kNoCheckBox or the check state.
    static constexpr int kCheckRole = Qt::UserRole + 1;
    static constexpr int kMaxCheckedChannels = 32;
    static QString noCheckBoxText() { return QStringLiteral("UnShowCheckBox"); }
    static QString deletedGroupName() { return QStringLiteral("AlreadyDeletedGroup"); }

    // Builds the rows and the index by channel from the file index (once at start).
    void rebuild();

    // ---- the tree of channels with record files
    QModelIndex indexForItem(KVGroupChannel *channel) const;
    // 0 invalid, 1 group, 2 device, 3 channel.
    int nodeType(const QModelIndex &index) const;
    void clearChecks();
    // The group model's channel (or the tree's own) is ticked for local playback.
    bool isChannelIdChecked(qint64 groupDeviceId, qint64 channelId) const;
    const QList<KVGroup *> &groups() const { return m_groups; }

    // ---- save paths
    // The first call finds the drives and applies the saved choices; later calls measure them.
    void scanSaveDrives();
    void loadSavePathSettings();
    // Stores the drives' choices in the settings file; false, with the reason, when it could not
    // be written.
    bool saveSavePathSettings(QString *why = nullptr);
    void fillDiskTable(QTableWidget *table);
    // The figures and reasons of the rows fillDiskTable made, from what is kept (no drive is
    // asked): for the page to follow the drives without waiting on one.
    void showDiskFigures(QTableWidget *table) const;
    void setSavePathState(int row, int checkState);
    int currentSavePathIndex();
    QString currentSavePath();
    // The current save path for a new record file: empty when its drive is not there now (the
    // path is then marked offline, and the disk policy moves on).
    QString recordingSavePath();
    bool noUsableSavePath() const;
    void recordFileDeleted(const QString &path);
    void removeEmptyDayFolders();

    // The disk policy's access to the save paths, each step under the store lock.
    QList<SavePathInfo> savePaths() const;
    int savePathCount() const;
    int savePathFlag(int row) const;
    void setSavePathFlag(int row, int flag);
    int cachedSavePathIndex() const;
    void setCachedSavePathIndex(int index);
    // Measures one save path again: whether its drive holds it and its folder takes files, its
    // sizes, and flag 1 above the reserve, 0 at or below it (2 stays). A path with room again
    // forgets its loop overwrite. False when it could not be measured (nothing changes then).
    bool remeasure(int row, qint64 *freeMB = nullptr);
    // Every save path, in both directions: a full, unwritable or absent one that has room, is
    // writable or is back again becomes usable (the recorder's tick).
    void remeasureAll();
    // The drive refused a write of a file in a save path (error: the system's error number; 0
    // when a file would not even start there): the path is judged at once by a real write and
    // takes no files while that write is refused. The row of the path, -1 when the file lies
    // in none. The path itself may be given for the file.
    int refuseWrite(const QString &filePath, int error);
    void setRefusalTold(int row);
    // With no save path usable: whether one of them only lacks room (else drives are away,
    // another drive, or take no files).
    bool waitingForSpace() const;
    // Why recording cannot go to the save path now, in the operator's words (the drive's own
    // reason: not mounted, another file system over its folder, another drive, the refusal of
    // a write, its free room); empty while it takes recordings or is excluded. What the state
    // table, the notices and the log rows say of a wait.
    static QString waitReason(const SavePathInfo &info);
    // What that reason is, as a number that changes with it (0: none): a change is told again.
    static int waitCause(const SavePathInfo &info);
    // The reasons of every save path not excluded, when none takes recordings ("" otherwise).
    QString waitReasons() const;
    void setToldCause(int row, int cause);
    // A record file was started at this path (from the recorder): the drive's generation is
    // counted up on the next remeasureAll, once for every file started since.
    void recordFileStarted(const QString &filePath);
    // The loop overwrite state of a save path (see SavePathInfo).
    void setReclaim(int row, const SavePathReclaim &state);
    // Whether a save path is not excluded by the user: one of them may come back by itself.
    bool anySavePathChosen() const;
    // The operator was told that no save path can be used (told again only after one could).
    bool outageTold() const;
    void setOutageTold(bool told);
    // The drives' causes last told with the data folder taking the recordings ("" none).
    QString dataFolderTold() const;
    void setDataFolderTold(const QString &told);
    // The row recording goes to while the drives take no files: the data folder's when it is
    // usable, else -1.
    int usableDataFolderRow() const;
    // The first usable save path that is a drive (not the data folder), other than `except`;
    // -1 when none.
    int usableDriveRow(int except = -1) const;
    bool measureFree(int row, qint64 *freeMB);
    // Asks the mount table whether the path's drive holds its folder and whether that drive is
    // the one the client knew there, and keeps the answer. The operator is told once each time
    // another drive takes a known drive's place.
    bool refreshOnline(int row);

    bool localPlaybackOpen() const { return m_localPlaybackOpen; }
    void setLocalPlaybackOpen(bool open) { m_localPlaybackOpen = open; }

    // ---- record files by channel (GUI thread)
    bool hasRecordFiles(int key) const;
    void indexRecordFile(int key, KVLocalRecordFileInfo *file);
    QList<KVLocalRecordFileInfo *> recordFilesOf(int key) const;
    // The index is going away: no pointer of it may stay here.
    void forgetRecordFiles();
    // From any thread: the file is gone from the index; the tree lets go of it on its own
    // thread and destroys it afterwards.
    void dropRecordFile(KVLocalRecordFileInfo *file);

    // ---- day lists for local playback (GUI thread)
    static constexpr int kFileSlots = 32;
    static constexpr int kFileListEntrySize = 296;
    // The files of the channels whose rows lack their times and that were not read since, or
    // that the recorder still writes. The days and day lists never read a file: a file without
    // an index (cut off by a crash) tells its end only when read through, which the page has
    // done off the window's thread before, giving the times back with setFileTimes().
    QStringList filesWithoutTimes(const QList<KVGroupChannel *> &channels) const;
    // The device times a look read from the file at `path`: kept in memory only (the recovery
    // at the next start completes the row).
    void setFileTimes(const QString &path, qint64 firstUs, qint64 lastUs);
    // The new span goes before the first later start; one lying inside another is refused
    // (and freed).
    static bool insertFileSpan(QList<LocalFileSpan *> *list, LocalFileSpan *span);

    QList<KVGroupChannel *> checkedChannels() const { return m_checkedChannels; }
    bool isChannelChecked(const KVGroupChannel *channel) const;
    bool addCheckedChannel(KVGroupChannel *channel);
    QList<QDate> recordDaysOfChannel(const KVGroupChannel *channel);
    void buildAllDayFileLists(const QDate &day);
    void buildDayFileList(const KVGroupChannel *channel, const QDate &day, int window);
    void clearFileLists();
    QDate playDay() const { return m_playDay; }
    LocalFileSlot *slotOfChannel(const KVGroupChannel *channel);
    LocalFileSlot *fileSlot(int slot);
    // Null while the window has no list; the pointer stays good until fileListsFreed().
    QList<LocalFileSpan *> *fileSpansOfWindow(int window) const;
    void bindWindow(int window, int slot);
    void setWindowSlot(int window, int slot);
    void unbindWindow(int window, int slot);
    int slotIndexOfWindow(int window, bool *shared = nullptr) const;
    void rebindWindow(const KVGroupChannel *channel, int window);
    bool releaseWindowFiles(int window);
    bool uncheckChannelOfWindow(int window, KVGroupChannel *channel);
    void refreshPlaySpan();
    QTime spanStart() const { return m_spanStart; }
    QTime spanEnd() const { return m_spanEnd; }
    // count records of 296 bytes for the adapter's file-list play; empty when none.
    QByteArray buildFileListRecords(const LocalFileSlot *slot, int *count) const;
    int countFilesInLists(const QStringList &paths) const;

public slots:
    void addRecordFile(KVLocalRecordFileInfo *file);
    void delRecordFile(KVLocalRecordFileInfo *file);
    void modifyItemResponse(OBJECT_TYPE_E type, qint64 id, QString name);
    // The settings moved the record folder: rows for every file, and no channel ticked.
    void recordVideoFilePathChange();

signals:
    void curSavePathChangeReq();
    // A save path's figures, or whether and why it takes recordings, changed (sent from the
    // thread that measured it).
    void savePathsChanged();
    // A channel got its first record file or lost its last one.
    void recordFilesChanged(int key);
    void LocalRecordChannleCheckBoxChange();
    // Lists were freed: every pointer from fileSpansOfWindow() must be read again.
    void fileListsFreed();

private:
    KVTreeModel();
    void firstScan();
    // Counts up the generation of every drive a record file was started on since the last call.
    void countStartedFiles();
    // The saved choices: each drive's flag by what the settings remember it by.
    static QHash<QString, int> savedFlags();
    // Whether a drive found at this root is excluded: by the operator's saved choice, or,
    // never chosen, because the system does not mount it by itself. Nothing is written there.
    static bool excludedWhenFound(const QString &root, const QHash<QString, int> &saved);
    // Drives mounted since the last look (at most every kProbeMs): each appended as a save path,
    // taken as the first scan would have.
    void takeNewDrives();
    void freeSlotList(LocalFileSlot &slot);
    void clearTree();
    void addRecordFileToTree(const KVLocalRecordFileInfo *file);
    void addRecordFileUpdateTree(const KVLocalRecordFileInfo *file);
    void delRecordFileUpdateTree(const KVLocalRecordFileInfo *file);
    KVGroup *groupFor(const KVGroup *modelGroup);
    void appendGroupRow(KVGroup *group);
    KVGroupDevice *appendDevice(KVGroup *group, const QString &name, qint64 id);
    void appendChannel(KVGroupDevice *device, const QString &name, qint64 id,
                       const KVGroupChannel *modelChannel = nullptr);
    KVGroup *findGroup(int key) const;
    KVGroupDevice *findDevice(int key) const;
    static KVGroupChannel *findChannel(const KVGroupDevice *device, int key);
    QModelIndex indexOfGroup(KVGroup *group) const;
    QModelIndex indexOfDevice(KVGroupDevice *device) const;

    QVector<SavePathInfo> m_savePathInfos;
    int m_curSavePathInfoIndex = -1;
    bool m_outageTold = false;
    // Monotonic milliseconds of the last look for drives mounted since, and the drive roots
    // mounted then that could not be taken (tried again once they were away).
    qint64 m_drivesLookedAt = 0;
    QSet<QString> m_drivesNotTaken;
    // What the operator was last told of the data folder taking the recordings (each drive's
    // cause of wait), empty while a drive takes them.
    QString m_dataFolderTold;
    // Monotonic milliseconds of each save path's last real write judgement.
    QHash<QString, qint64> m_probedAt;
    bool m_localPlaybackOpen = false;
    QHash<int, QList<KVLocalRecordFileInfo *>> m_channelId2Path;
    QList<KVGroup *> m_groups;
    // Rows taken out of the tree: they stay alive, a checked channel may still point here.
    QList<KVModel_Base *> m_detachedNodes;
    QIcon m_groupIcon;
    QIcon m_deviceIcon;
    QIcon m_channelIcon;
    QList<KVGroupChannel *> m_checkedChannels;
    LocalFileSlot m_fileSlots[kFileSlots];
    QMap<int, int> m_windowSlots;
    QDate m_playDay;
    QTime m_spanStart;
    QTime m_spanEnd;
};
