#include "QKVAdapter.h"

void QKVAdapterInit()
{
}

void QKVAdapterSetEncription(int a, int b)
{
}

void QKVAdapterRelease()
{
}

KVHANDLE QKVAdapterConnectionStartEx(int factoryType, const KVConnectionInfo* info)
{
    return nullptr;
}

int QKVAdapterConnectionStop(KVHANDLE h)
{
    return KV_FAILED;
}

int QKVAdapterGetDevInfo(KVHANDLE h, void* block, int size)
{
    return KV_FAILED;
}

int QKVAdapterAlarmSubscribe(KVHANDLE h, int on)
{
    return KV_FAILED;
}

int QKVAdapterSimpleCmd(KVHANDLE h, int command, int value, const void* data, int length)
{
    return KV_FAILED;
}

int QKVAdapterQueryParam(KVHANDLE h, const ParamQueryRequest* request)
{
    return KV_FAILED;
}

int QKVAdapterQueryDefaultParam(KVHANDLE h, const ParamQueryRequest* request)
{
    return KV_FAILED;
}

int QKVAdapterQueryParamEx(KVHANDLE h, const ParamQueryExRequest* request)
{
    return KV_FAILED;
}

int QKVAdapterQueryDefaultParamEx(KVHANDLE h, const ParamQueryExRequest* request)
{
    return KV_FAILED;
}

int QKVAdapterSetParam(KVHANDLE h, const ParamSetRequest* request)
{
    return KV_FAILED;
}

int QKVAdapterQueryTemporaryParam(KVHANDLE h, const TemporaryParamRequest* request)
{
    return KV_FAILED;
}

int QKVAdapterRemoteTest(KVHANDLE h, const RemoteTestRequest* request)
{
    return KV_FAILED;
}

int QKVAdapterRemoteTestStop(KVHANDLE h, int testId)
{
    return KV_FAILED;
}

int QKVAdapterGetRemoteTestNotify(KVHANDLE h, QObject* receiver, void* user, int testId)
{
    return KV_FAILED;
}

void* QKVAdapterStartPreview(KVHANDLE h, const PreviewRequest* request, const PreviewWindow* window)
{
    return nullptr;
}

int QKVAdapterStopPreview(KVHANDLE h, void* preview)
{
    return KV_FAILED;
}

qint64 QKVAdapterGetCurPlayedTime(void* handle, quint32 id, int source, void* window)
{
    return 0;
}

int QKVAdapterCapture(void* handle, const CaptureRequest* request, int form, quint32 id)
{
    return KV_FAILED;
}

int QKVAdapterStartlocalrecordEx(void* handle, quint32 id, const LocalRecordRequest* request)
{
    return KV_FAILED;
}

int QKVAdapterStoplocalrecord(void* handle, quint32 id, qint64* first, qint64* last, int source, int reserved)
{
    return KV_FAILED;
}

int QKVAdapterSwitchRecordFile(KVHANDLE h, quint32 player, const SwitchRecordRequest* request)
{
    return KV_FAILED;
}

int QKVAdapterPlayOpenSound(void* handle, quint32 id, int selector, int reserved)
{
    return KV_FAILED;
}

int QKVAdapterPlayCloseSound(void* handle, quint32 id, int selector, int reserved)
{
    return KV_FAILED;
}

int QKVAdapterSetPlayVolume(void* handle, quint32 id, int volume, int selector, int reserved)
{
    return KV_FAILED;
}

int QKVAdapterVideoDisplayscale(KVHANDLE h, quint32 player, int keepAspect)
{
    return KV_FAILED;
}

int QKVAdapterSetViewArea(void* handle, quint32 id, const KVViewAreaRect* rect, int width, int height, int reserved)
{
    return KV_FAILED;
}

int QKVAdapterPlayRegisterDrawFun(void* handle, quint32 id, QKVDrawFun callback, void* user, QWidget* window)
{
    return KV_FAILED;
}

int QKVAdapterPlayNSynchroRePaint(void* handle, quint32 id)
{
    return KV_FAILED;
}

int QKVAdapterSetOsdString(KVHANDLE h, quint32 player, int slot, const OsdTextRecord* text)
{
    return KV_FAILED;
}

int QKVAdapterRemoveOsdstring(KVHANDLE h, quint32 player, int slot)
{
    return KV_FAILED;
}

int QKVAdapterPTZControl(KVHANDLE h, int command, const PtzControlRequest* request)
{
    return KV_FAILED;
}

quint32 QKVAdapterStartDualtalk(KVHANDLE h, const DualTalkRequest* request)
{
    return 0;
}

int QKVAdapterStopDualtalk(KVHANDLE h, quint32 talk)
{
    return KV_FAILED;
}

QPlayHandle QKVAdapterStartLocalPlayHandle(int kind, const PlayWindowRecord* window, LocalPlayFileRecord* file)
{
    return nullptr;
}

int QKVAdapterStopLocalPlayHandle(QPlayHandle handle)
{
    return KV_FAILED;
}

QPlayHandle QKVAdapterStartLocalFileListPlay(int reserved, const PlayWindowRecord* window, LocalFileListRecord* list)
{
    return nullptr;
}

int QKVAdapterGetPlayTimeRange(void* handle, quint32 port, qint64* start, qint64* end)
{
    return KV_FAILED;
}

int QKVAdapterSetPlayTimePos(void* handle, quint32 port, quint64 time)
{
    return KV_FAILED;
}

int QKVAdapterSetPlayTimePosEx(void* handle, quint32 id, qint64 time)
{
    return KV_FAILED;
}

int QKVAdapterSetPlayMode(void* handle, quint32 id, int mode, int selector, void* window, int extra)
{
    return KV_FAILED;
}

int QKVAdapterCreatePicbylocalFile(const PictureFromRecordRequest* request)
{
    return KV_FAILED;
}

int QKVAdapterQueryRecord(KVHANDLE h, const RecordQueryRequest* request, int reserved)
{
    return KV_FAILED;
}

void* QKVAdapterStartNetRecordPlay(KVHANDLE h, const RecordPlayRequest* request, const RecordPlayWindow* window)
{
    return nullptr;
}

int QKVAdapterStopNetRecordPlay(KVHANDLE h, void* play, int reserved)
{
    return KV_FAILED;
}

int QKVAdapterReqRecordPlayCtrol(KVHANDLE h, void* play, int option)
{
    return KV_FAILED;
}

int QKVAdapterReposRecordData(KVHANDLE h, void* play, const RecordTimeSpan* span)
{
    return KV_FAILED;
}

void* QKVAdapterCreateSysRecordPlay(int factoryType, void** session, const SysPlayContext* context, int local)
{
    return nullptr;
}

int QKVAdapterStartSysRecordPlay(void* session, void* group, int local)
{
    return KV_FAILED;
}

int QKVAdapterStopSysRecordPlay(void* session, void* group, int local)
{
    return KV_FAILED;
}

int QKVAdapterDestroySysRecordPlay(void** session, void* group, int local)
{
    return KV_FAILED;
}

void* QKVAdapterStartDownloadRecord(KVHANDLE h, const RecordDownloadRequest* request)
{
    return nullptr;
}

void* QKVAdapterStartDownloadRecordEx(KVHANDLE h, const RecordDownloadExRequest* request)
{
    return nullptr;
}

int QKVAdapterStopDownloadRecord(KVHANDLE h, void* download)
{
    return KV_FAILED;
}

int QKVAdapterSearchDev(int parameter, const LanSearchRequest* request)
{
    return KV_FAILED;
}

int QKVAdapterStopSearch(int parameter, int reserved)
{
    return KV_FAILED;
}

int QKVAdapterSetNewDevInfo(const DeviceNetworkInfo* info)
{
    return KV_FAILED;
}

void* QKVAdapterStartRemoteUpgrade(KVHANDLE h, const RemoteUpgradeRequest* request)
{
    return nullptr;
}

int QKVAdapterStopRemoteUpgrade(KVHANDLE h, void** upgrade)
{
    return KV_FAILED;
}

int QKVAdapterQueryLog(KVHANDLE h, const DeviceLogQueryRequest* request)
{
    return KV_FAILED;
}
