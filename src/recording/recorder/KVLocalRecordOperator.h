#pragma once

#include "KVTreeServices.h"
#include "LocalRecordResults.h"
#include "ScheduleState.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

#include <atomic>
#include <functional>

class KVDevice;
class KVGroupChannel;
class KVLocalRecordFileInfo;
class KVLocalRecordFileInfosMng;
class KVLocalRecordStrategy;
class QRecursiveMutex;

// The local recorder. It runs in a thread of its own and wakes every 400 ms: the disk policy
// checks the drives, then every channel of every strategy is visited; a channel inside its
// week rows, switched on and logged in gets a stream without a window, and once frames arrive
// the adapter writes it to a record file in the current save path. After the strategy's file
// length (counted from the start of the file that is open) and at local midnight the adapter
// goes on in the next file at once; when the adapter asks, the file is closed and the next
// pass starts the next one. Every state change goes to the recording state table as a report
// that carries the channel's ID; after each tick every channel of the schedule whose state
// differs from its last report (recording, waiting for room or for a drive, outside its
// schedule, its device away) is reported again.
//
// Operations called by the group tree, the device registry and the sessions run on the
// caller's thread with the local-recording mutex held by the caller; stopAll does not wait for
// it (a pass holds it across device calls).
class KVLocalRecordOperator : public QObject, public KVRecorderService
{
    Q_OBJECT
public:
    static constexpr int kTickMs = 400;
    // A file the adapter refused to start is tried again after this long.
    static constexpr int kRetryMs = 10000;
    static constexpr int kScheduledRecordingType = 131073;
    // Settings not read at start are asked for again this long after the last ask ended.
    static constexpr int kReadRetryMs = 5000;

    // The process-wide recorder, made on first use on the GUI thread.
    static KVLocalRecordOperator *instance();
    // The recorder that exists now, or null.
    static KVLocalRecordOperator *existing();

    explicit KVLocalRecordOperator(QObject *parent = nullptr);
    ~KVLocalRecordOperator() override;

    // One timer tick (tests drive the recorder through it).
    void tick();

    void reportDeviceLoggedIn(KVDevice *device) override;
    void stopDeviceLoginFailed(KVDevice *device) override;
    void stopChannel(KVGroupChannel *channel) override;
    void stopChannelAndClear(KVGroupChannel *channel) override;
    void reportStatus(KVGroupChannel *channel, int status) override;
    void stopDeviceRecords(KVDevice *device) override;
    void dropDeviceRecords(KVDevice *device) override;
    // This and stopDeviceLoginFailed run on the recorder's thread (onOwnThread): a device's
    // loss and its refused login are told on the window's thread, which must not wait for the
    // files' ends on the drive, their rows in the index, or a pass holding the mutexes.
    void loseDeviceRecords(KVDevice *device) override;
    void stopLinkedDeviceRecords(qint64 virtualChannelId) override;
    void deleteStrategies() override;

    void stopStrategyChannels(KVLocalRecordStrategy *strategy);
    void setStrategyStreamType(KVLocalRecordStrategy *strategy, quint16 type);
    // The main window closes: nothing starts any more, at once (a pass under way makes no
    // further device call); the week rows are written and every file and stream is closed,
    // here when the recorder's mutexes are free within a moment, else on the recorder's thread
    // as its pass ends. The window's thread never waits for a device call.
    void stopAll() override;
    // The exit asks (any thread): the start's recovery ends between two files, no pass starts.
    void requestStop();
    bool stopRequested() const { return m_stopAsked; }

    // -2, -1 or 0 for the strategy at the recorder's clock.
    int scheduleStateOf(const KVLocalRecordStrategy *strategy) const;
    bool isResting() const { return m_stopFlag; }
    bool isStreaming(const KVGroupChannel *channel) const;
    bool isRecording(const KVGroupChannel *channel) const;

    QRecursiveMutex &m_channelListMutex;

    // The start's recovery of the record file index (RecordFileRecovery) over these save
    // folders, run on the recorder's thread as its work begins (doWork) and ended before its
    // first pass may open a file: the window's thread does not wait for thousands of files.
    // Called on the window's thread before the recorder's thread starts.
    void recoverAtStart(KVLocalRecordFileInfosMng *index, const QStringList &saveFolders);
    bool recoveryPending() const { return m_recoveryPending; }

public slots:
    // Runs the start's recovery when one is set, then starts the passes.
    void doWork();
    void quitWork();
    void startWork();
    void switchLocalRecordFilepathRes();
    void changeVideoPathToStopAll();
    void DirFullShowMsg(bool goOn);
    void StopRecordForMOdifyDev();

signals:
    void localRecordStatusChanegeReq(qint64 channelId, LocalRecordResults results);
    void addRecordFileReq(KVLocalRecordFileInfo *file);
    // No save path could be used: recording rests for want of one, or a file could not be
    // named in it. Once, until a file starts again.
    void addLocalRecordSavepath();
    // The start's recovery ended (sent from the recorder's thread) with these counts.
    void startRecoveryDone(int timesRead, int frameless, int indexed);

protected:
    void timerEvent(QTimerEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    // Under both mutexes on the recorder's thread: at once when called there, else queued.
    void onOwnThread(std::function<void()> work);
    void stopLoginFailedNow(KVDevice *device);

    void rebuildStrategyTimes();
    void recordPass();
    void startOrContinue(KVGroupChannel *channel);
    void startPreview(void *handle, KVGroupChannel *channel);
    void startRecordFile(KVGroupChannel *channel);
    void stopRecording(KVGroupChannel *channel, bool clearing);
    void checkFileSwitch(KVGroupChannel *channel);
    // The index record of a file that just started, and the start of its length.
    void openRecord(KVGroupChannel *channel, const QString &name);
    // Goes on in the next file without a gap or a second twice (length, day change).
    void switchFile(KVGroupChannel *channel);
    // Closes the channel's file, if any, storing its times; the stream stays open.
    void closeFile(KVGroupChannel *channel);
    // Stores the times of a closed file's record, or lets a record go whose file holds no
    // frame (and is therefore gone).
    static void closeRecord(KVLocalRecordFileInfosMng *index, KVLocalRecordFileInfo *record,
                            qint64 first, qint64 last);
    // Closes the channel's file and stream and forgets the channel.
    void closeStream(KVGroupChannel *channel);
    void stopEverything(bool reportFull);
    // stopAll's work, under both mutexes.
    void closeAll();
    void stopChannels(const QList<KVGroupChannel *> &channels, bool leaveStrategy);
    // What the channel does now (LocalRecordResults::recordStatus); waiting: 5 or 7 while no
    // save path can be used, else 0.
    int statusNow(const KVGroupChannel *channel, int scheduleState, int waiting) const;
    void reportStates();
    void report(KVGroupChannel *channel, int status, int scheduleState,
                const QString &reason = QString());
    void report(KVGroupChannel *channel, int status) { report(channel, status, m_lastScheduleState); }
    void refuseSavePath();
    // The drive refused a write of the channel's file (error number): its save path is
    // judged by a real write and, taking no files, left for the disk policy to move from.
    void refuseDrive(KVGroupChannel *channel, const QString &filePath, int error);

    std::atomic<bool> m_stopFlag{false};
    std::atomic<bool> m_closed{false};
    std::atomic_bool m_stopAsked{false};
    // addLocalRecordSavepath() was emitted and no file has started since.
    bool m_savePathRefused = false;
    int m_timerId = 0;
    QHash<int, QList<ScheduleWeekMask>> m_strategyTimes;
    // Open streams, and the connection handle each was opened with.
    QHash<KVGroupChannel *, void *> m_previewHandles;
    QHash<KVGroupChannel *, void *> m_streamConnections;
    // Channels the adapter writes a file for, with the index record of that file.
    QHash<KVGroupChannel *, int> m_recordResults;
    QHash<KVGroupChannel *, KVLocalRecordFileInfo *> m_openFiles;
    // Monotonic milliseconds (KVRecordClock::elapsedMs): when a refused file may be tried
    // again, and when each channel's open file began.
    QHash<KVGroupChannel *, qint64> m_retryAt;
    QHash<KVGroupChannel *, qint64> m_fileStartMs;
    int m_lastScheduleState = -1;
    // The last status reported of each channel (by ID): a change is reported at once.
    QHash<qint64, int> m_reported;
    QHash<qint64, QString> m_reportedReason;
    // Monotonic milliseconds of the last ask for settings not read at start.
    qint64 m_readRetryMs = 0;
    QDateTime m_lastPassTime;
    // The start's recovery, set before the thread starts and run by doWork on it.
    std::atomic<bool> m_recoveryPending{false};
    KVLocalRecordFileInfosMng *m_recoveryIndex = nullptr;
    QStringList m_recoveryFolders;
};
