#pragma once

// The device adapter: every device operation of the client goes through these calls.
//
// Every call returns at once. Work that takes time reports later as KVSdkEvent objects
// posted to the receiver named in the request, with the request's user data. Exceptions,
// delivered on the caller's thread before the call returns: the header and item callbacks
// of the callback-form queries, the buffer fills of the Ex queries, GetDevInfo and the
// 1003 events of a day record search.
//
// Handles are opaque pointers (null = failure). Objects handed out by the start calls begin
// with KVAdapterObjectHead; its second word is the id the play-side calls take. Null,
// unknown and stopped handles are answered with a failure code, never a crash. After a
// stop call returns, no event of that operation reaches its receiver.

#include "KVAdapterRecords.h"
#include "KVSdkEvent.h"
#include "QRGBImageEvent.h"

class QPainter;

typedef void* KVHANDLE;
typedef void* QPlayHandle;

// Draw callback of a stream or play: runs for every drawn frame, on the GUI thread, with a
// painter on the target widget. left/top are the picture's margins inside the widget.
typedef int (*QKVDrawFun)(QPainter* dc, int width, int height, void* user, int left, int top);

// Result codes.
enum KVAdapterResult {
    KV_OK = 0,
    KV_FAILED = 1,                  // generic failure; also "failed" of RemoteTest and PTZ
    KV_ERR_HANDLE = 10,             // null, unknown or stopped handle
    KV_ERR_OFFLINE = 11,            // the device is not logged in
    KV_ERR_PARAM = 12,              // unknown parameter id or bad request
    KV_ERR_NOT_SUPPORTED = 13,      // not offered by this device or this build
    KV_ERR_TIMEOUT = 14,            // the device did not answer in time
    KV_TEST_UNDER_WAY = 3,          // RemoteTest: started, the result follows as 1010
    KV_TEST_REFUSED = 801           // RemoteTest: refused (same test already running)
};

// Event codes of type 1000.
enum KVConnectionCode {
    KV_LOGIN_FAILED = 2,
    KV_LOGGED_IN = 101,
    KV_CONNECTION_LOST = 103,
    KV_CONNECTION_CLOSED = 104,
    KV_LOGIN_REFUSED = 105,
    KV_SESSION_ENDED = 106,
    KV_NOTICE_108 = 108,
    KV_NOTICE_109 = 109,
    // The device answered but is of another factory type than the connection was started
    // with; the event's value is the device's own factory type. Retried as a failed login.
    KV_LOGIN_OTHER_FACTORY = 110
};

// ---- lifecycle
void QKVAdapterInit();
void QKVAdapterSetEncription(int a, int b);
void QKVAdapterRelease();

// ---- connection and session
KVHANDLE QKVAdapterConnectionStartEx(int factoryType, const KVConnectionInfo* info);
int QKVAdapterConnectionStop(KVHANDLE h);
int QKVAdapterGetDevInfo(KVHANDLE h, void* block, int size);
int QKVAdapterAlarmSubscribe(KVHANDLE h, int on);
int QKVAdapterSimpleCmd(KVHANDLE h, int command, int value, const void* data, int length);

// ---- parameters and remote tests
int QKVAdapterQueryParam(KVHANDLE h, const ParamQueryRequest* request);
int QKVAdapterQueryDefaultParam(KVHANDLE h, const ParamQueryRequest* request);
int QKVAdapterQueryParamEx(KVHANDLE h, const ParamQueryExRequest* request);
int QKVAdapterQueryDefaultParamEx(KVHANDLE h, const ParamQueryExRequest* request);
int QKVAdapterSetParam(KVHANDLE h, const ParamSetRequest* request);
int QKVAdapterQueryTemporaryParam(KVHANDLE h, const TemporaryParamRequest* request);
int QKVAdapterRemoteTest(KVHANDLE h, const RemoteTestRequest* request);
int QKVAdapterRemoteTestStop(KVHANDLE h, int testId);
int QKVAdapterGetRemoteTestNotify(KVHANDLE h, QObject* receiver, void* user, int testId);

// ---- live preview, capture, OSD, view area, draw callbacks, sound, PTZ, talk
void* QKVAdapterStartPreview(KVHANDLE h, const PreviewRequest* request,
                             const PreviewWindow* window);
int QKVAdapterStopPreview(KVHANDLE h, void* preview);
qint64 QKVAdapterGetCurPlayedTime(void* handle, quint32 id, int source, void* window);
int QKVAdapterCapture(void* handle, const CaptureRequest* request, int form, quint32 id);
int QKVAdapterStartlocalrecordEx(void* handle, quint32 id, const LocalRecordRequest* request);
int QKVAdapterStoplocalrecord(void* handle, quint32 id, qint64* first, qint64* last,
                              int source, int reserved);
// Why the drive refused the end (last frames, trailer, sync) of the file that the last
// QKVAdapterStoplocalrecord of this stream closed: the system's error number, 0 when the file
// closed whole or nothing was recording. A stop posts no event: its caller asks here, and the
// stream may be stopped right after.
int QKVAdapterGetRecordEndRefusal(void* handle, quint32 id);
int QKVAdapterSwitchRecordFile(KVHANDLE h, quint32 player, const SwitchRecordRequest* request);
int QKVAdapterPlayOpenSound(void* handle, quint32 id, int selector, int reserved);
int QKVAdapterPlayCloseSound(void* handle, quint32 id, int selector, int reserved);
int QKVAdapterSetPlayVolume(void* handle, quint32 id, int volume, int selector, int reserved);
int QKVAdapterVideoDisplayscale(KVHANDLE h, quint32 player, int keepAspect);
int QKVAdapterSetViewArea(void* handle, quint32 id, const KVViewAreaRect* rect, int width,
                          int height, int reserved);
int QKVAdapterPlayRegisterDrawFun(void* handle, quint32 id, QKVDrawFun callback, void* user,
                                  QWidget* window);
int QKVAdapterPlayNSynchroRePaint(void* handle, quint32 id);
int QKVAdapterSetOsdString(KVHANDLE h, quint32 player, int slot, const OsdTextRecord* text);
int QKVAdapterRemoveOsdstring(KVHANDLE h, quint32 player, int slot);
int QKVAdapterPTZControl(KVHANDLE h, int command, const PtzControlRequest* request);
quint32 QKVAdapterStartDualtalk(KVHANDLE h, const DualTalkRequest* request);
int QKVAdapterStopDualtalk(KVHANDLE h, quint32 talk);

// ---- local record files and local playback
QPlayHandle QKVAdapterStartLocalPlayHandle(int kind, const PlayWindowRecord* window,
                                           LocalPlayFileRecord* file);
int QKVAdapterStopLocalPlayHandle(QPlayHandle handle);
QPlayHandle QKVAdapterStartLocalFileListPlay(int reserved, const PlayWindowRecord* window,
                                             LocalFileListRecord* list);
int QKVAdapterGetPlayTimeRange(void* handle, quint32 port, qint64* start, qint64* end);
int QKVAdapterSetPlayTimePos(void* handle, quint32 port, quint64 time);
int QKVAdapterSetPlayTimePosEx(void* handle, quint32 id, qint64 time);
int QKVAdapterSetPlayMode(void* handle, quint32 id, int mode, int selector, void* window,
                          int extra);
int QKVAdapterCreatePicbylocalFile(const PictureFromRecordRequest* request);

// ---- remote record search, playback and download
int QKVAdapterQueryRecord(KVHANDLE h, const RecordQueryRequest* request, int reserved);
void* QKVAdapterStartNetRecordPlay(KVHANDLE h, const RecordPlayRequest* request,
                                   const RecordPlayWindow* window);
int QKVAdapterStopNetRecordPlay(KVHANDLE h, void* play, int reserved);
int QKVAdapterReqRecordPlayCtrol(KVHANDLE h, void* play, int option);
int QKVAdapterReposRecordData(KVHANDLE h, void* play, const RecordTimeSpan* span);
// Remote form: (factory type, &session handle, context, 0); local form: (0, &group id, pair,
// 1), which writes a new group id when *session is 0 on entry.
void* QKVAdapterCreateSysRecordPlay(int factoryType, void** session,
                                    const SysPlayContext* context, int local);
int QKVAdapterStartSysRecordPlay(void* session, void* group, int local);
int QKVAdapterStopSysRecordPlay(void* session, void* group, int local);
int QKVAdapterDestroySysRecordPlay(void** session, void* group, int local);
void* QKVAdapterStartDownloadRecord(KVHANDLE h, const RecordDownloadRequest* request);
void* QKVAdapterStartDownloadRecordEx(KVHANDLE h, const RecordDownloadExRequest* request);
int QKVAdapterStopDownloadRecord(KVHANDLE h, void* download);

// ---- LAN search and network change
int QKVAdapterSearchDev(int parameter, const LanSearchRequest* request);
int QKVAdapterStopSearch(int parameter, int reserved);
int QKVAdapterSetNewDevInfo(const DeviceNetworkInfo* info);

// ---- firmware upgrade
void* QKVAdapterStartRemoteUpgrade(KVHANDLE h, const RemoteUpgradeRequest* request);
int QKVAdapterStopRemoteUpgrade(KVHANDLE h, void** upgrade);

// ---- device logs
int QKVAdapterQueryLog(KVHANDLE h, const DeviceLogQueryRequest* request);
