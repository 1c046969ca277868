/*
 * Shows LAN search results as table rows, building one unregistered KVDevice from each accepted
 * record. The device list gives the row order and the values shown, while m_rows holds the same
 * pointers so that deviceAt can tell a live index from a stale one. The two lists must therefore
 * be filled and emptied together. Results are appended one at a time, and clear removes them all
 * within a model reset.
 */
#include "KVOnlineDevicesModel.h"

#include "KVAdapterRecords.h"
#include "KVDevice.h"
#include "KVDeviceLimits.h"
#include "KVDevicesModel.h"
#include "LanguageTable.h"

#include <QBrush>

// A fixed-size text field of the record, read up to its first zero and never past its end.
template<size_t N>
static QByteArray fieldText(const char (&field)[N])
{
    // The length is bounded by the array size, so a field filled to its last byte without a zero
    // is still read correctly.
    return QByteArray(field, int(qstrnlen(field, N)));
}

KVOnlineDevicesModel::KVOnlineDevicesModel(QObject *parent)
    : KvTableModel(parent)
{
    retranslateHeaders();
}

KVOnlineDevicesModel::~KVOnlineDevicesModel()
{
    // Calls destroyAll and not clear, so no reset signals are sent from a model that is being
    // destroyed.
    destroyAll();
}

void KVOnlineDevicesModel::retranslateHeaders()
{
    // Emptied first, or each language change would add five more titles. The five IDs match
    // columns 0 to 4.
    m_titles.clear();
    for (int id = 525; id <= 529; ++id)
        m_titles.append(getText(id));
}

bool KVOnlineDevicesModel::addSearchResult(const LanSearchResult &record)
{
    // Checked before beginInsertRows, which must be followed by endInsertRows.
    if (!KVDeviceLimits::channelCountAccepted(record.channelCount))
        return false;
    // First and last are both the current size: with three devices present, the new row is 3.
    beginInsertRows(QModelIndex(), m_devices.size(), m_devices.size());
    auto *d = new KVDevice;
    d->Address = QString::fromLatin1(fieldText(record.ip));
    d->Port = record.mediaPort;
    d->ChannelNum = quint32(record.channelCount);
    d->FactoryType = fieldText(record.typeName) == "TQ-DVR" ? 1 : 0;
    d->m_foundDeviceId = QString::fromLatin1(fieldText(record.p2pId));
    m_devices.append(d);
    m_rows.append(d);
    endInsertRows();
    return true;
}

KVDevice *KVOnlineDevicesModel::deviceAt(const QModelIndex &index) const
{
    if (!index.isValid())
        return nullptr;
    // The index carries its row's device: an index taken before the list was cleared finds
    // nothing, even when a new search has filled its row again.
    auto *node = static_cast<QObject *>(index.internalPointer());
    // The lookup compares addresses only, so a pointer to a deleted device is not followed; the
    // cast runs only once the pointer is found in the list.
    return m_rows.contains(node) ? qobject_cast<KVDevice *>(node) : nullptr;
}

void KVOnlineDevicesModel::destroyAll()
{
    KVDevicesModel::deleteDevices(m_devices);
    m_rows.clear();
}

void KVOnlineDevicesModel::clear()
{
    beginResetModel();
    destroyAll();
    endResetModel();
}

QVariant KVOnlineDevicesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_devices.size())
        return QVariant();
    // An empty value leaves the view's normal background on rows that are not hovered.
    if (role == Qt::BackgroundRole)
        return index.row() == m_hoverRow ? QVariant(QBrush(hoverColor())) : QVariant();
    if (role != Qt::DisplayRole)
        return QVariant();
    const KVDevice *d = m_devices.at(index.row());
    switch (index.column()) {
    case 0:
        return index.row() + 1;
    case 1: {
        KVDevicesModel *registry = KVDevicesModel::current();
        // Without a registry there is nothing to compare with, and the answer is "No".
        return registry && registry->isDuplicate(d, false) ? QStringLiteral("Yes")
                                                           : QStringLiteral("No");
    }
    case 2: return d->Address;
    case 3: return int(d->Port);
    case 4: return d->ChannelNum;
    default: return QVariant();
    }
}
