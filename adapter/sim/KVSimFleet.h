#pragma once

#include "KVAdapterRecords.h"
#include "KVEventRelay.h"
#include "KVSimDevice.h"
#include "KVSimScript.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWaitCondition>

#include <functional>
#include <memory>

class QFile;
class QPainter;
class QThread;
class KVSimFirmwareFetch;
class KVSimWebPage;
class QWidget;
class KVSdkEvent;
class KVLiveStream;
class KVPlayback;
class KVPlaySource;
class KVPlayClock;
class KVDownload;
class KVPtzView;
class KVTalkInput;

// The simulated fleet behind the device adapter, and the control interface tests use to
// script it. Thread-safe: every call takes one lock, never blocks on another thread and
// never calls client code (callbacks, receivers) while holding the lock. Results are
// produced on the fleet's own worker thread and posted through KVEventRelay.
class KVSimFleet
{
public:
    static KVSimFleet* instance();

    struct JournalEntry
    {
        QString operation;
        QString device;
        QString arguments;           // passwords never appear here
        qint64 result = 0;
        quintptr thread = 0;
    };
    struct PostedEvent
    {
        int type = 0;
        qint32 code = 0;
        QObject* receiver = nullptr;
        QByteArray payload;
    };

    // ---- lifecycle (QKVAdapterInit / QKVAdapterRelease)
    void start();
    // The loops the default streams send, made (or read from the cache) now on the calling
    // thread; start() has them made in the background, and the first stream of a size waits
    // for its loop. A test whose timed waits start streams calls it first: encoding is seconds
    // on a loaded machine.
    static void prepareDefaultMedia();
    void stop();
    bool isRunning() const;

    // ---- fleet
    // Devices (and their scripts) from the file named by VEXA_FLEET_FILE, else the built-in
    // default fleet. VEXA_FLEET_QUIET=1 leaves the scripts out: nothing happens unless asked.
    void loadConfiguredFleet();
    static bool quietFleet();
    void loadDefaultFleet();
    bool loadFleetFile(const QString& path, QString* error = nullptr);
    void clearDevices();
    void addDevice(const KVSimDevice& device);
    bool removeDevice(const QString& name);
    QStringList deviceNames() const;
    bool hasDevice(const QString& name) const;
    KVSimDevice device(const QString& name) const;
    // Edits a device under the fleet's lock; false when there is no such device.
    bool editDevice(const QString& name, const std::function<void(KVSimDevice&)>& edit);

    // Back to the built-in timings and no faults, scripts, extra LAN records or journal.
    void resetControls();

    // ---- scripted behaviour: runs on the fleet's thread from start() until stop(), its
    // times counted from start() (or from this call when the fleet runs already).
    void setScripts(const QList<KVSimScript::Event>& events);
    QList<KVSimScript::Event> scripts() const;
    // The scripts' clock on a manual time source (set before setScripts): it stands still
    // until advanceScriptClock moves it, and each script step due by then runs at its due
    // time, in order, on the calling thread before the call returns. Turned off (and the
    // steps still due dropped) by false or resetControls().
    void setManualScriptClock(bool manual);
    void advanceScriptClock(qint64 ms);
    // Milliseconds since the scripts started, on whichever clock they run.
    qint64 scriptClockMs() const;

    // ---- timing (milliseconds)
    void setLoginDelay(int ms);
    void setRetryInterval(int ms);
    void setReplyDelay(int ms);
    void setSearchInterval(int ms);
    void setUpgradeSteps(int steps, int stepMs);
    // The bytes the devices have read of the firmware files they were sent, since the last
    // resetControls().
    qint64 upgradeBytesRead() const;

    // ---- connections
    void deviceDown(const QString& name, int code = 103);
    void deviceUp(const QString& name);
    void refuseLogins(const QString& name, int code);   // 2 or 105; 0 accepts again
    void postConnectionEvent(const QString& name, int code); // e.g. 108, 109

    // ---- information
    void setInfoByte(const QString& name, int offset, quint8 value);
    void setChannelState(const QString& name, int channel, qint8 state);

    // ---- notifications
    // Raises an alarm (189 video loss, 191 motion, 192 alarm input) in the device's form.
    void raiseAlarm(const QString& name, int code, int channel, bool on);
    void postNotification(const QString& name, int code, const QByteArray& payload);
    void postChannelState(const QString& name, int channel, quint32 state, quint32 value1,
                          quint32 value2);
    void postPlaybackNotice(const QString& name, int code);   // 1016: 306, 307
    // A notification whose payload is shorter than its record.
    void sendMalformedPayload(const QString& name, int code, int length = 3);
    // Off by default: a device closes (104) the sessions whose password a 505 write changed.
    void setCloseOnPasswordChange(bool on);

    // ---- faults. `device` empty = any device; `id` -1 = any parameter, test or command.
    void failOperation(const QString& operation, int result, const QString& device = QString(),
                       int id = -1, bool once = false);
    void timeoutOperation(const QString& operation, const QString& device = QString(),
                          int id = -1, bool once = false);
    void clearFaults();
    // A device that takes its time: each call of `operation` (only "StartPreview" asks) waits
    // inside the fleet, its caller's thread blocked as in a real call, until releaseHeld().
    void holdOperation(const QString& operation);
    // Calls waiting in a hold now.
    int heldCalls() const;
    // Lets every waiting call go on and holds no more calls.
    void releaseHeld();

    // ---- remote tests
    void setTestStartAnswer(int testId, int answer);
    void setTestResult(int testId, const QByteArray& block, qint32 further = 0,
                       int delayMs = -1);
    void clearTestScripts();

    // ---- LAN, upgrade, logs
    void addLanRecord(const LanSearchResult& record);
    void setAcceptNetworkChange(bool accept);
    void setEnforceNetworkTag(bool enforce);
    void setUpgradeFinalStatus(int status);
    // Devices fetching their firmware over FTP (command 320) right now.
    int firmwareFetches() const;
    void setLogNullBlock(bool on);

    // ---- live streams
    struct StreamInfo
    {
        quint32 id = 0;
        QString device;
        int channel = 0;
        int stream = 0;              // 0 main, 1 sub, 2 mobile, 4 zero channel
        int mode = 0;
        QWidget* widget = nullptr;
        bool running = false;
        bool recording = false;
        bool soundOn = false;
        int volume = 100;
        bool keepAspect = false;
        KVViewAreaRect viewArea = {};
        int viewWidth = 0;
        int viewHeight = 0;
        bool hasDrawFun = false;
        quint8 osdSlots = 0;         // bit n: slot n holds a text
        qint64 playedUs = 0;
        qint64 received = 0;         // video units
        qint64 decoded = 0;
        qint64 painted = 0;
        qint64 dropped = 0;
        qint64 firstFrameMs = -1;    // start to first unit
        qint64 firstPaintMs = -1;    // start to first picture handed to the window
    };
    // Streams started since the last Release: the running ones and the last
    // kStoppedStreamsKept stopped ones. A client whose devices keep dropping and coming back
    // starts streams without end; the records of older ones go.
    static constexpr int kStoppedStreamsKept = 1024;
    QList<StreamInfo> streams() const;
    StreamInfo stream(quint32 id) const;
    // Delay before a new stream's first frame.
    void setFirstFrameDelay(int ms);
    // Record files end at the next key frame (and 1012 asks for a new one) once they reach
    // `bytes` or `ms`; 0 = no such rule.
    void setRecordFileRule(qint64 bytes, qint64 ms);
    // 1012 for this stream's file, at its next key frame.
    void forceNewRecordFile(quint32 id);
    // The stream freezes for good, as when its network path breaks.
    void loseStream(quint32 id);
    // A picture pushed by the device (1009), with flags (0x20: save it).
    void pushImage(quint32 id, quint32 flags);
    // Ends the device's running talks with 1011/350.
    void endTalk(const QString& name);
    bool talkRunning(const QString& name) const;
    // The (device, channel) view of a simulated PTZ camera; null when it has none.
    std::shared_ptr<KVPtzView> ptzView(const QString& name, int channel);

    // ---- playback and downloads
    struct PlayInfo
    {
        quint32 id = 0;
        QString device;              // empty for local files
        QString kind;                // "file", "probe", "list", "net"
        bool running = false;
        quint32 groupPlayId = 0;
        int mode = 1;
        int extra = 0;               // extra value of the newest SetPlayMode (remote)
        int control = 0;             // newest ReqRecordPlayCtrol option
        qint64 clockUs = 0;          // the play's (or its group's) clock
        qint64 playedUs = 0;         // device time of the newest frame shown
        qint64 firstUs = 0;
        qint64 lastUs = 0;
        qint64 shown = 0;
        qint64 skipped = 0;          // units passed over without decoding
        qint64 painted = 0;
        qint64 paintedFrameUs = 0;
        bool atEnd = false;
        bool clipping = false;
        bool soundOn = false;
    };
    QList<PlayInfo> plays() const;
    PlayInfo play(quint32 id) const;
    // Every play clock runs on a manual time source that moves only by advancePlayClock.
    void setManualPlayClock(bool manual);
    void advancePlayClock(qint64 ms);
    // Whether every running play has handled what is due by the source's reading now: after
    // advancePlayClock, the moment each play has caught up with the manual clock.
    bool playsCaughtUp() const;
    // 1005/306 (play error) to a net play's window.
    void failPlay(quint32 id);

    // Recordings of a device: generated per channel and day from these settings (as the
    // fleet file's "recordings" gives them), plus the segments added here.
    void setRecordCatalogue(const QString& name, const KVSimRecordCatalogue& catalogue);
    KVSimRecordCatalogue recordCatalogue(const QString& name) const;
    void addRecordSegment(const QString& name, const KVSimRecordSegment& segment);
    // The segments of a channel on the day that holds `dayUs` (device µs), sorted.
    QList<KVSimRecordSegment> recordSegments(const QString& name, int channel,
                                             qint64 dayUs) const;
    // Downloads: multiple of real time (0 = as fast as possible) and a scripted failure
    // (as a full disk) at a progress percent, -1 = none.
    void setDownloadSpeed(double speed);
    void failDownloads(int atPercent);
    int runningDownloads() const;

    // ---- journal
    QList<JournalEntry> journal() const;
    QList<JournalEntry> calls(const QString& operation) const;
    QList<PostedEvent> postedEvents() const;
    void clearJournal();
    QByteArray lastSet(const QString& name, quint32 paramId) const;
    // What the device answered to reads of the parameter since the last clearJournal: the
    // header last sent, and each item last sent at its index (items never read are empty).
    KVSimParamImage answered(const QString& name, quint32 paramId) const;

    // ---- operations behind the adapter's calls
    void* connectionStart(int factoryType, const KVConnectionInfo* info);
    int connectionStop(void* h);
    int getDevInfo(void* h, void* block, int size);
    int alarmSubscribe(void* h, int on);
    int simpleCmd(void* h, int command, int value, const void* data, int length);
    int queryParam(void* h, const ParamQueryRequest* request, bool defaults);
    int queryParamEx(void* h, const ParamQueryExRequest* request, bool defaults);
    int setParam(void* h, const ParamSetRequest* request);
    int queryTemporaryParam(void* h, const TemporaryParamRequest* request);
    int remoteTest(void* h, const RemoteTestRequest* request);
    int remoteTestStop(void* h, int testId);
    int remoteTestNotify(void* h, QObject* receiver, void* user, int testId);
    int ptzControl(void* h, int command, const PtzControlRequest* request);
    void* startPreview(void* h, const PreviewRequest* request, const PreviewWindow* window);
    int stopPreview(void* h, void* preview);
    qint64 curPlayedTime(void* handle, quint32 id, int source, void* window);
    int capture(void* handle, const CaptureRequest* request, int form, quint32 id);
    int startLocalRecord(void* handle, quint32 id, const LocalRecordRequest* request);
    int stopLocalRecord(void* handle, quint32 id, qint64* first, qint64* last, int source);
    int recordEndRefusal(void* handle, quint32 id);
    int switchRecordFile(void* h, quint32 player, const SwitchRecordRequest* request);
    int playSound(void* handle, quint32 id, bool open, int selector);
    int setPlayVolume(void* handle, quint32 id, int volume, int selector);
    int displayScale(void* h, quint32 player, int keepAspect);
    int setViewArea(void* handle, quint32 id, const KVViewAreaRect* rect, int width,
                    int height);
    int registerDrawFun(void* handle, quint32 id,
                        int (*callback)(QPainter*, int, int, void*, int, int), void* user,
                        QWidget* window);
    int repaint(void* handle, quint32 id);
    int setOsd(void* h, quint32 player, int slot, const OsdTextRecord* text);
    int removeOsd(void* h, quint32 player, int slot);
    quint32 startDualtalk(void* h, const DualTalkRequest* request);
    int stopDualtalk(void* h, quint32 talk);
    int searchDevices(int parameter, const LanSearchRequest* request);
    int stopSearch(int parameter);
    int setNewDevInfo(const DeviceNetworkInfo* info);
    // `fd` (>= 0): the file the caller looked at, read in place of the request's path; no more
    // than `maxBytes` of it sent (0: no limit).
    void* startUpgrade(void* h, const RemoteUpgradeRequest* request, int fd = -1,
                       qint64 maxBytes = 0);
    int stopUpgrade(void* h, void** upgrade);
    int queryLog(void* h, const DeviceLogQueryRequest* request);
    void* openLocalPlayFile(const char* path, qint64 lastUs);
    void closeLocalPlayFile(void* opened);
    // `opened` (openLocalPlayFile) is taken over.
    void* startLocalPlay(int kind, const PlayWindowRecord* window, LocalPlayFileRecord* file,
                         void* opened = nullptr);
    int stopLocalPlay(void* handle);
    // `opened` (openLocalFileList) is taken over whatever comes of the start.
    void* startLocalFileListPlay(const PlayWindowRecord* window, LocalFileListRecord* list,
                                 void* opened = nullptr);
    void* openLocalFileList(const LocalFileListRecord* list);
    int playTimeRange(void* handle, quint32 port, qint64* start, qint64* end);
    int setPlayTimePos(void* handle, quint32 id, qint64 us, const char* operation);
    int setPlayMode(void* handle, quint32 id, int mode, int selector, void* window, int extra);
    int createPicture(const PictureFromRecordRequest* request);
    void* createSysRecordPlay(int factoryType, void** session, const SysPlayContext* context,
                              int local);
    int sysRecordPlay(void* session, void* group, int local, int action);
    int queryRecord(void* h, const RecordQueryRequest* request);
    void* startNetRecordPlay(void* h, const RecordPlayRequest* request,
                             const RecordPlayWindow* window);
    int stopNetRecordPlay(void* h, void* play);
    int recordPlayControl(void* h, void* play, int option);
    int reposRecordData(void* h, void* play, const RecordTimeSpan* span);
    void* startDownload(void* h, const RecordDownloadRequest* request);
    void* startDownloadEx(void* h, const RecordDownloadExRequest* request);
    int stopDownload(void* h, void* download);
    void journalCall(const char* operation, const QString& arguments, qint64 result);

private:
    KVSimFleet();
    ~KVSimFleet();

    struct Target
    {
        Target() = default;
        // The thread is taken now: events go to the thread the receiver lived on at the call.
        Target(QObject* receiver, void* user)
            : receiver(receiver), thread(receiver ? receiver->thread() : nullptr), user(user)
        {
        }
        QPointer<QObject> receiver;
        QThread* thread = nullptr;
        void* user = nullptr;
    };
    struct Connection
    {
        quint32 tag = 0x4B56434Eu;
        quint32 id = 0;
        KVSimTokenPtr token;
        Target target;
        QByteArray address;
        QByteArray userName;
        QByteArray password;
        quint16 port = 0;
        int factoryType = 0;
        quint32 idType = 0;
        enum State { Connecting, LoggedIn, Lost, Ended, Stopped } state = Connecting;
        bool everLoggedIn = false;
        bool subscribed = false;
        int attempt = 0;              // generation of the scheduled login attempt
        QString device;               // name of the device it reached
    };
    struct TestRun
    {
        KVSimTokenPtr token;
        Target target;
        int generation = 0;
        QByteArray data;
    };
    struct TestScript
    {
        int answer = 3;
        bool hasResult = false;
        QByteArray block;
        qint32 further = 0;
        int delayMs = -1;
    };
    struct Upgrade
    {
        quint32 tag = 0x4B565550u;
        quint32 id = 0;
        KVSimTokenPtr token;
        Target target;
        Connection* connection = nullptr;
        // The firmware file, read in chunks as the device takes it in; closed by the stop.
        std::shared_ptr<QFile> file;
        qint64 size = 0;
        // The caller's limit on the bytes sent (0: none).
        qint64 limit = 0;
    };
    struct Stream
    {
        quint32 tag = 0x4B565056u;
        quint32 id = 0;
        KVSimTokenPtr token;
        Target target;
        Connection* connection = nullptr;
        StreamInfo info;
        std::shared_ptr<KVLiveStream> live;
        std::shared_ptr<std::atomic<bool>> drawnPending;
        // A start or stop is under way outside the lock: the record must stay.
        bool busy = false;
    };
    struct Talk
    {
        quint32 id = 0;
        KVSimTokenPtr token;
        Target target;
        Connection* connection = nullptr;
        QString device;
        bool running = true;
        KVTalkInput* input = nullptr;
    };
    struct Group;
    struct Play
    {
        quint32 tag = 0x4B56504Cu;
        quint32 id = 0;
        KVSimTokenPtr token;
        Target target;
        Connection* connection = nullptr;   // net plays
        PlayInfo info;
        int fileKind = 0;                   // 1: times relative to the file's start
        Group* group = nullptr;
        std::shared_ptr<KVPlayback> playback;
        std::shared_ptr<std::atomic<bool>> drawnPending;
        bool ended = false;
    };
    struct Group
    {
        quint32 tag = 0x4B565347u;
        quint32 id = 0;                     // the group play id
        quintptr groupId = 0;               // local form: written through the 2nd argument
        bool local = false;
        int factoryType = 0;
        KVSimTokenPtr token;
        Target target;
        Connection* connection = nullptr;
        std::shared_ptr<KVPlayClock> clock;
        bool positioned = false;
        bool alive = true;
        bool endPosted = false;
        int mode = 1;
    };
    struct DownloadJob
    {
        quint32 tag = 0x4B56444Cu;
        quint32 id = 0;
        KVSimTokenPtr token;
        Target target;
        Connection* connection = nullptr;
        QString device;
        std::shared_ptr<KVDownload> download;
        bool running = true;
    };
    struct Fault
    {
        QString operation;
        QString device;
        int id = -1;
        int result = 1;
        bool timeout = false;
        bool once = false;
    };

    template <typename T>
    void setLocked(T& field, T value)
    {
        QMutexLocker lock(&m_mutex);
        field = value;
    }
    void addFault(const Fault& fault);

    // All private helpers expect m_mutex held unless named otherwise.
    Connection* liveConnection(void* h) const;
    KVSimDevice* deviceOf(const Connection* c);
    // The device a request may act on: none until the connection is logged in.
    KVSimDevice* loggedInDevice(const Connection* c);
    KVSimDevice* findDevice(const QString& name);
    KVSimDevice* matchDevice(const Connection* c);
    bool takeFault(const QString& operation, const QString& device, int id, Fault* fault);
    quint32 nextId();
    void journalLocked(const QString& operation, const QString& device, const QString& args,
                       qint64 result);
    void recordEvent(const KVSdkEvent* event, QObject* receiver);
    void noteAnswer(const KVSimDevice* d, quint32 id, const QByteArray* header, int item,
                    const QByteArray* bytes);

    // Posting without the lock held.
    void deliver(const std::vector<KVSimTokenPtr>& tokens, const Target& target,
                 KVSdkEvent* event);
    struct Outgoing
    {
        std::vector<KVSimTokenPtr> tokens;
        Target target;
        KVSdkEvent* event = nullptr;
    };
    // Built under the lock, delivered by flush() after it was released.
    Outgoing connectionEvent(Connection* c, int type, qint32 code, const QByteArray& payload,
                             bool nullData = false);
    void deviceEvents(const QString& name, int type, qint32 code, const QByteArray& payload,
                      bool subscribedOnly, QList<Outgoing>* out);
    void flush(QList<Outgoing>& out);
    // Takes the lock itself: for events that need nothing else done under it.
    void postDeviceEvent(const QString& name, int type, qint32 code, const QByteArray& payload,
                         bool subscribedOnly);
    KVEventRelay* relayFor(QThread* thread);

    void schedule(int ms, const std::function<void()>& task);
    void scheduleLogin(Connection* c, int ms);
    // A logged-in session ends with `code`: an ended session stays ended, any other retries.
    void dropSession(Connection* c, int code, QList<Outgoing>* out);
    // The connection's downloads, remote plays and upgrades, cut by its drop, each told its
    // failure (291, 306, 391) as the device's library would: on a token of its own, which the
    // client's stop of the operation silences.
    void failCutOperations(Connection* c, QList<Outgoing>* out);
    void loginAttempt(Connection* c, int attempt);
    void answerCommand(Connection* c, int command, int value);
    // Command 320: the device fetches its firmware (worker thread), posting 203 to `c`.
    void fetchFirmware(Connection* c);
    // Builds a 203 for `c` unless its session has ended; false when it has.
    bool ftpProgress(Connection* c, const KVSimTokenPtr& token, int percent, int state,
                     QList<Outgoing>* out);
    void postLater(Connection* c, int ms, int type, qint32 code, const QByteArray& payload);
    void finishTest(Connection* c, int testId, int generation, bool timedOut);
    void applySetEffects(KVSimDevice* d, quint32 id, KVSimParamImage& image);
    KVSimParamImage imageFor(KVSimDevice* d, quint32 id, bool defaults);
    // The web port the device reports (parameter 511), its page served there first when it
    // names web languages on a loopback address (KVSimFleetWeb.cpp).
    quint32 webPortOf(KVSimDevice* d);
    // Stops serving every device's web page.
    void closeWebPages();
    // The checks every parameter read makes (handle, login, known readable id, scripted
    // fault) and, when they pass, the image to answer from; `id` null = no request.
    int readTarget(void* h, const QString& operation, const quint32* id, bool defaults,
                   KVSimDevice** device, const KVSimParamShape** shape,
                   KVSimParamImage* image);
    QByteArray defaultTestResult(KVSimDevice* d, int testId, const QByteArray& data) const;
    // Streams: looked up under the lock, used after it (their calls may wait for workers).
    Stream* streamById(quint32 id) const;
    // Forgets the oldest stopped streams beyond kStoppedStreamsKept.
    void retireStoppedStreamsLocked();
    std::shared_ptr<KVLiveStream> liveStream(quint32 id, QString* device = nullptr);
    // Marks the connection's streams and talks dead; the streams go to `stopped` for the
    // caller to stop once the lock is released. Talks end with 1011/350 when `post`.
    void endMedia(Connection* c, bool post, QList<std::shared_ptr<KVLiveStream>>* stopped,
                  QList<Outgoing>* out);
    static void stopStreams(const QList<std::shared_ptr<KVLiveStream>>& streams);
    void deleteTalkInput(Talk* t);
    // Plays and downloads: looked up under the lock.
    Play* playById(quint32 id) const;
    Play* playByHandle(void* handle) const;
    Group* groupOf(void* handle, quint32 id) const;
    QList<Play*> membersOf(const Group* g) const;
    std::shared_ptr<KVPlayback> playbackFor(quint32 id, QString* device = nullptr) const;
    // Plays and downloads of a connection (all when null) stop; their objects go to
    // `retired` for stopping once the lock is released.
    void endPlays(Connection* c, QList<std::function<void()>>* retired);
    void retireLater(QList<std::function<void()>> retired);
    void* registerPlay(Play* p, std::unique_ptr<KVPlaySource> source, QWidget* widget,
                       qint64 fromUs);
    void playEnded(Play* p);
    QList<KVSimRecordSegment> segmentsLocked(const KVSimDevice* d, int channel,
                                             qint64 dayUs) const;
    void* startDownloadParts(void* h, const char* operation, quint32 channel,
                             const QList<QPair<RecordSegmentInfo, RecordDownloadFile>>& parts,
                             QObject* receiver, void* user, bool indexed);
    void searchStep(KVSimTokenPtr token, Target target, QList<LanSearchResult> list, int k);
    void upgradeStep(Upgrade* u, int step);
    void ensureLogs(KVSimDevice* d);
    // Scripts (locked unless named otherwise).
    void startScripts();
    // A script's task after `ms`: on the fleet's thread, or on the manual script clock.
    void scheduleScript(qint64 ms, const std::function<void()>& task);
    qint64 scriptElapsedMs() const;
    void scheduleScriptStep(int generation, int index, qint64 occurrence);
    void scriptStep(int generation, int index, qint64 occurrence);     // unlocked
    void scriptBegin(const KVSimScript::Event& event, bool begin);    // unlocked
    // A scene-motion channel's alarm: on, and when its picture last moved in the area.
    struct SceneState
    {
        bool on = false;
        qint64 lastSeenMs = 0;
        QString device;
        int channel = 0;
    };
    void sceneCheck(int generation, int index, SceneState state);      // unlocked

    // Waits while `operation` is held (holdOperation); unlocked.
    void waitWhileHeld(const QString& operation);

    mutable QMutex m_mutex;
    // The holds, apart from m_mutex: a held call must not keep the fleet from answering.
    mutable QMutex m_holdMutex;
    QWaitCondition m_holdReleased;
    QSet<QString> m_heldOperations;
    int m_heldCalls = 0;
    QMutex m_relayMutex;
    QHash<QThread*, KVEventRelay*> m_relays;
    QThread* m_worker = nullptr;
    QObject* m_engine = nullptr;
    int m_runGeneration = 0;
    bool m_running = false;

    QList<KVSimDevice> m_devices;
    QList<KVSimScript::Event> m_scripts;
    int m_scriptGeneration = 0;
    QElapsedTimer m_scriptClock;
    // The manual script clock: its reading, where the running scripts started on it, and the
    // steps due on it (in the order they were scheduled among equal times).
    struct DueStep
    {
        qint64 dueMs = 0;
        std::function<void()> task;
    };
    bool m_manualScripts = false;
    qint64 m_scriptNowMs = 0;
    qint64 m_scriptOriginMs = 0;
    QList<DueStep> m_dueSteps;
    QList<Connection*> m_connections;
    QList<Upgrade*> m_upgrades;
    qint64 m_upgradeBytesRead = 0;
    // Made on the worker thread at the first FTP upgrade, a child of the engine.
    KVSimFirmwareFetch* m_firmwareFetch = nullptr;
    // Web pages by device name; each lives on the thread that first read the device's 511.
    QHash<QString, QPointer<KVSimWebPage>> m_webPages;
    QSet<QString> m_firmwareFetches;       // devices fetching now
    QList<Stream*> m_streams;
    QList<Talk*> m_talks;
    QList<Play*> m_plays;
    QList<Group*> m_groups;
    QList<DownloadJob*> m_downloads;
    QHash<QPair<QString, int>, std::shared_ptr<KVPtzView>> m_ptz;
    QHash<QPair<Connection*, int>, TestRun> m_tests;
    QHash<int, TestScript> m_testScripts;
    QList<Fault> m_faults;
    QList<LanSearchResult> m_extraLan;
    KVSimTokenPtr m_searchToken;
    quint32 m_lastId = 0;
    int m_testGeneration = 0;

    // Timing and scripted behaviour; resetControls() brings back these values.
    struct Controls
    {
        int loginDelay = 30;
        int retryInterval = 3000;
        int replyDelay = 10;
        int searchInterval = 20;
        int upgradeSteps = 4;
        int upgradeStepMs = 30;
        int upgradeFinal = 390;
        bool acceptNetworkChange = true;
        bool enforceNetworkTag = false;
        bool logNullBlock = false;
        bool closeOnPasswordChange = false;
        int firstFrameDelay = 0;
        qint64 recordCutBytes = 0;
        qint64 recordCutMs = 0;
        double downloadSpeed = 8.0;
        int downloadFailPercent = -1;
    };
    Controls m_controls;

    QList<JournalEntry> m_journal;
    QList<PostedEvent> m_posted;
    QHash<QPair<QString, quint32>, QByteArray> m_lastSet;
    QHash<QPair<QString, quint32>, KVSimParamImage> m_answered;
};
