#pragma once

#include <QList>
#include <QObject>

class KVChannelRight;
class KVDevice;
class KVDeviceRight;
class KVGroupChannel;
class KVUser;
class KVUserBaseRight;

// The rights of the logged-in user, loaded once at login. Questions read memory only; the super
// user is allowed everything without any row. When any of the user's rights could not be read
// at login, the session holds none: every question answers no and no row is found, whatever
// was read or appended since, until the next login.
class KVCurUserRight : public QObject
{
    Q_OBJECT
public:
    explicit KVCurUserRight(const KVUser *user, QObject *parent = nullptr);
    ~KVCurUserRight() override;

    // False when a rights table could not be read at login (never for the super user).
    bool rightsRead() const { return !m_unread; }

    bool isAboveOperator() const;
    bool canViewLog() const;
    bool canManageDevices() const;
    bool canManageGroups() const;
    bool canUseEmap() const;
    bool canScheduleLocalRecord() const;
    bool canConfigureAlarms() const;
    bool canGetReport() const;

    // The function rights by member, for rules kept as tables; the super user has them all.
    bool hasFunctionRight(bool KVUserBaseRight::*flag) const { return baseFlag(flag); }
    // Whether the right is on for at least one of the channels; a channel without a row
    // counts as withoutRow, as in the channel questions below. One pass over each list.
    bool hasChannelRightOnAny(const QList<qint64> &groupChannelIds,
                              bool KVChannelRight::*flag, bool withoutRow) const;

    bool canConfigureDevice(const KVDevice *device) const;
    bool canConfigureDeviceId(qint64 deviceId) const;

    bool canLiveView(const KVGroupChannel *channel) const;
    bool canControlPtz(const KVGroupChannel *channel) const;
    bool canCapture(const KVGroupChannel *channel) const;
    bool canRecord(const KVGroupChannel *channel) const;
    bool canPlayback(const KVGroupChannel *channel) const;
    bool canDownloadRecord(const KVGroupChannel *channel) const;
    bool canLocalPlayback(const KVGroupChannel *channel) const;

    KVDeviceRight *findDeviceRight(const KVDevice *device) const;
    KVDeviceRight *findDeviceRightById(qint64 deviceId) const;
    KVChannelRight *findChannelRight(const KVGroupChannel *channel) const;
    KVChannelRight *findChannelRightById(qint64 groupChannelId) const;

    // Modifiable: the device and group models append the grants that the database triggers
    // give a logged-in administrator for what it adds.
    QList<KVChannelRight *> &channelRightList() { return m_channelRights; }
    QList<KVDeviceRight *> &deviceRightList() { return m_deviceRights; }
    const KVUserBaseRight *baseRight() const { return m_pBaseRight; }

    void forgetDevice(const KVDevice *device);
    void forgetDeviceId(qint64 deviceId);
    void forgetGroupChannel(const KVGroupChannel *channel);
    void forgetGroupChannelId(qint64 groupChannelId);

private:
    bool isSuper() const;
    // Every question's answer goes through here: yes for the super user, no while the rights
    // were not read, else what the rows say.
    template <typename Rows>
    bool decide(Rows fromRows) const
    {
        if (isSuper())
            return true;
        return !m_unread && fromRows();
    }
    bool channelFlag(const KVGroupChannel *channel, bool KVChannelRight::*flag,
                     bool withoutRow) const;
    bool baseFlag(bool KVUserBaseRight::*flag) const;
    bool anyChannelRow(const QList<qint64> &groupChannelIds, bool KVChannelRight::*flag,
                       bool withoutRow) const;

    QList<KVChannelRight *> m_channelRights;
    QList<KVDeviceRight *> m_deviceRights;
    KVUserBaseRight *m_pBaseRight = nullptr;
    // The type of the user the object was built for; the questions follow the registry's user.
    quint8 m_ownType;
    bool m_unread = false;
};
