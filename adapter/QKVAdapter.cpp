/*
 * Turns the flat C-style device calls into calls on one shared simulated fleet and hands its
 * results back unchanged. No state is kept here: handles, ids and request pointers pass straight
 * through, so checks on them are the fleet's work, apart from a few arguments that are adapted
 * first. A client calls QKVAdapterInit() first, starts a connection, and gives the returned handle
 * to the device calls. Start calls hand out objects or ids that go back into the matching stop
 * call. Several pairs of calls share one fleet method and differ only in a flag or code passed to
 * it.
 */
#include "QKVAdapter.h"
#include "QKVAdapterOpenedPlay.h"
#include "KVRemoteUpgradeFile.h"

#include "KVSimFleet.h"

// The calls below forward to the simulated fleet.

namespace {

// Callers dereference the result at once, so instance() has to yield a live object each time, also
// while QKVAdapterRelease() runs.
KVSimFleet* fleet()
{
    return KVSimFleet::instance();
}

} // namespace

// ---- lifecycle

void QKVAdapterInit()
{
    fleet()->start();
    fleet()->journalCall("Init", QString(), 0);
}

void QKVAdapterSetEncription(int a, int b)
{
    // In this call both numbers go only into the journal, as one text: 3 and 7 are written as "3
    // 7". Chaining arg() works because the digits put in for %1 can't form another place marker.
    fleet()->journalCall("SetEncription", QStringLiteral("%1 %2").arg(a).arg(b), 0);
}

void QKVAdapterRelease()
{
    // The journal is written after stop(), so stop() must leave the fleet object and its journal
    // usable. Init keeps the same order, with start() before its entry.
    fleet()->stop();
    fleet()->journalCall("Release", QString(), 0);
}

// ---- connection and session

KVHANDLE QKVAdapterConnectionStartEx(int factoryType, const KVConnectionInfo* info)
{
    return fleet()->connectionStart(factoryType, info);
}

int QKVAdapterConnectionStop(KVHANDLE h)
{
    return fleet()->connectionStop(h);
}

int QKVAdapterGetDevInfo(KVHANDLE h, void* block, int size)
{
    // The block is filled on the caller's thread before the call returns, so it needs to live no
    // longer than the call, and size has to match the memory behind it.
    return fleet()->getDevInfo(h, block, size);
}

int QKVAdapterAlarmSubscribe(KVHANDLE h, int on)
{
    return fleet()->alarmSubscribe(h, on);
}

int QKVAdapterSimpleCmd(KVHANDLE h, int command, int value, const void* data, int length)
{
    return fleet()->simpleCmd(h, command, value, data, length);
}

// ---- parameters and remote tests

int QKVAdapterQueryParam(KVHANDLE h, const ParamQueryRequest* request)
{
    // The last argument chooses between the two queries: false here, true in
    // QKVAdapterQueryDefaultParam(). The Ex pair below uses the same flag on queryParamEx(), so a
    // change to either fleet method affects both of its callers.
    return fleet()->queryParam(h, request, false);
}

int QKVAdapterQueryDefaultParam(KVHANDLE h, const ParamQueryRequest* request)
{
    return fleet()->queryParam(h, request, true);
}

int QKVAdapterQueryParamEx(KVHANDLE h, const ParamQueryExRequest* request)
{
    return fleet()->queryParamEx(h, request, false);
}

int QKVAdapterQueryDefaultParamEx(KVHANDLE h, const ParamQueryExRequest* request)
{
    return fleet()->queryParamEx(h, request, true);
}

int QKVAdapterSetParam(KVHANDLE h, const ParamSetRequest* request)
{
    return fleet()->setParam(h, request);
}

int QKVAdapterQueryTemporaryParam(KVHANDLE h, const TemporaryParamRequest* request)
{
    return fleet()->queryTemporaryParam(h, request);
}

int QKVAdapterRemoteTest(KVHANDLE h, const RemoteTestRequest* request)
{
    return fleet()->remoteTest(h, request);
}

int QKVAdapterRemoteTestStop(KVHANDLE h, int testId)
{
    return fleet()->remoteTestStop(h, testId);
}

int QKVAdapterGetRemoteTestNotify(KVHANDLE h, QObject* receiver, void* user, int testId)
{
    return fleet()->remoteTestNotify(h, receiver, user, testId);
}

// ---- live preview, capture, OSD, view area, draw callbacks, sound, PTZ, talk

void* QKVAdapterStartPreview(KVHANDLE h, const PreviewRequest* request,
                             const PreviewWindow* window)
{
    return fleet()->startPreview(h, request, window);
}

int QKVAdapterStopPreview(KVHANDLE h, void* preview)
{
    return fleet()->stopPreview(h, preview);
}

qint64 QKVAdapterGetCurPlayedTime(void* handle, quint32 id, int source, void* window)
{
    return fleet()->curPlayedTime(handle, id, source, window);
}

int QKVAdapterCapture(void* handle, const CaptureRequest* request, int form, quint32 id)
{
    return fleet()->capture(handle, request, form, id);
}

int QKVAdapterStartlocalrecordEx(void* handle, quint32 id, const LocalRecordRequest* request)
{
    return fleet()->startLocalRecord(handle, id, request);
}

int QKVAdapterStoplocalrecord(void* handle, quint32 id, qint64* first, qint64* last,
                              int source, int reserved)
{
    // The reserved argument stops here and has no effect. The two out pointers are handed on
    // untested, so whether null is accepted for them is decided in stopLocalRecord().
    return fleet()->stopLocalRecord(handle, id, first, last, source);
}

int QKVAdapterGetRecordEndRefusal(void* handle, quint32 id)
{
    return fleet()->recordEndRefusal(handle, id);
}

int QKVAdapterSwitchRecordFile(KVHANDLE h, quint32 player, const SwitchRecordRequest* request)
{
    return fleet()->switchRecordFile(h, player, request);
}

int QKVAdapterPlayOpenSound(void* handle, quint32 id, int selector, int reserved)
{
    // Opening and closing the sound are one fleet method; true opens, and
    // QKVAdapterPlayCloseSound() passes false with the same handle, id and selector.
    return fleet()->playSound(handle, id, true, selector);
}

int QKVAdapterPlayCloseSound(void* handle, quint32 id, int selector, int reserved)
{
    return fleet()->playSound(handle, id, false, selector);
}

int QKVAdapterSetPlayVolume(void* handle, quint32 id, int volume, int selector, int reserved)
{
    return fleet()->setPlayVolume(handle, id, volume, selector);
}

int QKVAdapterVideoDisplayscale(KVHANDLE h, quint32 player, int keepAspect)
{
    return fleet()->displayScale(h, player, keepAspect);
}

int QKVAdapterSetViewArea(void* handle, quint32 id, const KVViewAreaRect* rect, int width,
                          int height, int reserved)
{
    return fleet()->setViewArea(handle, id, rect, width, height);
}

int QKVAdapterPlayRegisterDrawFun(void* handle, quint32 id, QKVDrawFun callback, void* user,
                                  QWidget* window)
{
    // The callback runs later, for each drawn frame, and not just during this call. The user
    // pointer and whatever it refers to must therefore outlive the registration.
    return fleet()->registerDrawFun(handle, id, callback, user, window);
}

int QKVAdapterPlayNSynchroRePaint(void* handle, quint32 id)
{
    return fleet()->repaint(handle, id);
}

int QKVAdapterSetOsdString(KVHANDLE h, quint32 player, int slot, const OsdTextRecord* text)
{
    return fleet()->setOsd(h, player, slot, text);
}

int QKVAdapterRemoveOsdstring(KVHANDLE h, quint32 player, int slot)
{
    return fleet()->removeOsd(h, player, slot);
}

int QKVAdapterPTZControl(KVHANDLE h, int command, const PtzControlRequest* request)
{
    return fleet()->ptzControl(h, command, request);
}

quint32 QKVAdapterStartDualtalk(KVHANDLE h, const DualTalkRequest* request)
{
    // The result is a number and not an object pointer; QKVAdapterStopDualtalk() takes it back
    // together with the connection handle.
    return fleet()->startDualtalk(h, request);
}

int QKVAdapterStopDualtalk(KVHANDLE h, quint32 talk)
{
    return fleet()->stopDualtalk(h, talk);
}

// ---- local record files and local playback

void* QKVAdapterOpenLocalPlayFile(const char* path, qint64 lastUs)
{
    // The returned object is meant for the opened argument of QKVAdapterStartOpenedLocalPlay(), or
    // for QKVAdapterCloseLocalPlayFile().
    return fleet()->openLocalPlayFile(path, lastUs);
}

void QKVAdapterCloseLocalPlayFile(void* opened)
{
    fleet()->closeLocalPlayFile(opened);
}

QPlayHandle QKVAdapterStartLocalPlayHandle(int kind, const PlayWindowRecord* window,
                                           LocalPlayFileRecord* file)
{
    return fleet()->startLocalPlay(kind, window, file);
}

QPlayHandle QKVAdapterStartOpenedLocalPlay(int kind, const PlayWindowRecord* window,
                                           LocalPlayFileRecord* file, void* opened)
{
    // Same fleet method as QKVAdapterStartLocalPlayHandle(), with the already opened object as an
    // extra argument. File lists follow the same pattern with startLocalFileListPlay().
    return fleet()->startLocalPlay(kind, window, file, opened);
}

int QKVAdapterStopLocalPlayHandle(QPlayHandle handle)
{
    return fleet()->stopLocalPlay(handle);
}

QPlayHandle QKVAdapterStartLocalFileListPlay(int reserved, const PlayWindowRecord* window,
                                             LocalFileListRecord* list)
{
    return fleet()->startLocalFileListPlay(window, list);
}

void* QKVAdapterOpenLocalFileList(const LocalFileListRecord* list)
{
    return fleet()->openLocalFileList(list);
}

QPlayHandle QKVAdapterStartOpenedLocalFileListPlay(const PlayWindowRecord* window,
                                                   LocalFileListRecord* list, void* opened)
{
    return fleet()->startLocalFileListPlay(window, list, opened);
}

int QKVAdapterGetPlayTimeRange(void* handle, quint32 port, qint64* start, qint64* end)
{
    return fleet()->playTimeRange(handle, port, start, end);
}

int QKVAdapterSetPlayTimePos(void* handle, quint32 port, quint64 time)
{
    // The unsigned time is capped at 2^62 before the cast, since a value of 2^63 or more would not
    // fit qint64 and would come out negative. So 5000 passes unchanged, while the largest quint64
    // becomes 4611686018427387904. The text names the calling function, because the Ex form ends
    // in the same method.
    return fleet()->setPlayTimePos(handle, port, qint64(qMin<quint64>(time, quint64(1) << 62)),
                                   "SetPlayTimePos");
}

int QKVAdapterSetPlayTimePosEx(void* handle, quint32 id, qint64 time)
{
    // The time is already signed, so it goes on without a cap, and a negative value reaches the
    // fleet as it is.
    return fleet()->setPlayTimePos(handle, id, time, "SetPlayTimePosEx");
}

int QKVAdapterSetPlayMode(void* handle, quint32 id, int mode, int selector, void* window,
                          int extra)
{
    return fleet()->setPlayMode(handle, id, mode, selector, window, extra);
}

int QKVAdapterCreatePicbylocalFile(const PictureFromRecordRequest* request)
{
    return fleet()->createPicture(request);
}

// ---- remote record search, playback and download

int QKVAdapterQueryRecord(KVHANDLE h, const RecordQueryRequest* request, int reserved)
{
    return fleet()->queryRecord(h, request);
}

void* QKVAdapterStartNetRecordPlay(KVHANDLE h, const RecordPlayRequest* request,
                                   const RecordPlayWindow* window)
{
    return fleet()->startNetRecordPlay(h, request, window);
}

int QKVAdapterStopNetRecordPlay(KVHANDLE h, void* play, int reserved)
{
    return fleet()->stopNetRecordPlay(h, play);
}

int QKVAdapterReqRecordPlayCtrol(KVHANDLE h, void* play, int option)
{
    return fleet()->recordPlayControl(h, play, option);
}

int QKVAdapterReposRecordData(KVHANDLE h, void* play, const RecordTimeSpan* span)
{
    return fleet()->reposRecordData(h, play, span);
}

void* QKVAdapterCreateSysRecordPlay(int factoryType, void** session,
                                    const SysPlayContext* context, int local)
{
    // The address of the session variable is passed on, not its value, because the local form
    // writes a new group id into it.
    return fleet()->createSysRecordPlay(factoryType, session, context, local);
}

int QKVAdapterStartSysRecordPlay(void* session, void* group, int local)
{
    // The last argument is the action code: 0 starts, 1 stops and 2 destroys. The three calls must
    // keep distinct codes, as sysRecordPlay() has nothing else to tell them apart.
    return fleet()->sysRecordPlay(session, group, local, 0);
}

int QKVAdapterStopSysRecordPlay(void* session, void* group, int local)
{
    return fleet()->sysRecordPlay(session, group, local, 1);
}

int QKVAdapterDestroySysRecordPlay(void** session, void* group, int local)
{
    // A null session address becomes a null session instead of being dereferenced. Only the value
    // goes on, so the caller's variable is not reset by this line.
    return fleet()->sysRecordPlay(session ? *session : nullptr, group, local, 2);
}

void* QKVAdapterStartDownloadRecord(KVHANDLE h, const RecordDownloadRequest* request)
{
    return fleet()->startDownload(h, request);
}

void* QKVAdapterStartDownloadRecordEx(KVHANDLE h, const RecordDownloadExRequest* request)
{
    return fleet()->startDownloadEx(h, request);
}

int QKVAdapterStopDownloadRecord(KVHANDLE h, void* download)
{
    return fleet()->stopDownload(h, download);
}

// ---- LAN search and network change

int QKVAdapterSearchDev(int parameter, const LanSearchRequest* request)
{
    return fleet()->searchDevices(parameter, request);
}

int QKVAdapterStopSearch(int parameter, int reserved)
{
    Q_UNUSED(reserved);
    // The search is identified by the parameter alone, the same argument that
    // QKVAdapterSearchDev() passes on.
    return fleet()->stopSearch(parameter);
}

int QKVAdapterSetNewDevInfo(const DeviceNetworkInfo* info)
{
    return fleet()->setNewDevInfo(info);
}

// ---- firmware upgrade

void* QKVAdapterStartRemoteUpgrade(KVHANDLE h, const RemoteUpgradeRequest* request)
{
    return fleet()->startUpgrade(h, request);
}

void* QKVAdapterStartRemoteUpgradeFile(void* h, const RemoteUpgradeRequest* request,
                                       const RemoteUpgradeFile* file)
{
    // Without a file record the fleet gets descriptor -1, which is never a valid open descriptor,
    // and a limit of 0. A record with fd 7 and maxBytes 1000 is passed as 7 and 1000; the record
    // itself is read only here, so it may go away once the call returns.
    return fleet()->startUpgrade(h, request, file ? file->fd : -1, file ? file->maxBytes : 0);
}

int QKVAdapterStopRemoteUpgrade(KVHANDLE h, void** upgrade)
{
    // Here the address of the caller's upgrade pointer is handed on, unlike the session in
    // QKVAdapterDestroySysRecordPlay(), so the fleet is able to change that variable.
    return fleet()->stopUpgrade(h, upgrade);
}

// ---- device logs

int QKVAdapterQueryLog(KVHANDLE h, const DeviceLogQueryRequest* request)
{
    return fleet()->queryLog(h, request);
}
