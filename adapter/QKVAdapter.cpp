#include "QKVAdapter.h"

#include "KVSimFleet.h"

#include <QString>

// The calls below forward to the simulated fleet. Local play of record files, remote
// playback and download are not served by this build: they answer failure (null handle,
// non-zero result) and are journaled.

namespace {

KVSimFleet* fleet()
{
    return KVSimFleet::instance();
}

QString ptr(const void* p)
{
    return QStringLiteral("0x%1").arg(quintptr(p), 0, 16);
}

int unserved(const char* operation, void* handle, const QString& args)
{
    fleet()->journalUnserved(operation, handle, args, KV_ERR_NOT_SUPPORTED);
    return KV_ERR_NOT_SUPPORTED;
}

void* unservedHandle(const char* operation, void* handle, const QString& args)
{
    fleet()->journalUnserved(operation, handle, args, 0);
    return nullptr;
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
    fleet()->journalCall("SetEncription", QStringLiteral("%1 %2").arg(a).arg(b), 0);
}

void QKVAdapterRelease()
{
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
    return fleet()->stopLocalRecord(handle, id, first, last, source);
}

int QKVAdapterSwitchRecordFile(KVHANDLE h, quint32 player, const SwitchRecordRequest* request)
{
    return fleet()->switchRecordFile(h, player, request);
}

int QKVAdapterPlayOpenSound(void* handle, quint32 id, int selector, int reserved)
{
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
    return fleet()->startDualtalk(h, request);
}

int QKVAdapterStopDualtalk(KVHANDLE h, quint32 talk)
{
    return fleet()->stopDualtalk(h, talk);
}

// ---- local record files and local playback (not served yet)

QPlayHandle QKVAdapterStartLocalPlayHandle(int kind, const PlayWindowRecord* window,
                                           LocalPlayFileRecord* file)
{
    return unservedHandle("StartLocalPlayHandle", nullptr,
                          QStringLiteral("kind %1 option %2 path %3")
                              .arg(kind).arg(window ? window->option : 0)
                              .arg(file ? QString::fromUtf8(file->path) : QStringLiteral("null")));
}

int QKVAdapterStopLocalPlayHandle(QPlayHandle handle)
{
    return unserved("StopLocalPlayHandle", nullptr, ptr(handle));
}

QPlayHandle QKVAdapterStartLocalFileListPlay(int reserved, const PlayWindowRecord* window,
                                             LocalFileListRecord* list)
{
    return unservedHandle("StartLocalFileListPlay", nullptr,
                          QStringLiteral("%1 option %2 count %3")
                              .arg(reserved).arg(window ? window->option : 0)
                              .arg(list ? list->count : 0));
}

int QKVAdapterGetPlayTimeRange(void* handle, quint32 port, qint64* start, qint64* end)
{
    // No range: both ends read as 0.
    if (start)
        *start = 0;
    if (end)
        *end = 0;
    return unserved("GetPlayTimeRange", nullptr,
                    QStringLiteral("%1 port %2").arg(ptr(handle)).arg(port));
}

int QKVAdapterSetPlayTimePos(void* handle, quint32 port, quint64 time)
{
    return unserved("SetPlayTimePos", nullptr,
                    QStringLiteral("%1 port %2 time %3").arg(ptr(handle)).arg(port).arg(time));
}

int QKVAdapterSetPlayTimePosEx(void* handle, quint32 id, qint64 time)
{
    return unserved("SetPlayTimePosEx", nullptr,
                    QStringLiteral("%1 id %2 time %3").arg(ptr(handle)).arg(id).arg(time));
}

int QKVAdapterSetPlayMode(void* handle, quint32 id, int mode, int selector, void* window,
                          int extra)
{
    return unserved("SetPlayMode", nullptr,
                    QStringLiteral("%1 id %2 mode %3 %4 window %5 extra %6")
                        .arg(ptr(handle)).arg(id).arg(mode).arg(selector).arg(ptr(window))
                        .arg(extra));
}

int QKVAdapterCreatePicbylocalFile(const PictureFromRecordRequest* request)
{
    return unserved("CreatePicbylocalFile", nullptr,
                    request ? QStringLiteral("record %1 picture %2")
                                  .arg(QString::fromUtf8(request->recordPath),
                                       QString::fromUtf8(request->picturePath))
                            : QStringLiteral("null"));
}

// ---- remote record search, playback and download (not served yet)

int QKVAdapterQueryRecord(KVHANDLE h, const RecordQueryRequest* request, int reserved)
{
    return unserved("QueryRecord", h,
                    request ? QStringLiteral("type %1 channel %2 mask %3 %4")
                                  .arg(request->searchType).arg(request->channel)
                                  .arg(request->typeMask).arg(reserved)
                            : QStringLiteral("null"));
}

void* QKVAdapterStartNetRecordPlay(KVHANDLE h, const RecordPlayRequest* request,
                                   const RecordPlayWindow* window)
{
    return unservedHandle("StartNetRecordPlay", h,
                          QStringLiteral("channel %1 option %2")
                              .arg(request ? request->channel : 0)
                              .arg(window ? window->option : 0));
}

int QKVAdapterStopNetRecordPlay(KVHANDLE h, void* play, int reserved)
{
    return unserved("StopNetRecordPlay", h, QStringLiteral("%1 %2").arg(ptr(play)).arg(reserved));
}

int QKVAdapterReqRecordPlayCtrol(KVHANDLE h, void* play, int option)
{
    return unserved("ReqRecordPlayCtrol", h,
                    QStringLiteral("%1 option %2").arg(ptr(play)).arg(option));
}

int QKVAdapterReposRecordData(KVHANDLE h, void* play, const RecordTimeSpan* span)
{
    return unserved("ReposRecordData", h, QStringLiteral("%1 span %2").arg(ptr(play), ptr(span)));
}

void* QKVAdapterCreateSysRecordPlay(int factoryType, void** session,
                                    const SysPlayContext* context, int local)
{
    return unservedHandle("CreateSysRecordPlay", nullptr,
                          QStringLiteral("factory %1 session %2 local %3")
                              .arg(factoryType).arg(ptr(session ? *session : nullptr))
                              .arg(local));
}

int QKVAdapterStartSysRecordPlay(void* session, void* group, int local)
{
    return unserved("StartSysRecordPlay", nullptr,
                    QStringLiteral("%1 %2 %3").arg(ptr(session), ptr(group)).arg(local));
}

int QKVAdapterStopSysRecordPlay(void* session, void* group, int local)
{
    return unserved("StopSysRecordPlay", nullptr,
                    QStringLiteral("%1 %2 %3").arg(ptr(session), ptr(group)).arg(local));
}

int QKVAdapterDestroySysRecordPlay(void** session, void* group, int local)
{
    return unserved("DestroySysRecordPlay", nullptr,
                    QStringLiteral("%1 %2 %3").arg(ptr(session ? *session : nullptr), ptr(group))
                        .arg(local));
}

void* QKVAdapterStartDownloadRecord(KVHANDLE h, const RecordDownloadRequest* request)
{
    return unservedHandle("StartDownloadRecord", h,
                          QStringLiteral("channel %1").arg(request ? request->channel : 0));
}

void* QKVAdapterStartDownloadRecordEx(KVHANDLE h, const RecordDownloadExRequest* request)
{
    return unservedHandle("StartDownloadRecordEx", h,
                          QStringLiteral("channel %1 spans %2")
                              .arg(request ? request->channel : 0)
                              .arg(request ? request->count : 0));
}

int QKVAdapterStopDownloadRecord(KVHANDLE h, void* download)
{
    return unserved("StopDownloadRecord", h, ptr(download));
}

// ---- LAN search and network change

int QKVAdapterSearchDev(int parameter, const LanSearchRequest* request)
{
    return fleet()->searchDevices(parameter, request);
}

int QKVAdapterStopSearch(int parameter, int reserved)
{
    Q_UNUSED(reserved);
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

int QKVAdapterStopRemoteUpgrade(KVHANDLE h, void** upgrade)
{
    return fleet()->stopUpgrade(h, upgrade);
}

// ---- device logs

int QKVAdapterQueryLog(KVHANDLE h, const DeviceLogQueryRequest* request)
{
    return fleet()->queryLog(h, request);
}
