#pragma once

#include "KVAdapterRecords.h"
#include "KVInAnalysis.h"
#include "KVModel_Base.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QVector>

#include <functional>

class DevMsgDistributor;
class KVUpgradeCheckPage;
class KVVirtualChannel;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// One registered recorder or camera and its session over the device adapter. The session is the
// adapter's receiver for the device: connection reports (1000), device notifications (1006) and
// playback notices (1016) arrive in customEvent. It never reconnects by itself: after a loss the
// adapter keeps the handle and reports a new login; a logged-out session starts again only
// through login().
class KVDevice : public KVModel_Base
{
    Q_OBJECT
public:
    enum Status { LoggedIn = 0, LoggedOut = 1, Connecting = 2 };
    enum { AlarmSoundEntries = 64, AbilityBlockSize = 40 };

    explicit KVDevice(QObject *parent = nullptr);
    ~KVDevice() override;

    // The password devices leave the factory with (setting "device/factoryDefaultPassword"): a
    // device still using it must be given another before it is used.
    static QString factoryDefaultPassword();

    // Copies another device's persistent fields and session state (the device dialogs work on
    // copies; the devices model applies edited settings with it).
    KVDevice &operator=(const KVDevice &other);

    // ---- persistent fields (the TDevice columns)
    qint64 ID = -1;
    QString Name;
    QString Address;
    QString DeviceID;
    qint32 IDType = 0;
    quint16 Port = 0;
    QString User;
    QString Password; // sent at every login; never written to the debug output
    quint32 ChannelNum = 0;
    qint32 FactoryType = 0;
    bool IsVirtualDevice = false;

    // ---- session
    int status() const { return m_status; }
    // The device ended the session itself (code 106); only the operator logs it in again.
    bool sessionEnded() const { return m_sessionEnded; }
    // The stored password could not be opened (its key is missing or another one): the device
    // does not log in until the operator enters the password again.
    bool passwordUnreadable() const { return m_passwordUnreadable; }
    void setPasswordUnreadable(bool unreadable) { m_passwordUnreadable = unreadable; }
    void *handle() const { return m_handle; }
    const quint8 *abilityBlock() const { return m_abilityBlock; }
    const KVDeviceInfo &deviceInfo() const { return m_deviceInfo; }
    // Takes a device information block as the stored one (and its ability block).
    void setDeviceInfo(const KVDeviceInfo &info);
    int deviceKind() const { return m_deviceKind; }
    bool hasAnalytics() const { return m_hasAnalytics; }
    bool takesPartInUpgrade() const { return m_upgradeCapable; }
    bool hasZeroChannel() const { return m_hasZeroChannel; }
    // Set by every login from the device information; the zero-channel configuration and a
    // device known to have none set it directly.
    void setHasZeroChannel(bool on) { m_hasZeroChannel = on; }
    const QString &statusText() const { return m_statusText; }
    // Why a device of the given factory type answered a login of another one, naming what the
    // operator can do: the edition that adds such a device, or the factory to choose for it.
    // A type this client does not know gives the plain refusal text.
    static QString otherFactoryText(int deviceFactoryType);
    int storagePageFlag() const { return m_storagePageFlag; }
    bool hasChineseLanguage() const { return m_chineseLanguage; }
    int loginState() const { return m_loginState; }
    int lastUpgradePercent() const { return m_lastUpgradePercent; }

    // Per-channel states of device kinds 0, 3 and 6; empty for other kinds and while logged out.
    bool hasChannelStatus() const { return !m_channelStatus.isEmpty(); }
    const QVector<KVChannelStatus> &channelStatus() const { return m_channelStatus; }
    // The state byte of channel number no (2 = connected), -1 without such a record.
    int channelState(int no) const;

    // 1 while the device still uses its factory-default password; live view, playback and
    // device management test it before they use the device.
    int m_needChangePassword = 0;
    quint32 m_talkHandle = 0;
    QString m_foundDeviceId;
    bool m_deleteMark = false;
    bool m_renameMark = false;
    int m_virtualChannelLimit = 64;
    QString m_pendingName;

    // Alarm kinds whose linkage plays a sound, per channel number: bit 0 motion, 1 video loss,
    // 2 alarm input. The distributor adds bits; the group model clears a channel's entry.
    quint32 alarmSoundKinds(int channelNo) const;
    void addAlarmSoundKinds(int channelNo, quint32 bits);
    void clearAlarmSoundKinds(int channelNo);

    // The automatic-upgrade page open for this device, or null.
    void setUpgradePage(KVUpgradeCheckPage *page) { m_upgradePage = page; }
    KVUpgradeCheckPage *upgradePage() const { return m_upgradePage; }

    void login();
    void *startConnection();
    void stopConnection(void *handle);
    void logout(bool skipRow);
    void clearConnection();
    int readDeviceInfo(void *handle, KVDeviceInfo *block);
    void setStatus(int status);
    void markConnectionLost();
    void applyPendingName();
    void saveChannelNum();
    void announceDestroyed();
    void closeVirtualChannelScreens(qint64 virtualChannelId);
    void requestWebInfo();

    // ---- analytics overlay shapes
    bool peaAnalysisInfo(int channel, QVector<AnalysisLine> &lines,
                         QVector<AnalysisPerimeter> &regions);
    bool oscAnalysisInfo(int channel, QVector<AnalysisArea> &rects);
    void clearAnalysisInfo();
    void storePeaAnalysis(const QByteArray &payload);
    void storeOscAnalysis(const QByteArray &payload);

    // ---- channels of a virtual device
    // False, with the database's message, when the channels could not be read: the device then
    // lists none and keeps the channel count it has stored.
    bool loadVirtualChannels(QString *error = nullptr);
    // A virtual device whose channels could not be read at start takes those a later read
    // got (moved from `read`); false when it has channels or `read` is another device.
    bool takeUnreadVirtualChannels(KVDevice *read);
    int addVirtualChannel(KVDevice *source, int channel, quint64 &usedMask);
    QList<KVVirtualChannel *> virtualChannels() const { return m_virtualChannels; }
    KVVirtualChannel *virtualChannelAt(int row) const;
    KVVirtualChannel *virtualChannelById(qint64 id) const;
    void removeVirtualChannel(int row);
    void markVirtualChannel(int row, bool mark);
    void removeMarkedVirtualChannels();
    void renumberVirtualChannels();
    void syncVirtualChannels(KVDevice *edited);
    void dropNewVirtualChannels();

signals:
    void updataChannelNum(int channleNum);
    void loginSuccessful(bool ok);

public slots:
    void stateChange(int loginState);

private slots:
    void replyFinished(QNetworkReply *reply);
    void LoginTimeOut();

protected:
    void customEvent(QEvent *event) override;

private:
    // Commands the session sends the device; the replies come back as notifications of the
    // same codes.
    enum Command {
        CmdAlarmStatus = 610,
        CmdChannelList = 611,
        CmdPeaRules = 612,
        CmdOscRules = 613,
        CmdAlarmStatusNew = 614
    };
    static DevMsgDistributor *distributor();

    void handleConnection(int code, quint32 value);
    void handleNotification(int code, const QByteArray &payload);
    void handlePlaybackNotice(int code);
    void onLoggedIn();
    void onLoginFailed(const QString &reason);
    void tellLoginFailed(const QString &reason);
    void onConnectionLost(int textId);
    void onSessionEnded();
    // Ends every long operation on the session (KVSessionWork), telling them the text's words.
    void endSessionWork(int textId);
    void loginDeviceInfo();
    void onChannelState(const QByteArray &payload);
    void onUpgradeProgress(const QByteArray &payload);
    void onAlarmStatus(const QByteArray &payload);
    void onChannelList(const QByteArray &payload);
    void onAlarm(int code, const QByteArray &payload);
    void sendCommand(int command);
    void showNotice(int textId);
    // A toast of the device's name and the text.
    void showNotice(const QString &text);
    void copyAbilityBlock(const KVDeviceInfo &info);
    bool stateRecordsKept() const;
    void updateAnalysisStore(int channel, bool yielded,
                             const std::function<void(KVInAnalysis *)> &setShapes,
                             bool (KVInAnalysis::*hasOtherKind)() const);

    int m_loginState = 0;
    QVector<KVChannelStatus> m_channelStatus;
    int m_deviceKind = 0;
    bool m_hasAnalytics = false;
    bool m_upgradeCapable = false;
    bool m_hasZeroChannel = true;
    QString m_statusText;
    int m_storagePageFlag = -1;
    bool m_chineseLanguage = false;
    KVDeviceInfo m_deviceInfo;
    quint32 m_alarmSoundKinds[AlarmSoundEntries] = {};
    KVUpgradeCheckPage *m_upgradePage = nullptr;
    int m_status = LoggedOut;
    void *m_handle = nullptr;
    quint8 m_abilityBlock[AbilityBlockSize] = {};
    bool m_lossNoticeArmed = false;
    bool m_refusalNoticeArmed = false;
    // The loss that began this failure episode showed its toast.
    bool m_lossTold = false;
    bool m_sessionEnded = false;
    bool m_passwordUnreadable = false;
    int m_lastUpgradePercent = -1;
    QList<KVVirtualChannel *> m_virtualChannels;
    QHash<int, KVInAnalysis *> m_analysis;
    mutable QMutex m_mutex;
    QTimer *m_loginTimer = nullptr;
    QNetworkAccessManager *m_network = nullptr;
};
