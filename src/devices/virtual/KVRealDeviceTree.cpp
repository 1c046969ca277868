/*
 * Fills a two-level tree from a list of devices: a top row keeps the device pointer and the rows
 * under it keep zero-based channel numbers, both under Qt::UserRole. Static helpers work out a
 * channel's label and connected look, and deviceOf() leads from either kind of row back to the
 * device. Names and states are copied in load(), so a later change shows after another load(). The
 * tree does not own the devices, and its pointers must not be read once those are deleted.
 */
#include "KVRealDeviceTree.h"

#include "KVDevice.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"

KVRealDeviceTree::KVRealDeviceTree(QWidget *parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("TreeView"));
    setHeaderHidden(true);
    setAnimated(true);
    setDragEnabled(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setIconSize(QSize(25, 25));
    // Rows of one height: a tree of thousands of channels measures none of them.
    setUniformRowHeights(true);
}

// Numbers count from 0 and labels from 1, except that a zero channel, the last one, can be
// labelled 0. With 17 channels including it, no 15 gives 16 and no 16 gives 0.
QString KVRealDeviceTree::channelText(const KVDevice *source, int no, bool zeroAsDigit)
{
    const bool zero = zeroAsDigit && source && source->hasZeroChannel()
                      && no == int(source->ChannelNum) - 1;
    return getText(1489) + (zero ? QStringLiteral("0") : QString::number(no + 1));
}

bool KVRealDeviceTree::channelConnected(const KVDevice *source, int no, bool missingStateCounts)
{
    if (!source)
        return false;
    // Devices of kind 3 have a state per channel, where 2 counts as connected; until they have
    // any, the caller's choice decides. Channels of other kinds share their device's login state.
    if (source->deviceKind() == 3) {
        if (!source->hasChannelStatus())
            return missingStateCounts;
        return source->channelState(no) == 2;
    }
    return source->status() == KVDevice::LoggedIn;
}

namespace {
// A channel row that answers its text, icon and number from three fields: setting them through
// QTreeWidgetItem::setData cost most of the builder's opening at thousands of channels.
class RealChannelItem : public QTreeWidgetItem
{
public:
    RealChannelItem(const QString &text, int no, bool connected)
        : m_text(text), m_no(no), m_connected(connected)
    {
    }

    QVariant data(int column, int role) const override
    {
        // Text, icon and number are fixed for the row's life: a setData() for these roles in
        // column 0 would not show.
        if (column != 0)
            return QTreeWidgetItem::data(column, role);
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return m_text;
        case Qt::DecorationRole:
            return iconNamed(m_connected ? QStringLiteral("channel")
                                         : QStringLiteral("channel-disconnect"));
        case Qt::UserRole:
            return m_no;
        default:
            return QTreeWidgetItem::data(column, role);
        }
    }

private:
    QString m_text;
    int m_no;
    bool m_connected;
};
} // namespace

void KVRealDeviceTree::load(const QList<KVDevice *> &registered)
{
    clear();
    // Built apart and added in one step: the view hears of thousands of channels once.
    QList<QTreeWidgetItem *> devices;
    for (KVDevice *d : registered) {
        if (d->IsVirtualDevice || d->ChannelNum == 0)
            continue;
        auto *item = new QTreeWidgetItem(QStringList{d->Name});
        devices.append(item);
        // Stored as void *, and deviceOf() must read it back as that same type.
        item->setData(0, Qt::UserRole, QVariant::fromValue<void *>(d));
        item->setIcon(0, iconNamed(d->status() == KVDevice::LoggedIn
                                       ? QStringLiteral("device")
                                       : QStringLiteral("device-offline")));
        QList<QTreeWidgetItem *> channels;
        channels.reserve(int(d->ChannelNum));
        for (int no = 0; no < int(d->ChannelNum); ++no)
            channels.append(new RealChannelItem(channelText(d, no, true), no,
                                                channelConnected(d, no, true)));
        item->addChildren(channels);
    }
    addTopLevelItems(devices);
}

KVDevice *KVRealDeviceTree::deviceOf(const QTreeWidgetItem *item)
{
    if (!item)
        return nullptr;
    // Relies on there being two levels; a channel row's own Qt::UserRole value is its number, not
    // a pointer.
    const QTreeWidgetItem *top = item->parent() ? item->parent() : item;
    return static_cast<KVDevice *>(top->data(0, Qt::UserRole).value<void *>());
}

// Leaves out the virtual and channelless devices that load() skipped.
QList<KVDevice *> KVRealDeviceTree::sources() const
{
    QList<KVDevice *> list;
    for (int i = 0; i < topLevelItemCount(); ++i)
        list.append(deviceOf(topLevelItem(i)));
    return list;
}
