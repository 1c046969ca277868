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
    if (source->deviceKind() == 3) {
        if (!source->hasChannelStatus())
            return missingStateCounts;
        return source->channelState(no) == 2;
    }
    return source->status() == KVDevice::LoggedIn;
}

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
        item->setData(0, Qt::UserRole, QVariant::fromValue<void *>(d));
        item->setIcon(0, iconNamed(d->status() == KVDevice::LoggedIn
                                       ? QStringLiteral("device")
                                       : QStringLiteral("device-offline")));
        for (int no = 0; no < int(d->ChannelNum); ++no) {
            auto *channel = new QTreeWidgetItem(item, QStringList{channelText(d, no, true)});
            channel->setData(0, Qt::UserRole, no);
            channel->setIcon(0, iconNamed(channelConnected(d, no, true)
                                              ? QStringLiteral("channel")
                                              : QStringLiteral("channel-disconnect")));
        }
    }
    addTopLevelItems(devices);
}

KVDevice *KVRealDeviceTree::deviceOf(const QTreeWidgetItem *item)
{
    if (!item)
        return nullptr;
    const QTreeWidgetItem *top = item->parent() ? item->parent() : item;
    return static_cast<KVDevice *>(top->data(0, Qt::UserRole).value<void *>());
}

QList<KVDevice *> KVRealDeviceTree::sources() const
{
    QList<KVDevice *> list;
    for (int i = 0; i < topLevelItemCount(); ++i)
        list.append(deviceOf(topLevelItem(i)));
    return list;
}
