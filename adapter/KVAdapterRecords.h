#pragma once

// Records exchanged with the device adapter.
//
// Records without pointers are a little-endian wire format: their offsets and sizes are
// fixed and checked below. Records that carry pointers or objects use native pointer-sized
// fields in the same order; their 32-bit layout is not kept on 64-bit builds.

#include <QtGlobal>

#include <cstddef>

class QObject;
class QWidget;

// Header and item callbacks of the callback-form parameter queries.
typedef void (*QKVParamCallback)(const void* data, void* user);

// ---------------------------------------------------------------------------------------
// Fixed records (exact offsets)
// ---------------------------------------------------------------------------------------
#pragma pack(push, 1)

struct KVDeviceInfo
{
    quint64 classWord;             // bits 40-43: device kind
    quint8 reserved8[112];
    quint8 ability[40];            // 120: ability block, permission words at +4..+19
    quint32 temporaryInput;        // 160: input word of temporary parameter 310
    quint16 mainEncodeCapacity;    // 164
    quint8 channelCount;           // 166: without the zero channel
    quint8 videoStandard;          // 167: 0 PAL, 1 NTSC
    quint8 alarmInCount;           // 168
    quint8 alarmOutCount;          // 169
    quint8 reserved170[3];
    quint8 changePassword;         // 173
    quint8 mobileSwitchChannels;   // 174
    quint8 reserved175[2];
    quint8 privacyZoneCapacity;    // 177
    quint8 reserved178;
    quint8 subRateLow;             // 179
    quint8 subRateHigh;            // 180
    quint8 reserved181[3];
    quint8 streamLimit;            // 184
    quint8 dualTalk;               // 185
    quint8 reserved186[34];
    quint8 pageReport;             // 220
    quint8 motionGridMode;         // 221
    quint8 resolutionFamily;       // 222
    quint8 networkFlags;           // 223
    quint8 reserved224[2];
    quint16 encodeCapacityMode1;   // 226
    quint8 flags228;
    quint8 flags229;
    quint8 flags230;
    quint8 flags231;
    quint8 flags232;
    quint8 poePorts;               // 233
    quint8 modelByte;              // 234
    quint8 analyticsDivisor;       // 235
    quint8 reserved236[4];
    quint8 flags240;
    quint8 fpsRule;                // 241
    quint8 reserved242[2];
    quint8 hybridFlags;            // 244
    quint8 analogCount;            // 245
    quint8 bitRateListKind;        // 246
    quint8 flags247;
    quint8 reserved248[32];
    quint16 subCapacitySwitch;     // 280
    quint8 remotePlayOption;       // 282
    quint8 reserved283;
    // 284: channel permissions of channels >= 32 for kinds 0, 1, 3, 2. Word 0 of each array
    // is never read as permissions, so bytes 284 (download by time) and 286 (device log
    // page) live inside permissions[0][0].
    quint32 permissions[4][8];
    quint8 reserved412[12];

    int kind() const { return int((classWord >> 40) & 0xF); }
    quint8 byteAt(int offset) const { return reinterpret_cast<const quint8*>(this)[offset]; }
};
static_assert(sizeof(KVDeviceInfo) == 424, "KVDeviceInfo");
static_assert(offsetof(KVDeviceInfo, ability) == 120, "KVDeviceInfo");
static_assert(offsetof(KVDeviceInfo, temporaryInput) == 160, "KVDeviceInfo");
static_assert(offsetof(KVDeviceInfo, channelCount) == 166, "KVDeviceInfo");
static_assert(offsetof(KVDeviceInfo, changePassword) == 173, "KVDeviceInfo");
static_assert(offsetof(KVDeviceInfo, privacyZoneCapacity) == 177, "KVDeviceInfo");
static_assert(offsetof(KVDeviceInfo, streamLimit) == 184, "KVDeviceInfo");
static_assert(offsetof(KVDeviceInfo, dualTalk) == 185, "KVDeviceInfo");
static_assert(offsetof(KVDeviceInfo, pageReport) == 220, "KVDeviceInfo");
static_assert(offsetof(KVDeviceInfo, encodeCapacityMode1) == 226, "KVDeviceInfo");
static_assert(offsetof(KVDeviceInfo, flags228) == 228, "KVDeviceInfo");
static_assert(offsetof(KVDeviceInfo, modelByte) == 234, "KVDeviceInfo");
static_assert(offsetof(KVDeviceInfo, flags240) == 240, "KVDeviceInfo");
static_assert(offsetof(KVDeviceInfo, hybridFlags) == 244, "KVDeviceInfo");
static_assert(offsetof(KVDeviceInfo, flags247) == 247, "KVDeviceInfo");
static_assert(offsetof(KVDeviceInfo, subCapacitySwitch) == 280, "KVDeviceInfo");
static_assert(offsetof(KVDeviceInfo, remotePlayOption) == 282, "KVDeviceInfo");
static_assert(offsetof(KVDeviceInfo, permissions) == 284, "KVDeviceInfo");

struct KVChannelStatus
{
    quint8 delivered[28];
    qint8 state;                   // 28: 2 = connected
    quint8 delivered29[9];
    quint8 encodeOptions;          // 38: encoding options / camera kind
    quint8 reserved39;
    quint32 value190;              // 40: value of notification 190 (IP channel protocol)
    quint32 ability;               // 44: 0x1 main, 0x2 sub, 0x4 mobile, ...
};
static_assert(sizeof(KVChannelStatus) == 48, "KVChannelStatus");
static_assert(offsetof(KVChannelStatus, state) == 28, "KVChannelStatus");
static_assert(offsetof(KVChannelStatus, encodeOptions) == 38, "KVChannelStatus");
static_assert(offsetof(KVChannelStatus, value190) == 40, "KVChannelStatus");
static_assert(offsetof(KVChannelStatus, ability) == 44, "KVChannelStatus");

struct KVChannelListEntry
{
    quint8 header[8];
    KVChannelStatus status;
};
static_assert(sizeof(KVChannelListEntry) == 56, "KVChannelListEntry");
static_assert(offsetof(KVChannelListEntry, status) + offsetof(KVChannelStatus, state) == 36,
              "KVChannelListEntry");

// Alarm notification 189, 191, 192. Ordinary form: words[0] channel counted from 1,
// words[1] state. Per-channel form: words[0]/[1] alarm/state masks of channels 0-31,
// words[6 + k]/[14 + k] those of channels 32k..32k+31.
struct KVAlarmMessage
{
    quint32 words[23];
};
static_assert(sizeof(KVAlarmMessage) == 92, "KVAlarmMessage");

// Payload of notification 190.
struct KVChannelStateMessage
{
    quint32 channel;
    quint32 state;
    quint32 reserved8[2];
    quint32 values[3];             // 16, 20, 24: kind 3 reads 16/20, other kinds 20/24
    quint32 reserved28;
};
static_assert(sizeof(KVChannelStateMessage) == 32, "KVChannelStateMessage");

// Payload of notification 203 (FTP upgrade progress).
struct KVFtpUpgradeProgress
{
    quint8 percent;
    quint8 state;                  // 1 running; 0, 2 done; 3 failed
    quint8 reserved[2];
};
static_assert(sizeof(KVFtpUpgradeProgress) == 4, "KVFtpUpgradeProgress");

// Payload of 610 and 614.
struct KVAlarmStatusRecord
{
    quint8 reserved0[20];
    quint32 motionMask;            // 20
    quint8 reserved24[4];
    quint32 alarmInMask;           // 28
    quint8 reserved32[4];
    quint8 channel0Letter;         // 36
    quint8 reserved37[263];
    quint8 channelState[32];       // 300
    quint8 upgradeStatus;          // 332
    quint8 reserved333[10];
    quint8 recordMode[32];         // 343
    quint8 reserved375;
};
static_assert(sizeof(KVAlarmStatusRecord) == 376, "KVAlarmStatusRecord");
static_assert(offsetof(KVAlarmStatusRecord, motionMask) == 20, "KVAlarmStatusRecord");
static_assert(offsetof(KVAlarmStatusRecord, alarmInMask) == 28, "KVAlarmStatusRecord");
static_assert(offsetof(KVAlarmStatusRecord, channel0Letter) == 36, "KVAlarmStatusRecord");
static_assert(offsetof(KVAlarmStatusRecord, channelState) == 300, "KVAlarmStatusRecord");
static_assert(offsetof(KVAlarmStatusRecord, upgradeStatus) == 332, "KVAlarmStatusRecord");
static_assert(offsetof(KVAlarmStatusRecord, recordMode) == 343, "KVAlarmStatusRecord");

// One channel block of notification 205 (coordinates on a 704 x 576 grid).
struct KVPeaAnalysisMessage
{
    quint8 hasRules;
    quint8 ruleMask;
    quint8 regionMask;
    quint8 twoWayMask;
    quint8 reserved4[4];
    qint16 rules[8][16];
};
static_assert(sizeof(KVPeaAnalysisMessage) == 264, "KVPeaAnalysisMessage");

// One channel block of notification 206.
struct KVOscAnalysisMessage
{
    quint8 hasRules;
    quint8 ruleMask;
    quint8 reserved2[6];
    quint8 itemMask[8];
    qint16 items[8][4][4];
};
static_assert(sizeof(KVOscAnalysisMessage) == 272, "KVOscAnalysisMessage");
static_assert(offsetof(KVOscAnalysisMessage, items) == 16, "KVOscAnalysisMessage");

// Payload of our 616 status reply.
struct KVStatusReport
{
    quint32 size;
    quint32 channelCount;
    quint32 onlineMask;
    quint32 recordingMask;
};
static_assert(sizeof(KVStatusReport) == 16, "KVStatusReport");

struct ParamSelector
{
    quint32 size;                  // 36
    quint32 mask[8];
};
static_assert(sizeof(ParamSelector) == 36, "ParamSelector");

struct ColourParam
{
    quint32 size;                  // 16
    quint32 channelWord;           // 1 << ch, or 0xFFFF0000 + ch
    quint8 hue;
    quint8 brightness;
    quint8 contrast;
    quint8 saturation;
    quint8 restoreDefaults;        // 12
    quint8 reserved13;
    quint8 modeBits;               // 14
    quint8 reserved15;
};
static_assert(sizeof(ColourParam) == 16, "ColourParam");

struct KVViewAreaRect
{
    qint32 left;
    qint32 top;
    qint32 right;
    qint32 bottom;
};
static_assert(sizeof(KVViewAreaRect) == 16, "KVViewAreaRect");

struct OsdTextRecord
{
    char fontName[28];
    quint32 fontSize;              // 28
    quint8 red;                    // 32
    quint8 green;
    quint8 blue;
    quint8 reserved35;
    qint32 left;                   // 36
    qint32 top;
    qint32 right;
    qint32 bottom;
    char text[128];                // 52
};
static_assert(sizeof(OsdTextRecord) == 180, "OsdTextRecord");
static_assert(offsetof(OsdTextRecord, left) == 36, "OsdTextRecord");
static_assert(offsetof(OsdTextRecord, text) == 52, "OsdTextRecord");

struct PtzControlRequest
{
    quint32 channel;
    quint32 word1;
    quint32 word2;
};
static_assert(sizeof(PtzControlRequest) == 12, "PtzControlRequest");

struct ZeroChannelSwitch
{
    quint32 size;                  // 32
    quint8 on;                     // 4: 1
    quint8 alone;                  // 5: 1 one window alone, 0 back to multi-window
    quint8 channel;                // 6: 200 = back
    quint8 reserved7[25];
};
static_assert(sizeof(ZeroChannelSwitch) == 32, "ZeroChannelSwitch");

// Data block of test 402.
struct PageChannelReport
{
    quint32 size;                  // 36
    quint32 mask;
    quint8 reserved8[28];
};
static_assert(sizeof(PageChannelReport) == 36, "PageChannelReport");

// Result block of test 336 (zero-channel windows).
struct ZeroChannelReply
{
    quint8 reserved0[4];
    quint8 windowCount;            // 4
    quint8 alone;                  // 5
    quint8 reserved6[2];
    quint8 channels[32];           // 8: 32 = empty
};
static_assert(sizeof(ZeroChannelReply) == 40, "ZeroChannelReply");

// Data blocks of the remote tests.
struct EmailTestBlock
{
    quint16 sslIndex;
    quint16 port;
    char server[36];
    char sender[36];
    char receiver[36];
    char password[36];
    quint8 reserved[16];
};
static_assert(sizeof(EmailTestBlock) == 164, "EmailTestBlock");

struct DdnsTestBlock
{
    quint8 provider;
    char host[36];
    char user[36];
    char password[36];
    quint8 reserved[15];
};
static_assert(sizeof(DdnsTestBlock) == 124, "DdnsTestBlock");

struct FtpTestBlock
{
    char server[36];
    quint32 port;
    char user[36];
    char password[36];
    quint8 reserved[16];
};
static_assert(sizeof(FtpTestBlock) == 128, "FtpTestBlock");
static_assert(offsetof(FtpTestBlock, user) == 40, "FtpTestBlock");

struct CloudUpgradeBlock
{
    quint8 one;
    quint8 step;                   // 1 request, 2 confirmed
    quint8 reserved[30];
};
static_assert(sizeof(CloudUpgradeBlock) == 32, "CloudUpgradeBlock");

// Result block of the remote tests (1010): code and text. Test 403 reads its device ID
// text at 0 and its code at 36; tests 321 and 337 read byte 1 and the word at 4.
struct KVRemoteTestResult
{
    qint32 code;
    char text[128];
};
static_assert(sizeof(KVRemoteTestResult) == 132, "KVRemoteTestResult");

struct LocalRecordRequest
{
    quint32 fileType;              // 1 ".rf", 2 AVI
    quint32 reserved4;
    quint32 source;                // 8
    quint32 reserved12;
    char recordPath[260];          // 16
    char picturePath[260];         // 276
};
static_assert(sizeof(LocalRecordRequest) == 536, "LocalRecordRequest");
static_assert(offsetof(LocalRecordRequest, picturePath) == 276, "LocalRecordRequest");

struct PictureFromRecordRequest
{
    quint8 reserved0[16];
    char recordPath[260];          // 16
    char picturePath[260];         // 276
};
static_assert(sizeof(PictureFromRecordRequest) == 536, "PictureFromRecordRequest");

struct SwitchRecordRequest
{
    quint32 reserved0;
    char path[260];                // 4
    quint8 reserved264[8];
};
static_assert(sizeof(SwitchRecordRequest) == 272, "SwitchRecordRequest");

struct FileListEntry
{
    char path[260];
    quint8 reserved260[20];
    qint64 start;                  // 280, µs
    qint64 end;                    // 288, µs
};
static_assert(sizeof(FileListEntry) == 296, "FileListEntry");
static_assert(offsetof(FileListEntry, start) == 280, "FileListEntry");

struct SdkDateTime
{
    quint16 year;
    quint8 month;
    quint8 day;
    quint8 hour;
    quint8 minute;
    quint8 second;
    quint8 reserved;
};
static_assert(sizeof(SdkDateTime) == 8, "SdkDateTime");

struct RecordTimeSpan
{
    SdkDateTime start;
    SdkDateTime end;
};
static_assert(sizeof(RecordTimeSpan) == 16, "RecordTimeSpan");

struct RecordSegmentInfo
{
    quint32 opaque;
    SdkDateTime start;             // 4
    SdkDateTime end;               // 12
    qint32 recordType;             // 20
    quint32 size;                  // 24
};
static_assert(sizeof(RecordSegmentInfo) == 28, "RecordSegmentInfo");

struct RecordDateInfo
{
    quint32 reserved;
    quint16 year;
    quint8 month;
    quint8 day;
};
static_assert(sizeof(RecordDateInfo) == 8, "RecordDateInfo");

struct RecordDownloadFile
{
    char path[260];
    quint32 fileType;              // 1 ".rf", 2 ".avi"
};
static_assert(sizeof(RecordDownloadFile) == 264, "RecordDownloadFile");

struct LanSearchResult
{
    char ip[52];
    char mask[16];                 // 52
    char gateway[16];              // 68
    char extra1[16];               // 84
    char extra2[16];               // 100
    quint16 mediaPort;             // 116
    quint16 reserved118;
    qint32 webPort;                // 120
    qint32 addressMode;            // 124: 2 accepts a new address
    char deviceName[28];           // 128
    qint32 passThrough1;           // 156
    qint32 passThrough2;           // 160
    char firmware[40];             // 164
    char typeName[36];             // 204: "TQ-DVR" = factory type 1
    char mac[36];                  // 240
    qint32 channelCount;           // 276
    quint8 reserved280[2];
    char p2pId[66];                // 282
};
static_assert(sizeof(LanSearchResult) == 348, "LanSearchResult");
static_assert(offsetof(LanSearchResult, mediaPort) == 116, "LanSearchResult");
static_assert(offsetof(LanSearchResult, deviceName) == 128, "LanSearchResult");
static_assert(offsetof(LanSearchResult, typeName) == 204, "LanSearchResult");
static_assert(offsetof(LanSearchResult, channelCount) == 276, "LanSearchResult");
static_assert(offsetof(LanSearchResult, p2pId) == 282, "LanSearchResult");

// The value both sides put at the start of DeviceNetworkInfo.
#define KV_NETWORK_INFO_TAG "42"

struct DeviceNetworkInfo
{
    char tag[16];                  // KV_NETWORK_INFO_TAG
    char user[10];                 // 16
    char password[14];             // 26
    quint8 oldIp[4];               // 40, first octet first
    quint8 newIp[4];               // 44
    quint8 mask[4];                // 48
    quint8 gateway[4];             // 52
    quint8 extra1[4];              // 56
    quint8 extra2[4];              // 60
    quint16 mediaPort;             // 64
    quint16 webPort;               // 66
    quint32 reserved68;
    qint32 passThrough1;           // 72
    qint32 passThrough2;           // 76
    char mac[36];                  // 80, Latin-1
};
static_assert(sizeof(DeviceNetworkInfo) == 116, "DeviceNetworkInfo");
static_assert(offsetof(DeviceNetworkInfo, oldIp) == 40, "DeviceNetworkInfo");
static_assert(offsetof(DeviceNetworkInfo, mediaPort) == 64, "DeviceNetworkInfo");
static_assert(offsetof(DeviceNetworkInfo, mac) == 80, "DeviceNetworkInfo");

struct DeviceLogTime
{
    quint8 reserved;
    quint8 second;
    quint8 minute;
    quint8 hour;
    quint8 day;
    quint8 month;
    quint16 year;
};
static_assert(sizeof(DeviceLogTime) == 8, "DeviceLogTime");

struct DeviceLogQuery
{
    DeviceLogTime start;
    DeviceLogTime end;             // 8
    qint32 mainType;               // 16: 0-6, 255 all
    quint16 subType;               // 20: index or 255
    quint16 reserved22;
};
static_assert(sizeof(DeviceLogQuery) == 24, "DeviceLogQuery");

struct DeviceLogRecord
{
    DeviceLogTime time;
    quint8 reserved8;
    quint8 mainType;               // 9
    quint16 reserved10;
    quint16 logType;               // 12
    quint16 reserved14;
    quint8 detail[48];             // 16
};
static_assert(sizeof(DeviceLogRecord) == 64, "DeviceLogRecord");

// Data of event 1017: header, then `count` records of `stride` bytes.
struct DeviceLogResult
{
    qint32 count;
    qint32 stride;
};
static_assert(sizeof(DeviceLogResult) == 8, "DeviceLogResult");

struct DeviceLogSearch
{
    qint32 size;                   // 56
    qint32 start[6];               // year - 1900, month, day, hour, minute, second
    qint32 end[6];
    qint32 type;                   // 52
};
static_assert(sizeof(DeviceLogSearch) == 56, "DeviceLogSearch");

struct DeviceLogList
{
    quint32 size;                  // 19208
    quint32 reserved4;
    char entries[300][2][32];      // 8 + 64k
};
static_assert(sizeof(DeviceLogList) == 19208, "DeviceLogList");

struct IpcSearchRecord
{
    quint32 reserved0;
    quint8 ip[4];                  // 4
    quint8 mask[4];                // 8
    quint32 word12;
    quint32 word16;
    quint32 word20;
    quint32 port;                  // 24
    quint32 word28;
    char text32[80];               // 32
    quint8 bytes112[36];           // 112
    quint8 protocol;               // 148
    quint8 byte149;
    quint8 byte150;
    quint8 poeUnlock;              // 151
    char text152[36];              // 152
    quint8 onPoePort;              // 188
    quint8 poeChannel;             // 189
    quint8 reserved190[2];
    quint32 word192;
    quint32 word196;
    quint8 reserved200[36];
    char text236[36];              // 236
    quint8 reserved272[24];
    char text296[36];              // 296
    quint8 reserved332[4];
};
static_assert(sizeof(IpcSearchRecord) == 336, "IpcSearchRecord");
static_assert(offsetof(IpcSearchRecord, protocol) == 148, "IpcSearchRecord");
static_assert(offsetof(IpcSearchRecord, onPoePort) == 188, "IpcSearchRecord");
static_assert(offsetof(IpcSearchRecord, text296) == 296, "IpcSearchRecord");

#pragma pack(pop)

// ---------------------------------------------------------------------------------------
// Records with pointers (native layout, fields in order)
// ---------------------------------------------------------------------------------------

struct KVConnectionInfo
{
    const char* address = nullptr;     // IP or host name; valid during the call only
    quint32 port = 0;
    const char* userName = nullptr;
    const char* password = nullptr;
    quint32 one = 1;
    quint32 zero = 0;
    QObject* receiver = nullptr;       // receives the connection's events
    void* userData = nullptr;          // carried by every event of the connection
    quint32 idType = 0;                // 1 = DDNS name
    const char* ddnsHost = nullptr;    // for idType 1
    quint8 reserved[4] = {};
};

struct ParamQueryRequest
{
    quint32 paramId = 0;
    void* selector = nullptr;          // selector, own record, or a buffer to fill
    quint32 headerSize = 0;
    QKVParamCallback headerCallback = nullptr;
    quint32 itemSize = 0;
    QKVParamCallback itemCallback = nullptr;
    void* user = nullptr;
    quint32 reserved = 0;
};

struct ParamQueryExRequest
{
    quint32 paramId = 0;
    const void* selector = nullptr;
    void* header = nullptr;
    quint32 headerSize = 0;
    void* items = nullptr;
    quint32 itemSize = 0;
    quint32 itemCount = 0;
    quint32 reserved = 0;
};
typedef ParamQueryExRequest KVParamRequest;

struct ParamSetRequest
{
    quint32 paramId = 0;
    const void* header = nullptr;
    const void* items = nullptr;
    quint32 itemCount = 0;
    quint32 reserved = 0;
};

struct TemporaryParamRequest
{
    quint32 paramId = 0;               // 310
    quint32 reserved1 = 0;
    const void* input = nullptr;       // 4-byte input word
    quint32 reserved[4] = {};
    quint32 itemSize = 0;              // 336
    QKVParamCallback itemCallback = nullptr;
    void* user = nullptr;
};

struct RemoteTestRequest
{
    quint16 testId = 0;
    quint16 reserved = 0;
    const void* data = nullptr;
    quint32 dataSize = 0;
    quint32 timeoutMs = 0;             // 0 = none
    QObject* receiver = nullptr;
    void* user = nullptr;
};

struct PreviewRequest
{
    quint32 channel = 0;               // 0-based; 0 for the zero channel
    quint8 stream = 0;                 // 0 main, 1 sub, 2 mobile, 4 zero channel
    quint8 reserved5 = 0;
    quint8 alarmStream = 0;            // 1 for the alarm stream
    quint8 reserved7 = 0;
    quint32 zero = 0;
    quint32 one = 1;
    QObject* receiver = nullptr;
    void* user = nullptr;
    quint32 mode = 3;                  // 3, 7 or 8
};

struct PreviewWindow
{
    QWidget* widget = nullptr;         // null for windowless streams
    quint32 reserved[3] = {};
};

struct CaptureRequest
{
    quint32 channel = 0;               // alarm form: channel of the picture
    void* player = nullptr;            // record player form
    char path[260] = {};
    quint32 word268 = 0;
    quint16 word272 = 0;
    quint16 word274 = 0;
    quint32 windowIndex = 0;           // 276
    quint32 source = 0;                // 280
};

struct DualTalkRequest
{
    QObject* receiver = nullptr;
    void* user = nullptr;
};

// Window record of the local and remote play starts.
struct PlayWindowRecord
{
    QWidget* surface = nullptr;
    quint32 groupId = 0;               // synchronous play id, 0 alone
    quint32 option = 0;                // 320 record player, 192 probe, 64 alone, 128 member
    quint32 windowIndex = 0;
};
typedef PlayWindowRecord RecordPlayWindow;

struct LocalPlayFileRecord
{
    quint32 port = 0;                  // out
    QObject* receiver = nullptr;
    void* user = nullptr;
    char path[260] = {};
    // The device time of the file's last frame when the caller found it already, off the
    // window's thread (0: the engine finds it, reading a file without an index through).
    qint64 lastUs = 0;
};

struct LocalFileListRecord
{
    quint32 playId = 0;                // out
    QObject* receiver = nullptr;
    void* user = nullptr;
    const FileListEntry* entries = nullptr;
    quint32 count = 0;
};

struct SysPlayContext
{
    QObject* receiver = nullptr;
    void* user = nullptr;
};

struct RecordQueryRequest
{
    quint32 searchType = 0;            // 101 day, 102 month
    quint32 channel = 0;               // day: channel; month: bit n for channel n < 32
    SdkDateTime from = {};
    SdkDateTime to = {};
    qint32 typeMask = -1;
    quint32 channelMasks[3] = {};      // month: channels 32-127
    quint8 reserved[20] = {};
    QObject* receiver = nullptr;
    void* user = nullptr;
};

struct RecordPlayRequest
{
    quint32 channel = 0;
    qint32 typeMask = -1;
    SdkDateTime from = {};
    SdkDateTime to = {};
    QObject* receiver = nullptr;
    void* user = nullptr;
};

struct RecordDownloadRequest
{
    quint32 channel = 0;
    const RecordSegmentInfo* segment = nullptr;
    const RecordDownloadFile* file = nullptr;
    QObject* receiver = nullptr;
    void* user = nullptr;
};

struct RecordDownloadExRequest
{
    quint32 channel = 0;
    const RecordSegmentInfo* spans = nullptr;
    const RecordDownloadFile* files = nullptr;
    quint32 count = 0;
    quint8 one = 1;
    quint8 reserved[3] = {};
    QObject* receiver = nullptr;
    void* user = nullptr;
};

struct LanSearchRequest
{
    QObject* receiver = nullptr;
    void* user = nullptr;
};

struct RemoteUpgradeRequest
{
    const char* path = nullptr;        // UTF-8, valid during the call
    qint32 mode = 0;                   // 0 IP camera, 1 others, 3 newer devices
    QObject* receiver = nullptr;
    void* user = nullptr;
};

struct DeviceLogQueryRequest
{
    const DeviceLogQuery* query = nullptr;
    quint32 reserved = 0;
    QObject* receiver = nullptr;
};

// Every object the adapter hands out starts with these two words; the second is the id
// (player, play port, group play id) that the play-side calls take.
struct KVAdapterObjectHead
{
    quint32 tag;
    quint32 id;
};

inline quint32 kvAdapterObjectId(const void* object)
{
    return object ? static_cast<const KVAdapterObjectHead*>(object)->id : 0;
}
