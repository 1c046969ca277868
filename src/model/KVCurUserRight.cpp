/*
 * Answers what the logged-in user may do from rows read once in the constructor. Each permission
 * question passes through decide, which lets the super user through first, refuses everything
 * after a failed load, and only then looks at the rows. The find methods hand out the rows
 * themselves, which this object owns. The forget methods delete a row when its device or channel
 * goes, so that the lists follow the tree without another read.
 */
#include "KVCurUserRight.h"

#include "KVChannelRight.h"
#include "KVChannelRightTable.h"
#include "KVDevice.h"
#include "KVDeviceRight.h"
#include "KVDeviceRightTable.h"
#include "KVGroupChannel.h"
#include "KVUser.h"
#include "KVUserBaseRight.h"
#include "KVRegistryNotices.h"
#include "KVUserRightTable.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "SqlConnection.h"
#include "VexaLog.h"

namespace {
constexpr int kRightsNotReadText = 4652;
}

#include <QHash>

// A null user is treated as an Operator and loads nothing.
KVCurUserRight::KVCurUserRight(const KVUser *user, QObject *parent)
    : QObject(parent),
      m_ownType(user ? user->Type : quint8(KVUser::Operator))
{
    // The super user needs no rows, so nothing is queried and a database failure cannot mark the
    // session unread.
    if (!user || user->isSuperUser())
        return;
    // Shared by the three reads and checked once after the last, so one failed table is enough to
    // discard what the others returned.
    QString failure;
    {
        // The block destroys this connection before the next one is made.
        SqlConnection conn;
        m_pBaseRight = KVUserRightTable::readBaseRight(conn, user).take(&failure);
    }
    SqlConnection conn;
    m_channelRights = KVChannelRightTable::channelRights(conn, user).take(&failure);
    m_deviceRights = KVDeviceRightTable::deviceRights(conn, user).take(&failure);
    if (failure.isEmpty())
        return;
    // Rights not read are rights not held: a channel without a row would otherwise answer yes
    // for local playback, and the rows that were read are no safer a half of the picture.
    m_unread = true;
    // The pointer and both lists are emptied as well as freed, because the destructor deletes them
    // again.
    delete m_pBaseRight;
    m_pBaseRight = nullptr;
    qDeleteAll(m_channelRights);
    m_channelRights.clear();
    qDeleteAll(m_deviceRights);
    m_deviceRights.clear();
    qCWarning(lcModel) << "the rights of" << user->Name << "could not be read:" << failure;
    KVRegistryNotices::showText(getText(kRightsNotReadText).arg(failure));
}

KVCurUserRight::~KVCurUserRight()
{
    delete m_pBaseRight;
    qDeleteAll(m_channelRights);
    qDeleteAll(m_deviceRights);
}

bool KVCurUserRight::isSuper() const
{
    // The registry's user wins over the one this object was built for; m_ownType counts only while
    // the registry has none.
    const KVUser *current = Model_ServiceLocator::getCurrentUser();
    return current ? current->isSuperUser() : m_ownType == KVUser::SuperUser;
}

bool KVCurUserRight::baseFlag(bool KVUserBaseRight::*flag) const
{
    // A missing base-right row reads as every function right being off.
    return decide([this, flag] { return m_pBaseRight && m_pBaseRight->*flag; });
}

bool KVCurUserRight::isAboveOperator() const
{
    // Decided by the user's type and not by a row, yet it still goes through decide, so an
    // administrator whose rights were not read gets no here too.
    return decide([this] {
        const KVUser *current = Model_ServiceLocator::getCurrentUser();
        const quint8 type = current ? current->Type : m_ownType;
        return type != KVUser::Operator;
    });
}

bool KVCurUserRight::canViewLog() const
{
    return baseFlag(&KVUserBaseRight::LogOP);
}

bool KVCurUserRight::canManageDevices() const
{
    return baseFlag(&KVUserBaseRight::DeviceOP);
}

bool KVCurUserRight::canManageGroups() const
{
    return baseFlag(&KVUserBaseRight::GroupOP);
}

bool KVCurUserRight::canUseEmap() const
{
    return baseFlag(&KVUserBaseRight::EmapOP);
}

bool KVCurUserRight::canScheduleLocalRecord() const
{
    return baseFlag(&KVUserBaseRight::LocalRecordSchuOP);
}

bool KVCurUserRight::canConfigureAlarms() const
{
    return baseFlag(&KVUserBaseRight::AlarmConfig);
}

bool KVCurUserRight::canGetReport() const
{
    return baseFlag(&KVUserBaseRight::GetReportOP);
}

bool KVCurUserRight::canConfigureDevice(const KVDevice *device) const
{
    // The null check sits inside the lambda, so a null device is refused to ordinary users while
    // the super user gets yes before it is looked at.
    return decide([this, device] { return device && canConfigureDeviceId(device->ID); });
}

bool KVCurUserRight::canConfigureDeviceId(qint64 deviceId) const
{
    return decide([this, deviceId] {
        const KVDeviceRight *r = findDeviceRightById(deviceId);
        return r && r->DeviceConfig;
    });
}

bool KVCurUserRight::channelFlag(const KVGroupChannel *channel, bool KVChannelRight::*flag,
                                 bool withoutRow) const
{
    return decide([this, channel, flag, withoutRow] {
        if (!channel)
            return false;
        const KVChannelRight *r = findChannelRightById(channel->ID);
        // An existing row always decides; withoutRow fills in only when there is none. For local
        // playback, a row with the flag off gives no, while no row at all gives yes.
        return r ? r->*flag : withoutRow;
    });
}

bool KVCurUserRight::hasChannelRightOnAny(const QList<qint64> &groupChannelIds,
                                          bool KVChannelRight::*flag, bool withoutRow) const
{
    // An empty id list gives no, except to the super user, who is answered before the list is
    // read.
    return decide([&] { return anyChannelRow(groupChannelIds, flag, withoutRow); });
}

bool KVCurUserRight::anyChannelRow(const QList<qint64> &groupChannelIds,
                                   bool KVChannelRight::*flag, bool withoutRow) const
{
    // Indexing the rows first keeps the cost at one pass over each list, where calling
    // findChannelRightById for each id would walk all the rows every time.
    QHash<qint64, const KVChannelRight *> rows;
    rows.reserve(m_channelRights.size());
    for (const KVChannelRight *r : m_channelRights)
        rows.insert(r->GroupChannelID, r);
    for (qint64 id : groupChannelIds) {
        const KVChannelRight *r = rows.value(id);
        // With ids 5 and 9, a row for 5 with the flag off and no row for 9, the answer is
        // withoutRow, taken from 9.
        if (r ? r->*flag : withoutRow)
            return true;
    }
    return false;
}

bool KVCurUserRight::canLiveView(const KVGroupChannel *channel) const
{
    return channelFlag(channel, &KVChannelRight::LiveView, false);
}

bool KVCurUserRight::canControlPtz(const KVGroupChannel *channel) const
{
    return channelFlag(channel, &KVChannelRight::PTZControl, false);
}

bool KVCurUserRight::canCapture(const KVGroupChannel *channel) const
{
    return channelFlag(channel, &KVChannelRight::Capture, false);
}

bool KVCurUserRight::canRecord(const KVGroupChannel *channel) const
{
    return channelFlag(channel, &KVChannelRight::Record, false);
}

bool KVCurUserRight::canPlayback(const KVGroupChannel *channel) const
{
    return channelFlag(channel, &KVChannelRight::Playback, false);
}

bool KVCurUserRight::canDownloadRecord(const KVGroupChannel *channel) const
{
    return channelFlag(channel, &KVChannelRight::DownloadRecord, false);
}

bool KVCurUserRight::canLocalPlayback(const KVGroupChannel *channel) const
{
    // Local recordings are the PC's own: a channel nobody restricted may be played back.
    return channelFlag(channel, &KVChannelRight::LocalPlayBack, true);
}

KVDeviceRight *KVCurUserRight::findDeviceRight(const KVDevice *device) const
{
    return device ? findDeviceRightById(device->ID) : nullptr;
}

// The row stays owned by this object and is deleted by forgetDeviceId, so a caller must not keep
// the pointer past the removal of the device.
KVDeviceRight *KVCurUserRight::findDeviceRightById(qint64 deviceId) const
{
    if (m_unread)
        return nullptr;
    for (KVDeviceRight *r : m_deviceRights) {
        if (r->DeviceID == deviceId)
            return r;
    }
    return nullptr;
}

KVChannelRight *KVCurUserRight::findChannelRight(const KVGroupChannel *channel) const
{
    return channel ? findChannelRightById(channel->ID) : nullptr;
}

KVChannelRight *KVCurUserRight::findChannelRightById(qint64 groupChannelId) const
{
    if (m_unread)
        return nullptr;
    // Returns the first match; the table holds at most one row per user and channel.
    for (KVChannelRight *r : m_channelRights) {
        if (r->GroupChannelID == groupChannelId)
            return r;
    }
    return nullptr;
}

void KVCurUserRight::forgetDevice(const KVDevice *device)
{
    if (device)
        forgetDeviceId(device->ID);
}

void KVCurUserRight::forgetDeviceId(qint64 deviceId)
{
    for (int i = 0; i < m_deviceRights.size(); ++i) {
        if (m_deviceRights.at(i)->DeviceID == deviceId) {
            // Takes the entry out before freeing it, so the list never holds a dead pointer, and
            // returns at once because the indexes have shifted. An id without a row changes
            // nothing.
            delete m_deviceRights.takeAt(i);
            return;
        }
    }
}

void KVCurUserRight::forgetGroupChannel(const KVGroupChannel *channel)
{
    if (channel)
        forgetGroupChannelId(channel->ID);
}

// Afterwards the id counts as a channel without a row, and pointers handed out earlier for it are
// no longer valid.
void KVCurUserRight::forgetGroupChannelId(qint64 groupChannelId)
{
    for (int i = 0; i < m_channelRights.size(); ++i) {
        if (m_channelRights.at(i)->GroupChannelID == groupChannelId) {
            delete m_channelRights.takeAt(i);
            return;
        }
    }
}
