#pragma once

#include "KVDevice.h"
#include "KVModel_Base.h"

#include <QList>
#include <QPointer>

class KVDevice;
class KVGroup;
class KVGroupChannel;

// A device placed in a group: one row of TGroupDevice; it owns its channels.
class KVGroupDevice : public KVModel_Base
{
    Q_OBJECT
public:
    enum PermissionKind { LiveView = 0, Playback = 1, PtzControl = 2, FourthPermission = 3 };

    explicit KVGroupDevice(QObject *parent = nullptr);
    KVGroupDevice(KVDevice *device, quint16 orderNum, KVGroup *group);
    // Used by trees that mirror the group tree.
    KVGroupDevice(const QString &name, qint64 id, KVGroup *group);
    ~KVGroupDevice() override;

    bool setCheckState(int state) override;

    QList<KVGroupChannel *> &groupChannels() { return m_channels; }
    const QList<KVGroupChannel *> &groupChannels() const { return m_channels; }
    KVDevice *device() const { return m_device; }
    void setDevice(KVDevice *device) { m_device = device; }
    void *deviceHandle() const;
    int deviceStatus() const;
    KVGroup *group() const;

    void setAlarmForwarding(bool on) { m_alarmForwarding = on; }
    bool alarmForwarding() const { return m_alarmForwarding; }
    void forwardAlarm(const void *alarmRecord, int alarmType);

    bool channelPermitted(int kind, const KVGroupChannel *channel) const;
    // The channel's bit of the given kind (PermissionKind) in the device's channel state
    // words; false when the device does not report that kind.
    bool channelAlarmState(int kind, const KVGroupChannel *channel) const
    {
        return channelPermitted(kind, channel);
    }
    // The permission bit of a channel number in a device's ability block (40 bytes) and its
    // device information block (424 bytes).
    static bool permissionBit(const QByteArray &ability, const QByteArray &info, int kind,
                              int channelNo);

    // Reads the channels; false, with the database's message, when the read failed (the device
    // then shows none and channelsRead() stays false until a read succeeds).
    bool loadChannels(QString *error = nullptr);
    // Its device, read only after the group tree (another program held the database at
    // start), or a virtual one whose channels came only then, is bound to it and its channels;
    // false when it is another device.
    bool attachDevice(KVDevice *device);
    bool channelsRead() const { return m_channelsRead; }
    QList<qint64> removeAllChannels();
    QList<qint64> removeVirtualChannels(quint64 virtualChId);
    int indexOfVirtualChannel(quint64 virtualChId) const;
    int findDuplicateChannel(const KVGroupChannel *channel, int mode) const;
    KVGroupChannel *channelByNo(int no) const;

    void applyDeviceStatus();
    void applyChannelOnlineBits(const quint32 words[8]);
    void applyChannelStatus(int channelNo, int status);
    void applyVirtualDeviceStatus(KVDevice *device);
    void applyVirtualChannelStatus(KVDevice *device, int channelNo, int status);
    void markAnalyticsChanged(int code);
    void markVirtualAnalyticsChanged(KVDevice *device, int code);

    KVGroupDevice *previousSibling() const;

    // Connects a channel's check signal to this node's aggregation.
    void connectChannel(KVGroupChannel *channel);

    qint64 ID = 0;
    QString Name;
    qint64 DeviceID = -1;
    qint64 GroupID = 0;
    quint16 OrderNum = 0;
    qint32 m_recordCheckState = 0;
    QPointer<KVDevice> m_device;
    KVGroup *m_group = nullptr;
    QList<KVGroupChannel *> m_channels;
    bool m_channelsRead = true;
    bool m_alarmForwarding = false;
    bool m_isVirtual = false;

signals:
    void checkStateChange();

private slots:
    void channelcheckStateChangeresponse();
    void destoryResponse();

private:
    void refreshRows();
    // Its channels take its device (for a virtual one, each channel's real device).
    void bindChannelsToDevice();
    void applyVirtualStatus(KVDevice *device, int channelNo, int status, bool single);
};
