// The channels of a virtual device: each shows one channel of a registered device, and the
// virtual device builder edits a copy of the list that is then applied to the registered one.
#include "KVDevice.h"

#include "VexaLog.h"

#include "KVDevicesModel.h"
#include "KVVirtualChannel.h"
#include "KVVirtualChannelTable.h"

#include <utility>

// Replaces the list with the stored channels and sets ChannelNum to their number; a registered
// device is left as it is. After a failed read the list is empty, since the old entries are
// already deleted, and ChannelNum keeps its former value.
bool KVDevice::loadVirtualChannels(QString *error)
{
    if (!IsVirtualDevice)
        return true;
    qDeleteAll(m_virtualChannels);
    SqlRead<QList<KVVirtualChannel *>> read = KVVirtualChannelTable::selectOfDevice(this);
    if (!read.ok()) {
        m_virtualChannels.clear();
        if (error)
            *error = read.error();
        return false;
    }
    m_virtualChannels = read.take();
    ChannelNum = quint32(m_virtualChannels.size());
    return true;
}

bool KVDevice::takeUnreadVirtualChannels(KVDevice *read)
{
    if (!IsVirtualDevice || !read || read->ID != ID || !m_virtualChannels.isEmpty()
        || read->m_virtualChannels.isEmpty())
        return false;
    // The entries move over and leave the other list empty, so each channel has one owner when
    // `read` is deleted.
    m_virtualChannels = std::exchange(read->m_virtualChannels, {});
    ChannelNum = quint32(m_virtualChannels.size());
    return true;
}

// Returns -1 without a source, -2 when the list is full, -3 when the source has no free channel
// (also when it has no channels), -4 when the channel is out of range or already shown. Success
// gives 1 for a single channel; channel -1 adds the free ones up to the limit and gives the number
// of bits in usedMask, including those the caller passed in set.
int KVDevice::addVirtualChannel(KVDevice *source, int channel, quint64 &usedMask)
{
    if (!source)
        return -1;
    if (m_virtualChannels.size() >= m_virtualChannelLimit)
        return -2;
    quint64 taken = 0;
    for (const KVVirtualChannel *vc : std::as_const(m_virtualChannels)) {
        if (vc->RealDeviceID == source->ID && vc->ChannelNo >= 0 && vc->ChannelNo < 64)
            taken |= quint64(1) << vc->ChannelNo;
    }
    const int sourceCount = int(qMin<quint32>(source->ChannelNum, 64));
    // Shifting a 64-bit value by 64 is undefined in C++, hence the separate case; 4 channels give
    // 0xF.
    const quint64 all = sourceCount >= 64 ? ~quint64(0) : ((quint64(1) << sourceCount) - 1);
    if ((taken & all) == all)
        return -3;
    auto append = [&](int no) {
        auto *vc = new KVVirtualChannel;
        vc->ChannelNo = no;
        vc->VirtualDeviceID = ID;
        vc->RealDeviceID = source->ID;
        vc->m_realDevice = source;
        m_virtualChannels.append(vc);
        ++ChannelNum;
        usedMask |= quint64(1) << no;
    };
    if (channel == -1) {
        for (int no = 0; no < sourceCount; ++no) {
            if (m_virtualChannels.size() >= m_virtualChannelLimit)
                break;
            if (!(taken & (quint64(1) << no)))
                append(no);
        }
        return qPopulationCount(usedMask);
    }
    if (channel < 0 || channel >= sourceCount) {
        qCDebug(lcModel) << "virtual channel source" << channel << "outside" << sourceCount;
        return -4;
    }
    if (taken & (quint64(1) << channel))
        return -4;
    append(channel);
    return 1;
}

KVVirtualChannel *KVDevice::virtualChannelAt(int row) const
{
    return row >= 0 && row < m_virtualChannels.size() ? m_virtualChannels.at(row) : nullptr;
}

KVVirtualChannel *KVDevice::virtualChannelById(qint64 id) const
{
    for (KVVirtualChannel *vc : m_virtualChannels) {
        if (vc->ID == id)
            return vc;
    }
    return nullptr;
}

// Takes the entry out without deleting it; the caller has to see to the object.
void KVDevice::removeVirtualChannel(int row)
{
    if (row < 0 || row >= m_virtualChannels.size())
        return;
    m_virtualChannels.removeAt(row);
    if (ChannelNum > 0)
        --ChannelNum;
}

void KVDevice::markVirtualChannel(int row, bool mark)
{
    if (KVVirtualChannel *vc = virtualChannelAt(row))
        vc->m_removeMark = mark;
}

void KVDevice::removeMarkedVirtualChannels()
{
    KVDevicesModel *devices = KVDevicesModel::current();
    // From the back, so a removal does not shift the rows still to visit. The model needs the
    // entry's ID, so the delete comes last.
    for (int i = m_virtualChannels.size() - 1; i >= 0; --i) {
        KVVirtualChannel *vc = m_virtualChannels.at(i);
        if (!vc->m_removeMark)
            continue;
        if (devices)
            devices->removeVirtualChannel(this, vc);
        m_virtualChannels.removeAll(vc);
        delete vc;
        if (ChannelNum > 0)
            --ChannelNum;
    }
}

// Changes memory alone; callers write the row numbers to the table.
void KVDevice::renumberVirtualChannels()
{
    for (int i = 0; i < m_virtualChannels.size(); ++i) {
        m_virtualChannels[i]->RowNo = i;
        m_virtualChannels[i]->VirtualDeviceID = ID;
    }
}

// Entries with ID -1 are new and move into this device; known ones take the row number of their
// place in the edited list. With 7 and 9 stored at rows 0 and 1 and an edited list of 7, new, 9,
// the new one is inserted at 1 and 9 is rewritten to row 2.
void KVDevice::syncVirtualChannels(KVDevice *edited)
{
    if (!edited)
        return;
    const QList<KVVirtualChannel *> list = edited->m_virtualChannels;
    for (int i = 0; i < list.size(); ++i) {
        KVVirtualChannel *vc = list.at(i);
        if (vc->ID == -1) {
            vc->RowNo = i;
            vc->m_newMark = true;
            vc->VirtualDeviceID = ID;
            KVVirtualChannelTable::insert(vc);
            m_virtualChannels.insert(qMin(i, int(m_virtualChannels.size())), vc);
            ++ChannelNum;
        } else if (KVVirtualChannel *own = virtualChannelById(vc->ID)) {
            if (own->RowNo != i) {
                own->RowNo = i;
                KVVirtualChannelTable::updateRowNo(own);
            }
        }
    }
    // The new entries now stand in both lists; the edited copy must let go of them or they would
    // have two owners.
    edited->dropNewVirtualChannels();
}

void KVDevice::dropNewVirtualChannels()
{
    for (int i = m_virtualChannels.size() - 1; i >= 0; --i) {
        // The channel now belongs to the registered device; the mark goes with the move.
        if (m_virtualChannels.at(i)->m_newMark) {
            m_virtualChannels.at(i)->m_newMark = false;
            m_virtualChannels.removeAt(i);
        }
    }
}
