/*
 * Carries one device through its connection: login starts it in the adapter, whose reports come
 * back as events and are sorted by code into logged in, refused, lost or ended. A successful login
 * reads the device's abilities, corrects the channel count and asks for lists and rules; the other
 * outcomes first end the work running on the session. Three flags, m_lossNoticeArmed,
 * m_refusalNoticeArmed and m_lossTold, are shared by these paths so that repeated reports do not
 * repeat the toast. The rest keeps names and channel counts in step with the database and copies
 * one device onto another.
 */
#include "KVDevice.h"
#include "KVDeviceLimits.h"

#include "VexaLog.h"

#include "ConfigKey.h"
#include "DevMsgDistributor.h"
#include "KVConfig.h"
#include "KVDevicePayload.h"
#include "KVDeviceTable.h"
#include "KVGroupsModel.h"
#include "KVLogRecordMakers.h"
#include "KVRegistryNotices.h"
#include "KVSessionWork.h"
#include "KVSystemLog.h"
#include "KVTreeServices.h"
#include "KVUser.h"
#include "KVVirtualChannel.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "QKVAdapter.h"

#include <QDebug>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <QXmlStreamReader>

#include <cstring>

namespace {

enum {
    ParamWebPort = 511,
    ParamWebPortBufferSize = 272,
    WebPortOffset = 20,
    CommandValue = 890,
    DeviceInfoSize = int(sizeof(KVDeviceInfo))
};

// Factory-default device password and the DDNS servers: settings, so that no secret or host is
// built into the program.
const ConfigKey &defaultPasswordKey()
{
    static const ConfigKey key(QStringLiteral("device/factoryDefaultPassword"),
                               QStringLiteral("731946"));
    return key;
}

const ConfigKey &makerDdnsKey()
{
    static const ConfigKey key(QStringLiteral("ddns/makerServer"),
                               QStringLiteral("ddns.vexa-devices.invalid"));
    return key;
}

const ConfigKey &customDdnsKey()
{
    static const ConfigKey key(QStringLiteral("ddns/customerServer"),
                               QStringLiteral("ddns.vexa-customer.invalid"));
    return key;
}

// Copies the bytes, so the handler does not depend on the event's buffer. No data or a length of
// zero or less gives an empty array.
QByteArray payloadOf(const KVSdkEvent *event)
{
    if (!event->data || event->length <= 0)
        return QByteArray();
    return QByteArray(static_cast<const char *>(event->data), event->length);
}

} // namespace

DevMsgDistributor *KVDevice::distributor()
{
    return DevMsgDistributor::current();
}

KVDevice::KVDevice(QObject *parent)
    : KVModel_Base(DeviceNode, parent)
{
    std::memset(&m_deviceInfo, 0, sizeof(m_deviceInfo));
    m_loginTimer = new QTimer(this);
    m_loginTimer->setInterval(1000);
    connect(m_loginTimer, &QTimer::timeout, this, &KVDevice::LoginTimeOut);
}

KVDevice::~KVDevice()
{
    // Done first, while the members below still exist.
    KVSessionWork::forgetDevice(this);
    qDeleteAll(m_virtualChannels);
    m_virtualChannels.clear();
    // The lock is a local of the destructor body, so it is released before m_mutex itself is
    // destroyed.
    QMutexLocker lock(&m_mutex);
    qDeleteAll(m_analysis);
    m_analysis.clear();
}

int KVDevice::channelState(int no) const
{
    // The array is empty after stopConnection and for device kinds without state records; every
    // channel then answers -1.
    if (no < 0 || no >= m_channelStatus.size())
        return -1;
    return m_channelStatus.at(no).state;
}

quint32 KVDevice::alarmSoundKinds(int channelNo) const
{
    if (channelNo < 0 || channelNo >= AlarmSoundEntries)
        return 0;
    return m_alarmSoundKinds[channelNo];
}

void KVDevice::addAlarmSoundKinds(int channelNo, quint32 bits)
{
    // Bits accumulate: adding 0x1 and then 0x4 leaves 0x5 until clearAlarmSoundKinds zeroes the
    // entry. A channel number outside the table is ignored.
    if (channelNo >= 0 && channelNo < AlarmSoundEntries)
        m_alarmSoundKinds[channelNo] |= bits;
}

void KVDevice::clearAlarmSoundKinds(int channelNo)
{
    if (channelNo >= 0 && channelNo < AlarmSoundEntries)
        m_alarmSoundKinds[channelNo] = 0;
}

// ---------------------------------------------------------------------------------------------
// Connection

void KVDevice::login()
{
    // A device still connecting gets past this check, and its attempt is replaced by a new one
    // further down.
    if (m_status == LoggedIn || IsVirtualDevice)
        return;
    if (m_passwordUnreadable) {
        // Logging in with an empty password would only fail silently, again and again.
        m_statusText = getText(2501);
        qCDebug(lcModel) << "device" << ID << "waits for its password to be entered again";
        return;
    }
    // A connection still under way would report to this device a second time.
    if (m_handle)
        stopConnection(m_handle);
    m_handle = startConnection();
    m_status = Connecting;
    m_sessionEnded = false;
    // A device that never logged in has no connection to lose: the loss notice is armed by a
    // successful login only. A refusal of this attempt is told once.
    m_lossNoticeArmed = false;
    m_refusalNoticeArmed = true;
    m_lossTold = false;
    if (DevMsgDistributor *d = distributor())
        d->refreshDevice(this, false);
    // An adapter that took no connection reports nothing, ever: the attempt failed now.
    if (!m_handle)
        tellLoginFailed(getText(439));
}

void *KVDevice::startConnection()
{
    const QByteArray address = Address.toUtf8();
    const QByteArray user = User.toUtf8();
    const QByteArray password = Password.toUtf8();
    // Declared out here because info keeps only raw pointers: the four byte arrays must all live
    // until the adapter call below has returned. Inside the if, the host name would be gone before
    // the call.
    QByteArray ddns;
    KVConnectionInfo info;
    info.address = address.constData();
    info.port = Port;
    info.userName = user.constData();
    info.password = password.constData();
    // The adapter's reports reach this object as events and are handled in customEvent.
    info.receiver = this;
    info.userData = this;
    info.idType = quint32(IDType);
    if (IDType == 1) {
        ddns = (KVConfig::instance()->isHavisk() ? customDdnsKey() : makerDdnsKey())
                   .stringValue()
                   .toUtf8();
        info.ddnsHost = ddns.constData();
    }
    void *h = QKVAdapterConnectionStartEx(FactoryType, &info);
    qCDebug(lcModel) << "startConnection FactoryType" << FactoryType << "handle" << h;
    return h;
}

// Leaves m_handle as it is, so each caller must overwrite it straight afterwards: login with the
// new handle, logout with null.
void KVDevice::stopConnection(void *handle)
{
    QKVAdapterConnectionStop(handle);
    m_deviceKind = 0;
    m_channelStatus.clear();
}

void KVDevice::logout(bool skipRow)
{
    // Makes a second logout harmless: nothing is closed, stopped or refreshed twice.
    if (m_status == LoggedOut)
        return;
    DevMsgDistributor *d = distributor();
    if (d) {
        // Channels, open alarms and session work go first, while the handle they use is still
        // connected.
        d->closeDeviceChannels(this);
        d->closeOpenAlarms(this);
    }
    endSessionWork(440);
    if (!IsVirtualDevice && m_handle) {
        if (m_talkHandle) {
            // Two-way talk runs on the connection, so it has to stop before the connection does.
            QKVAdapterStopDualtalk(m_handle, m_talkHandle);
            m_talkHandle = 0;
        }
        stopConnection(m_handle);
        m_handle = nullptr;
    }
    m_loginTimer->stop();
    // Set before the refreshes below, so that the tree and the device row are redrawn from the
    // logged-out state.
    m_status = LoggedOut;
    if (d) {
        d->refreshTreeNodes(this);
        d->refreshDevice(this, skipRow);
        d->updateUpgradeRow(this, 0, 0, true);
    }
    clearAnalysisInfo();
}

void KVDevice::clearConnection()
{
    // Only drops the values and makes no adapter call, so a connection behind them stays up. See
    // operator=, which leaves two objects holding the same handle.
    m_talkHandle = 0;
    m_handle = nullptr;
}

int KVDevice::readDeviceInfo(void *handle, KVDeviceInfo *block)
{
    const int result = QKVAdapterGetDevInfo(handle, block, DeviceInfoSize);
    // A failed read leaves the previous ability block in place; the adapter's result goes back to
    // the caller, with 0 as success.
    if (result == 0)
        copyAbilityBlock(*block);
    return result;
}

void KVDevice::setDeviceInfo(const KVDeviceInfo &info)
{
    m_deviceInfo = info;
    copyAbilityBlock(info);
}

void KVDevice::copyAbilityBlock(const KVDeviceInfo &info)
{
    std::memcpy(m_abilityBlock, info.ability, AbilityBlockSize);
}

QString KVDevice::factoryDefaultPassword()
{
    return defaultPasswordKey().stringValue();
}

void KVDevice::setStatus(int status)
{
    // Work below runs only on a change into LoggedIn, so setting the same status again does not
    // query the device again.
    if (status == m_status)
        return;
    m_status = status;
    if (status != LoggedIn)
        return;
    const KVConfig *config = KVConfig::instance();
    if (!(config->isCastrow() || config->isBrenlow()))
        return;
    // The device is asked only when its password is still the factory default. The mark set below
    // changes how the next report 104 is handled.
    if (Password != defaultPasswordKey().stringValue())
        return;
    KVDeviceInfo info;
    std::memset(&info, 0, sizeof(info));
    if (readDeviceInfo(m_handle, &info) == 0 && info.changePassword != 0)
        m_needChangePassword = 1;
}

void KVDevice::markConnectionLost()
{
    if (m_deviceKind == 3) {
        // The records stay and only their states are zeroed, so the array keeps its size for the
        // next login.
        for (KVChannelStatus &s : m_channelStatus)
            s.state = 0;
    }
    // The signal goes out on every call, the device refresh only when the status really changed,
    // so a series of failed retries does not redraw the row each time.
    const bool changed = m_status != Connecting;
    m_status = Connecting;
    emit loginSuccessful(false);
    if (changed) {
        if (DevMsgDistributor *d = distributor())
            d->refreshDevice(this, false);
    }
}

void KVDevice::stateChange(int loginState)
{
    m_loginState = loginState;
}

void KVDevice::LoginTimeOut()
{
    if (DevMsgDistributor *d = distributor())
        d->announceChannelsResumed(this);
    // The timer repeats by nature; stopping it here gives one announcement, about a second after
    // each login.
    m_loginTimer->stop();
}

void KVDevice::customEvent(QEvent *event)
{
    // Custom events of other classes give null here and are ignored.
    auto *sdk = dynamic_cast<KVSdkEvent *>(event);
    if (!sdk)
        return;
    switch (int(event->type())) {
    case KVSdkEvent::Connection:
        handleConnection(sdk->code, sdk->value);
        break;
    case KVSdkEvent::DeviceNotify:
        // Only the low 16 bits select the notification: a code of 0x00020005 is handled as 5.
        handleNotification(sdk->code & 0xFFFF, payloadOf(sdk));
        break;
    case KVSdkEvent::PlaybackNotice:
        handlePlaybackNotice(sdk->code);
        break;
    default:
        break;
    }
}

void KVDevice::handleConnection(int code, quint32 value)
{
    switch (code) {
    case 101:
        onLoggedIn();
        break;
    case 2:
    case 105:
        onLoginFailed(getText(439));
        break;
    case KV_LOGIN_OTHER_FACTORY:
        onLoginFailed(otherFactoryText(int(value)));
        break;
    case 103:
        onConnectionLost(439);
        break;
    case 104:
        // While a password change is pending, the first 104 only clears the mark and redraws the
        // tree. The next one is treated as a lost connection.
        if (m_needChangePassword == 1) {
            m_needChangePassword = 0;
            if (DevMsgDistributor *d = distributor())
                d->refreshTreeNodes(this);
        } else {
            onConnectionLost(440);
        }
        break;
    case 106:
        onSessionEnded();
        break;
    case 108: {
        m_statusText = getText(442);
        const KVDeviceInfo &i = m_deviceInfo;
        // Outside the Mordane configuration the notice is always shown. Inside it, flags230 = 0x02
        // needs flags229 = 0x80 as well, unless flags228 has 0x20 set. When it is not shown, the
        // status text has still changed.
        const bool shown = !KVConfig::instance()->isMordane()
                           || ((i.flags230 & 0x1E) && (i.flags229 & 0x80))
                           || (i.flags228 & 0x20);
        if (shown) {
            showNotice(442);
            if (DevMsgDistributor *d = distributor())
                d->refreshTreeNodes(this);
        }
        break;
    }
    case 109:
        showNotice(443);
        m_statusText = getText(443);
        if (DevMsgDistributor *d = distributor())
            d->refreshTreeNodes(this);
        break;
    default:
        if (DevMsgDistributor *d = distributor())
            d->refreshTreeNodes(this);
        break;
    }
}

void KVDevice::onLoggedIn()
{
    if (!m_handle) {
        // A report for a connection this session already gave up (code 106, logout).
        qCDebug(lcModel) << "login report without a connection ignored";
        return;
    }
    QKVAdapterAlarmSubscribe(m_handle, 1);
    // Needs a live handle, since entering LoggedIn may read the device information through it.
    setStatus(LoggedIn);
    m_lossNoticeArmed = true;
    // The next failed login, after a loss, starts a failure episode of its own.
    m_refusalNoticeArmed = true;
    m_lossTold = false;
    // Runs before the signal, so that the kind, the ability flags and the corrected channel count
    // are in place when listeners are told of the login.
    loginDeviceInfo();
    emit loginSuccessful(true);
    DevMsgDistributor *d = distributor();
    if (d) {
        d->deviceReturned(this);
        d->refreshDevice(this, false);
    }
    KVTreeServices::reportDeviceLoggedIn(this);
    m_loginTimer->start();
    requestWebInfo();
    readDeviceInfo(m_handle, &m_deviceInfo);
    // Removes the text of an earlier failure before the tree is redrawn.
    m_statusText.clear();
    if (d)
        d->refreshTreeNodes(this);
}

void KVDevice::loginDeviceInfo()
{
    KVDeviceInfo info;
    std::memset(&info, 0, sizeof(info));
    if (QKVAdapterGetDevInfo(m_handle, &info, DeviceInfoSize) != 0) {
        qCDebug(lcModel) << "device information not read at login";
        return;
    }
    copyAbilityBlock(info);
    m_deviceKind = info.kind();
    m_hasAnalytics = info.flags230 & 0x40;
    m_upgradeCapable = (info.flags231 & 0x40) && info.changePassword != 0;
    m_hasZeroChannel = info.flags247 & 0x02;
    if (!m_hasZeroChannel) {
        // Gets the stored count, because ChannelNum takes the reported one only further down.
        if (KVGroupsModel *groups = KVGroupsModel::current())
            groups->reconcileZeroChannel(this, ChannelNum);
    }
    // The zero channel is counted on top: 16 reported channels with a zero channel make 17. A
    // total of 0 is not taken over, and the stored count stays.
    const quint32 count = quint32(info.channelCount) + (m_hasZeroChannel ? 1 : 0);
    if (count != 0 && count != ChannelNum) {
        const quint32 old = ChannelNum;
        ChannelNum = count;
        KVDeviceTable table;
        // Listeners hear of the change only once the row is saved. Going from 16 to 8 sends 8, the
        // new smaller count; going from 8 to 16 sends -2.
        if (table.update(this) == 0)
            emit updataChannelNum(count < old ? int(count) : -2);
    }
    // Built only when empty, so a reconnect that kept its records does not lose them. The size
    // follows ChannelNum, which is why the count is settled first.
    if (stateRecordsKept() && m_channelStatus.isEmpty()) {
        KVChannelStatus zero;
        std::memset(&zero, 0, sizeof(zero));
        m_channelStatus =
            QVector<KVChannelStatus>(KVDeviceLimits::channelsKept(ChannelNum), zero);
    }
    sendCommand(CmdChannelList);
    if (m_upgradeCapable && !KVConfig::instance()->isStellwick())
        sendCommand(CmdAlarmStatus);
    if (m_hasAnalytics) {
        sendCommand(CmdPeaRules);
        sendCommand(CmdOscRules);
    }
}

bool KVDevice::stateRecordsKept() const
{
    // Kind 0 is also the value stopConnection leaves behind.
    return m_deviceKind == 0 || m_deviceKind == 3 || m_deviceKind == 6;
}

void KVDevice::sendCommand(int command)
{
    QKVAdapterSimpleCmd(m_handle, command, CommandValue, nullptr, 0);
}

QString KVDevice::otherFactoryText(int deviceFactoryType)
{
    // Texts 970 and 971 name the factories as the add dialog's list does.
    constexpr int kFactoryNames = 970;
    constexpr int kOnlyEditionAdds = 4945;
    constexpr int kChooseFactory = 4946;
    // Only 0 and 1 have a name, texts 970 and 971; a larger value would pick an unrelated text, so
    // it gets the plain failure text.
    if (deviceFactoryType != 0 && deviceFactoryType != 1)
        return getText(439);
    const QString factory = getText(kFactoryNames + deviceFactoryType);
    // Only the Zelmora edition lists a "TQ-DVR" and lets the operator choose a device's factory.
    if (KVConfig::instance()->isZelmora())
        return getText(kChooseFactory).arg(factory);
    if (deviceFactoryType == 1)
        return getText(kOnlyEditionAdds)
            .arg(factory, KVConfig::companyNameOf(KVConfig::Zelmora));
    return getText(439);
}

void KVDevice::tellLoginFailed(const QString &reason)
{
    // A failed login says so once per episode (from a login, or from a loss after a successful
    // one, to the next success), like a loss, so the operator learns why the device stays
    // offline; the adapter's retries add no toast and no row.
    if (!m_refusalNoticeArmed)
        return;
    // After a loss its toast told the operator already; the row still keeps the failure.
    if (!m_lossTold) {
        showNotice(reason);
        m_statusText = reason;
    }
    m_refusalNoticeArmed = false;
    // The toast is gone after a few seconds; the log keeps which device failed.
    const KVUser *user = Model_ServiceLocator::getCurrentUser();
    // The record carries user 0 when nobody is logged in.
    KVLogRecordMakers::queueSystemLog(user ? user->ID : 0,
                                      uint8_t(KVSystemLog::DeviceLoginFailed), false, Name);
}

void KVDevice::onLoginFailed(const QString &reason)
{
    // Work still running ends with the same reason the operator is shown. Everything here except
    // the notice repeats on each failed attempt.
    KVSessionWork::endAll(this, Name + reason);
    markConnectionLost();
    tellLoginFailed(reason);
    KVTreeServices::stopDeviceLoginFailed(this);
    if (DevMsgDistributor *d = distributor()) {
        d->updateUpgradeRow(this, 0, 0, true);
        d->refreshTreeNodes(this);
    }
}

void KVDevice::onConnectionLost(int textId)
{
    endSessionWork(textId);
    KVTreeServices::stopDeviceLinkage(this);
    KVTreeServices::loseDeviceRecords(this);
    // Makes the status differ from Connecting, so markConnectionLost sees a change and refreshes
    // the device row even if the device was already reconnecting.
    m_status = LoggedOut;
    markConnectionLost();
    // After a login, a loss shows one toast and sets m_lossTold. The first refused retry then adds
    // only a log row, because the toast was already shown, and disarms itself; further retries add
    // nothing until the next success. The handle is kept, so a later login report on it is
    // accepted.
    if (m_lossNoticeArmed) {
        showNotice(textId);
        m_statusText = getText(textId);
        m_lossNoticeArmed = false;
        m_lossTold = true;
    }
    if (DevMsgDistributor *d = distributor())
        d->refreshTreeNodes(this);
}

void KVDevice::onSessionEnded()
{
    // Comes before logout, which ends the work with text 440: operations ended here already carry
    // 441 as their reason.
    endSessionWork(441);
    KVTreeServices::stopDeviceLinkage(this);
    KVTreeServices::dropDeviceRecords(this);
    {
        // Held for the whole logout and released before the notices below.
        QMutexLocker lock(&KVTreeServices::scheduleMutex());
        logout(false);
    }
    m_status = LoggedOut;
    // With no handle, a late login report for this session is ignored by onLoggedIn. Set here as
    // well because logout returns early when the device was already logged out.
    m_handle = nullptr;
    markConnectionLost();
    // The status ends as Connecting, as after a loss; this mark tells the two cases apart until
    // the next login.
    m_sessionEnded = true;
    m_lossNoticeArmed = false;
    showNotice(441);
    m_statusText = getText(441);
    if (DevMsgDistributor *d = distributor())
        d->refreshTreeNodes(this);
}

void KVDevice::endSessionWork(int textId)
{
    // Before anything else of the session is let go: the operations stop their adapter work
    // on the handle they started it on, and say why they ended.
    KVSessionWork::endAll(this, Name + getText(textId));
}

void KVDevice::showNotice(int textId)
{
    showNotice(getText(textId));
}

void KVDevice::showNotice(const QString &text)
{
    KVRegistryNotices::showText(Name + text);
}

// ---------------------------------------------------------------------------------------------
// The device's web information

void KVDevice::requestWebInfo()
{
    QByteArray buffer(ParamWebPortBufferSize, '\0');
    const quint32 size = ParamWebPortBufferSize;
    // The request begins with its own size, 272, in the machine's byte order; the other bytes stay
    // zero.
    std::memcpy(buffer.data(), &size, sizeof(size));
    KVParamRequest request;
    request.paramId = ParamWebPort;
    request.header = buffer.data();
    request.headerSize = ParamWebPortBufferSize;
    if (QKVAdapterQueryParamEx(m_handle, &request) != 0)
        return;
    const quint32 port = KVDevicePayload::word(buffer, WebPortOffset);
    // Rejects what cannot be a TCP port, such as 0 or 65536, before it reaches QUrl.
    if (port == 0 || port > 65535) {
        qCDebug(lcModel) << "device web port" << port << "unusable";
        return;
    }
    // Created once and reused, so that finished is connected once and each reply is handled a
    // single time, however often the device logs in.
    if (!m_network) {
        m_network = new QNetworkAccessManager(this);
        connect(m_network, &QNetworkAccessManager::finished, this, &KVDevice::replyFinished);
    }
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(Address);
    url.setPort(int(port));
    url.setPath(QStringLiteral("/cgi-bin/mediaport.cgi"));
    // Returns at once; the answer is handled in replyFinished.
    m_network->get(QNetworkRequest(url));
}

void KVDevice::replyFinished(QNetworkReply *reply)
{
    const QByteArray body = reply->readAll();
    // The reply is still emitting its signal here, so it must not be deleted directly.
    reply->deleteLater();
    int storage = -1;
    QString languages;
    QXmlStreamReader xml(body);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("sdcardpageshow")) {
            bool ok = false;
            const int value = xml.readElementText().trimmed().toInt(&ok);
            // A value of "1" gives 1; text that is not a number gives -1, the same as a missing
            // element.
            storage = ok ? value : -1;
        } else if (xml.name() == QLatin1String("langstrs")) {
            languages = xml.readElementText();
        }
    }
    // An error anywhere discards both values, even when they were read before it, so a cut-off
    // reply does not leave half an answer.
    if (xml.hasError()) {
        qCDebug(lcModel) << "device web reply is not XML:" << xml.errorString();
        m_storagePageFlag = -1;
        m_chineseLanguage = false;
        return;
    }
    m_storagePageFlag = storage;
    // Matches in either case and anywhere in the text, so "ENU,chs" counts.
    m_chineseLanguage = languages.contains(QLatin1String("CHS"), Qt::CaseInsensitive);
}

// ---------------------------------------------------------------------------------------------
// Registry operations

void KVDevice::applyPendingName()
{
    if (m_pendingName == Name)
        return;
    KVDeviceTable table;
    // The row is renamed first: if that fails, the group nodes and Name keep the old name and the
    // pending one remains for another try.
    if (table.rename(ID, m_pendingName) != 0)
        return;
    if (KVGroupsModel *groups = KVGroupsModel::current())
        groups->renameDeviceNodes(ID, m_pendingName);
    Name = m_pendingName;
}

void KVDevice::saveChannelNum()
{
    KVDeviceTable table;
    // With a zero channel the signal carries -2 and not the count, and nothing is sent when the
    // row was not saved.
    if (table.update(this) == 0)
        emit updataChannelNum(m_hasZeroChannel ? -2 : int(ChannelNum));
}

void KVDevice::announceDestroyed()
{
    emit destroyedRequest(this);
}

void KVDevice::closeVirtualChannelScreens(qint64 virtualChannelId)
{
    if (m_status == LoggedOut)
        return;
    if (DevMsgDistributor *d = distributor())
        d->closeVirtualChannel(ID, virtualChannelId);
}

KVDevice &KVDevice::operator=(const KVDevice &other)
{
    if (this == &other)
        return *this;
    if ((other.m_deviceKind == 3 || m_deviceKind == 0 || m_deviceKind == 6)
        && !m_channelStatus.isEmpty()) {
        // Same count: copied in place; otherwise replaced by the other's array; none: freed.
        m_channelStatus = other.m_channelStatus;
    }
    ID = other.ID;
    Name = other.Name;
    Address = other.Address;
    DeviceID = other.DeviceID;
    IDType = other.IDType;
    Port = other.Port;
    User = other.User;
    // A password entered again is readable; one copied unchanged keeps its mark.
    if (Password != other.Password)
        m_passwordUnreadable = other.m_passwordUnreadable && other.Password.isEmpty();
    // Must follow the comparison above, which needs the old password. For an unreadable one,
    // entering "abc" clears the mark, because the new text is not empty.
    Password = other.Password;
    ChannelNum = other.ChannelNum;
    FactoryType = other.FactoryType;
    IsVirtualDevice = other.IsVirtualDevice;
    m_foundDeviceId = other.m_foundDeviceId;
    m_status = other.m_status;
    // Both objects now hold the same connection, so only one of them may stop it; clearConnection
    // lets the other drop it quietly.
    m_handle = other.m_handle;
    m_hasZeroChannel = other.m_hasZeroChannel;
    std::memcpy(m_abilityBlock, other.m_abilityBlock, AbilityBlockSize);
    m_talkHandle = other.m_talkHandle;
    m_deviceKind = other.m_deviceKind;
    m_hasAnalytics = other.m_hasAnalytics;
    m_upgradeCapable = other.m_upgradeCapable;
    m_deleteMark = other.m_deleteMark;
    m_renameMark = other.m_renameMark;
    m_virtualChannelLimit = other.m_virtualChannelLimit;
    m_pendingName = other.m_pendingName;
    // Upgrade progress is not copied but starts over.
    m_lastUpgradePercent = -1;
    // With equal counts the existing objects are kept and only their contents replaced, so
    // pointers to them stay valid. With different counts all are deleted and rebuilt, and older
    // pointers are dead.
    if (m_virtualChannels.size() != other.m_virtualChannels.size()) {
        qDeleteAll(m_virtualChannels);
        m_virtualChannels.clear();
        for (int i = 0; i < other.m_virtualChannels.size(); ++i)
            m_virtualChannels.append(new KVVirtualChannel);
    }
    // Copies by value into objects this device owns; the two lists never share an element.
    for (int i = 0; i < m_virtualChannels.size(); ++i)
        m_virtualChannels[i]->assign(*other.m_virtualChannels.at(i));
    return *this;
}
