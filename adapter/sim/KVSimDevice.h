#pragma once

#include "KVAdapterRecords.h"
#include "KVSimParamTable.h"
#include "KVSimRecordCatalogue.h"

#include <QByteArray>
#include <QHash>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QVector>

// Current or default values of one parameter id on one simulated device.
struct KVSimParamImage
{
    QByteArray header;
    QVector<QByteArray> items;
};

// One simulated recorder or camera: its profile (information block, channels, accounts,
// parameter images) and the state it keeps between calls. Owned and locked by KVSimFleet.
class KVSimDevice
{
public:
    // MobileDvr is a vehicle recorder (device kind 1); OtherCamera an IP camera of another
    // maker (kind 4 outside the maker's own camera family).
    enum Model { Dvr4, Dvr16, Nvr32, Hybrid, IpCamera, MobileDvr, OtherCamera };

    static KVSimDevice build(Model model, const QString& name, const QString& address,
                             quint16 port, const QString& mac);
    static bool modelFromName(const QString& text, Model* model);
    static QString modelName(Model model);

    // Accounts are the items of parameter 505; a login matches one of them.
    bool checkLogin(const QByteArray& user, const QByteArray& password) const;
    void setAccounts(const QList<QPair<QByteArray, QByteArray>>& accounts);
    static QByteArray makeAccount(const QByteArray& user, const QByteArray& password,
                                  bool longPasswords);

    int itemCount(const KVSimParamShape& shape) const;
    // The images of a parameter id: built from the profile when first asked for, so a fleet of
    // thousands of devices holds only the images the client has touched. The current image
    // starts as a copy of the default one.
    KVSimParamImage& currentImage(quint32 id);
    const KVSimParamImage& currentImage(quint32 id) const;
    const KVSimParamImage& defaultImageOf(quint32 id) const;
    // Every current image, each built now if it was not yet: the whole device, to compare or
    // to put back.
    QHash<quint32, KVSimParamImage> allCurrentImages() const;
    void setAllCurrentImages(const QHash<quint32, KVSimParamImage>& images);
    // Drops the images, which the profile then builds anew when they are next asked for.
    void resetParameters();
    void resetParameter(quint32 id);
    // Channel count change: information byte, channel states and per-channel images.
    void setChannelCount(int count);

    // Device wall clock, as UTC microseconds (local time of the PC plus the offset).
    qint64 nowUs() const;
    void setClockFromFields(int year, int month, int day, int hour, int minute, int second);

    // Keeps the alarm-status record (610/614) in step with an alarm the device raises: the
    // letter masks and the state of channels 0-31.
    void noteAlarm(int code, int channel, bool on);
    // Whether the rectangle (a fraction of the picture) touches the channel's motion area, as
    // its motion parameter (516) holds it; false while motion detection is off.
    bool touchesMotionArea(int channel, const QRectF& area) const;
    // How long the channel's motion alarm outlasts the motion it saw: the duration chosen on
    // its motion page (byte 55 of parameter 516, in either coding the pages write).
    qint64 motionHoldMs(int channel) const;
    // The alarm notification (189, 191, 192) the device sends, in its ordinary or per-channel
    // form.
    QByteArray alarmMessage(int code, int channel, bool on) const;

    KVChannelListEntry channelEntry(int channel) const;
    // Notification 190 for a channel: its two status values sit where the device kind reads
    // them.
    KVChannelStateMessage stateMessage(int channel, quint32 state) const;
    // Address, mask, gateway and ports in a 272-byte network record (parameter 511).
    void writeNetwork(QByteArray& record) const;
    // Motion records (parameter 516) of the device's grid mode.
    void fillMotion(KVSimParamImage& img) const;
    LanSearchResult lanRecord() const;
    // The web port the device reports in parameter 511: the client sends its web request
    // there after login, so only a device on a loopback address may name one.
    quint32 reportedWebPort() const;
    bool onLoopback() const;

    QString name;
    QString address;
    quint16 port = 0;
    // The web port is reported only while the device sits on a loopback address: elsewhere the
    // client's web request would go out onto a real network. A device on a loopback address
    // that names web languages serves its page there (on a free port when this is 0 or taken);
    // without them, the port is only reported, for a test that runs a server of its own.
    quint16 httpPort = 0;
    int factoryType = 0;
    Model model = Dvr4;
    QString mac;
    QString firmware = QStringLiteral("V2.4.1 build 260112");
    QString p2pId;
    bool up = true;
    int refuseCode = 0;              // 0 accepts logins, 2 or 105 refuses them
    bool lanPresent = true;
    int disks = 2;
    int sensors = 2;
    int ipFilterEntries = 2;
    qint64 clockOffsetUs = 0;
    // Live streams: picture size and rate per stream kind (main, sub; mobile uses sub).
    int mainWidth = 704;
    int mainHeight = 576;
    int mainFps = 25;
    int subWidth = 352;
    int subHeight = 288;
    int subFps = 25;
    QList<int> ptzChannels;          // channels whose camera pans, tilts and zooms
    KVSimRecordCatalogue recordings;
    QList<QPair<QByteArray, QByteArray>> factoryAccounts;

    KVDeviceInfo info = {};
    QVector<KVChannelStatus> channels;
    KVAlarmStatusRecord alarmStatus = {};
    // Where the device fetches its firmware on an FTP upgrade command (ftp:// on a loopback
    // address, perhaps with a user and password); empty: it has none, and the upgrade fails.
    QString firmwareUrl;
    // Analytics rule records per channel; empty on a device without analytics rules, whose
    // channels all report empty records.
    QVector<KVPeaAnalysisMessage> pea;
    QVector<KVOscAnalysisMessage> osc;
    ZeroChannelSwitch zeroSwitch = {};
    QVector<IpcSearchRecord> ipcFound;
    QVector<DeviceLogRecord> logs;
    // Alarms running now (channels, or alarm inputs for 192).
    QSet<int> motionOn;
    QSet<int> inputsOn;
    QSet<int> videoLost;

    // The languages its web page names ("langstrs", e.g. "ENU;CHS"); empty: no web page.
    QString webLanguages;

private:
    // Caches of the images built so far (see currentImage); const readers fill them too.
    mutable QHash<quint32, KVSimParamImage> m_current;
    mutable QHash<quint32, KVSimParamImage> m_defaults;

    KVSimParamImage defaultImage(const KVSimParamShape& shape) const;
    // Plausible values of the network-service records (mail, DDNS, FTP, RTSP, mobile, cloud).
    void fillServiceImage(quint32 id, KVSimParamImage& img) const;
    void fillCameraImage(quint32 id, KVSimParamImage& img) const;
};
