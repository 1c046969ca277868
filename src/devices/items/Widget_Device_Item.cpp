#include "Widget_Device_Item.h"

#include "VexaLog.h"

#include "DevMsgDistributor.h"
#include "Dialog_Base.h"
#include "KVActionHooks.h"
#include "KVCurUserRight.h"
#include "KVDevice.h"
#include "KVDevicesModel.h"
#include "KVGroupChannel.h"
#include "KVRegistryNotices.h"
#include "KVUsersModel.h"
#include "KVVirtualChannel.h"
#include "KvItemDelegate.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "Widget_ChangePwd.h"
#include "Widget_ConfirmBox.h"
#include "Widget_Device_Add.h"
#include "Widget_Device_Item_TitleBar.h"
#include "Widget_Device_Items.h"

#include <QDebug>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyleOption>
#include <QVBoxLayout>

namespace {
enum { EntryHeight = 20, Margin = 2, IconNameRole = Qt::UserRole + 40 };

const KVCurUserRight *rights()
{
    return Model_ServiceLocator::getCurUserRight();
}

bool mayOpenRemoteConfig(const KVDevice *device)
{
    return rights() && rights()->canConfigureDevice(device)
           && KVActionHooks::available(KVActionHooks::Device::OpenRemoteConfig);
}

bool inUse(KVDevice *device)
{
    const DevMsgDistributor *d = DevMsgDistributor::current();
    return d && d->isDeviceInUse(device);
}
} // namespace

Widget_Device_Item::Widget_Device_Item(KVDevice *device, Widget_Device_Items *owner,
                                       QWidget *parent)
    : QWidget(parent)
    , m_pDevice(device)
    , m_deviceId(device->ID)
    , m_pOwner(owner)
{
    setObjectName(QStringLiteral("Widget_Device_Item"));
    m_pTitleBar = new Widget_Device_Item_TitleBar(owner, this);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->insertWidget(0, m_pTitleBar);
    layout->setContentsMargins(Margin, Margin, Margin, Margin);
    M_pModity = m_pTitleBar->modifyButton();
    M_pDelete = m_pTitleBar->deleteButton();
    m_pControl = m_pTitleBar->controlButton();
    m_pName = m_pTitleBar->nameLabel();
    m_pControl->setEnabled(false);
    M_pDelete->setIcon(iconNamed(QStringLiteral("delete")));
    M_pModity->setIcon(iconNamed(QStringLiteral("modify")));
    m_pControl->setIcon(iconNamed(QStringLiteral("control")));

    fillChannels(device, true);
    updateNameLabel(device->Name);
    setFixedHeight(m_pTitleBar->height() + 2 * Margin);
    applyRights();

    if (KVUsersModel *users = Model_ServiceLocator::getUsersModel())
        connect(users, &KVUsersModel::curUserChangeSingal, this,
                &Widget_Device_Item::curuserChangeRes);
    connect(M_pDelete, &QPushButton::clicked, this, &Widget_Device_Item::deleteDevice);
    connect(M_pModity, &QPushButton::clicked, this, &Widget_Device_Item::modifyDevice);
    connect(m_pControl, &QPushButton::clicked, this, &Widget_Device_Item::deviceRemoteConfig);
}

QListWidget *Widget_Device_Item::channelList()
{
    if (m_pChannels)
        return m_pChannels;
    m_pChannels = new QListWidget(this);
    m_pChannels->setObjectName(QStringLiteral("realDevChannelList"));
    m_pChannels->setItemDelegate(new KvItemDelegate(m_pChannels));
    m_pChannels->setIconSize(QSize(25, 25));
    m_pChannels->setVisible(false);
    static_cast<QVBoxLayout *>(layout())->insertWidget(1, m_pChannels);
    connect(m_pChannels, &QListWidget::itemClicked, m_pTitleBar,
            &Widget_Device_Item_TitleBar::itemClickedResponse);
    if (m_pDevice) {
        fillChannels(m_pDevice, true);
        m_pChannels->setFixedHeight(int(m_pDevice->ChannelNum) * EntryHeight);
    }
    return m_pChannels;
}

bool Widget_Device_Item::confirmed(int textId, int titleId)
{
    auto *box = new Widget_ConfirmBox(getText(textId));
    Dialog_Base frame(box, getText(titleId));
    frame.activateWindow();
    return frame.exec() == ResultConfirmed;
}

bool Widget_Device_Item::channelConnected(const KVDevice *device, int channelNo,
                                          bool virtualSource)
{
    if (!device)
        return false;
    const int kind = device->deviceKind();
    const bool records = virtualSource ? kind == 3 : (kind == 3 || kind == 6);
    if (records && device->hasChannelStatus())
        return device->channelState(channelNo) == 2;
    return device->status() == 0;
}

void Widget_Device_Item::setChannelEntry(int row, bool connected, const QString &text,
                                         bool create)
{
    if (!m_pChannels)
        return;
    QListWidgetItem *entry = create ? nullptr : m_pChannels->item(row);
    if (!entry) {
        entry = new QListWidgetItem;
        m_pChannels->insertItem(row, entry);
    }
    const QString icon = connected ? QStringLiteral("channel")
                                   : QStringLiteral("channel-disconnect");
    entry->setIcon(iconNamed(icon));
    entry->setData(IconNameRole, icon);
    entry->setText(text);
    entry->setSizeHint(QSize(EntryHeight, EntryHeight));
}

void Widget_Device_Item::fillChannels(KVDevice *device, bool create)
{
    const QString prefix = getText(1489);
    const int count = int(device->ChannelNum);
    int rows = 0;
    if (!device->IsVirtualDevice) {
        rows = count;
        // The entries are written when the list is made.
        for (int i = 0; m_pChannels && i < count; ++i) {
            const bool zero = device->hasZeroChannel() && i == count - 1;
            setChannelEntry(i, channelConnected(device, i, false),
                            prefix + (zero ? QStringLiteral("0") : QString::number(i + 1)),
                            create);
        }
    } else {
        bool any = false;
        for (int i = 0; i < count; ++i) {
            const KVVirtualChannel *vc = device->virtualChannelAt(i);
            if (!vc)
                break;
            ++rows;
            const KVDevice *real = vc->realDevice();
            const bool connected = channelConnected(real, vc->ChannelNo, true);
            any = any || connected;
            setChannelEntry(i, connected,
                            QStringLiteral("%1(%2_%3)")
                                .arg(prefix, real ? real->Name : QString())
                                .arg(vc->ChannelNo + 1),
                            create);
        }
        if (any)
            device->setStatus(0);
    }
    // An update writes over the entries it reaches and never takes one away.
    m_channelRows = create ? rows : qMax(m_channelRows, rows);
    updateNameLabel(device->Name);
    m_pTitleBar->setDeviceState(device);
}

void Widget_Device_Item::updateNameLabel(const QString &name)
{
    m_pName->setText(name + QLatin1Char('(') + QString::number(m_pDevice->ChannelNum)
                     + QLatin1Char(')'));
}

QStringList Widget_Device_Item::channelIconNames()
{
    QListWidget *list = channelList();
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->data(IconNameRole).toString();
    return names;
}

void Widget_Device_Item::expand()
{
    QListWidget *list = channelList();
    setFixedHeight(m_pTitleBar->height() + 2 * Margin + list->height());
    list->setVisible(true);
    m_expanded = true;
}

void Widget_Device_Item::collapse()
{
    setFixedHeight(m_pTitleBar->height() + 2 * Margin);
    if (m_pChannels)
        m_pChannels->setVisible(false);
    m_expanded = false;
}

void Widget_Device_Item::showDevice()
{
    if (!m_pDevice)
        return;
    if (m_expanded)
        collapse();
    else
        expand();
}

void Widget_Device_Item::show()
{
    expand();
}

void Widget_Device_Item::hide()
{
    collapse();
}

void Widget_Device_Item::applyRights()
{
    if (!m_pDevice)
        return;
    const bool manage = rights() && rights()->canManageDevices();
    M_pDelete->setEnabled(manage);
    M_pModity->setEnabled(manage);
    m_pControl->setEnabled(!m_pDevice->IsVirtualDevice && m_pDevice->status() == 0
                           && mayOpenRemoteConfig(m_pDevice));
}

void Widget_Device_Item::curuserChangeRes()
{
    if (!m_pDevice)
        return;
    applyRights();
}

void Widget_Device_Item::deviceLoginStatus(bool b)
{
    if (!m_pDevice)
        return;
    if (m_pDevice->IsVirtualDevice)
        return;
    m_pControl->setEnabled(b && mayOpenRemoteConfig(m_pDevice));
}

void Widget_Device_Item::followLogin()
{
    connect(m_pDevice, &KVDevice::loginSuccessful, this, &Widget_Device_Item::deviceLoginStatus,
            Qt::UniqueConnection);
}

void Widget_Device_Item::clearSelectedLook()
{
    m_pTitleBar->setSelectedLook(false);
}

void Widget_Device_Item::clearCurrentChannel()
{
    if (!m_pChannels)
        return;
    m_pChannels->setCurrentItem(nullptr);
    m_pChannels->clearSelection();
}

KVGroupChannel *Widget_Device_Item::currentChannel() const
{
    if (!m_pChannels)
        return nullptr;
    const int row = m_pChannels->currentRow();
    if (!m_pDevice || row < 0 || !m_pChannels->currentItem())
        return nullptr;
    if (!m_pDevice->IsVirtualDevice) {
        auto *channel = new KVGroupChannel;
        channel->NO = quint16(row);
        channel->m_device = m_pDevice;
        return channel;
    }
    const KVVirtualChannel *vc = m_pDevice->virtualChannelAt(row);
    if (!vc)
        return nullptr;
    auto *channel = new KVGroupChannel;
    channel->NO = quint16(vc->ChannelNo);
    channel->m_device = vc->realDevice();
    channel->m_virtualDevice = m_pDevice;
    channel->VirtualChID = quint64(vc->ID);
    channel->m_isVirtual = true;
    return channel;
}

void Widget_Device_Item::modifyDevice()
{
    if (!m_pDevice)
        return;
    if (m_pDevice->IsVirtualDevice) {
        emit modifyVirtualDeviceRequest();
        return;
    }
    const int status = m_pDevice->status();
    auto *content = new Widget_Device_Add(m_pDevice, nullptr, 0);
    Dialog_Base frame(content, getText(983));
    frame.raise();
    frame.activateWindow();
    content->focusName();
    if (frame.exec() != ResultAccepted)
        return;
    auto *edited = qobject_cast<KVDevice *>(frame.resultObject());
    if (!edited)
        return;
    if (!mayOpenRemoteConfig(m_pDevice)) {
        m_pControl->setEnabled(false);
    } else if (status == 0 && edited->User == m_pDevice->User
               && edited->Password == m_pDevice->Password) {
        m_pControl->setEnabled(true);
    } else {
        m_pControl->setEnabled(false);
        followLogin();
    }
    if (KVDevicesModel *devices = KVDevicesModel::current())
        devices->modifyDevice(edited);
    delete edited;
}

void Widget_Device_Item::deleteDevice()
{
    if (!m_pDevice)
        return;
    KVDevice *device = m_pDevice;
    if (device->IsVirtualDevice) {
        emit deleteVirtualDeviceRequest(device);
        return;
    }
    if (!confirmed(978, 979))
        return;
    if (inUse(device) && !confirmed(982, 1630))
        return;
    // This item goes (deferred: its own slot is running); the device goes with the model's
    // removal, after which neither it nor this item's device pointer is read again.
    if (m_pOwner)
        m_pOwner->deleteDeviceResponse(device);
    if (KVDevicesModel *devices = KVDevicesModel::current())
        devices->removeDevices(QList<KVDevice *>{device}, true);
}

void Widget_Device_Item::deviceRemoteConfig()
{
    if (!m_pDevice)
        return;
    if (m_pDevice->status() != 0) {
        KVRegistryNotices::showTextId(984);
        return;
    }
    if (m_pDevice->m_needChangePassword == 1) {
        qCDebug(lcDevices) << "RemoteCfg:ChangePwd";
        Widget_ChangePwd::changeAndStore(m_pDevice, 985, 986, 987);
        return;
    }
    // The right may have changed since the button was enabled.
    if (!rights() || !rights()->canConfigureDevice(m_pDevice)) {
        KVRegistryNotices::showTextId(941);
        return;
    }
    KVActionHooks::run(KVActionHooks::Device::OpenRemoteConfig, m_pDevice, nullptr);
}

void Widget_Device_Item::refreshItem()
{
    if (!m_pDevice)
        return;
    m_pTitleBar->setDeviceState(m_pDevice);
    const int count = int(m_pDevice->ChannelNum);
    if (!m_pChannels) {
        // Nothing shown yet: the list is filled from the device when it is made.
        fillChannels(m_pDevice, false);
    } else if (count > 0 && count != m_pChannels->count()) {
        const bool wasExpanded = m_expanded;
        m_pChannels->setVisible(false);
        m_pChannels->clear();
        m_pChannels->setIconSize(QSize(25, 25));
        fillChannels(m_pDevice, true);
        m_pChannels->setFixedHeight(count * EntryHeight);
        updateNameLabel(m_pDevice->Name);
        if (wasExpanded)
            expand();
        else
            collapse();
    } else {
        fillChannels(m_pDevice, false);
    }
}

void Widget_Device_Item::refreshForRealDevice(KVDevice *realDevice)
{
    if (!m_pDevice)
        return;
    if (!m_pDevice->IsVirtualDevice)
        return;
    const QString prefix = getText(1489);
    bool connected = false;
    const QList<KVVirtualChannel *> channels = m_pDevice->virtualChannels();
    for (int i = 0; i < channels.size(); ++i) {
        const KVVirtualChannel *vc = channels.at(i);
        const KVDevice *real = vc->realDevice();
        const bool on = channelConnected(real, vc->ChannelNo, true);
        connected = connected || on;
        if (real == realDevice && i < m_channelRows) {
            setChannelEntry(i, on,
                            QStringLiteral("%1(%2_%3)")
                                .arg(prefix, realDevice->Name)
                                .arg(vc->ChannelNo + 1),
                            false);
        }
    }
    m_pDevice->setStatus(connected ? 0 : 1);
    m_pTitleBar->setDeviceState(m_pDevice);
}

void Widget_Device_Item::updateFromDevice(KVDevice *edited)
{
    if (!m_pDevice)
        return;
    m_pDevice->removeMarkedVirtualChannels();
    m_pDevice->syncVirtualChannels(edited);
    refreshItem();
    if (m_pDevice->m_renameMark && !m_pDevice->m_pendingName.isEmpty()) {
        m_pDevice->applyPendingName();
        m_pName->setText(QStringLiteral("%1(%2)").arg(m_pDevice->Name).arg(m_pDevice->ChannelNum));
    }
    m_pDevice->m_renameMark = false;
    m_pDevice->m_pendingName.clear();
}

bool Widget_Device_Item::dependsOnDevices(const QList<KVDevice *> &devices)
{
    if (!m_pDevice || !m_pDevice->IsVirtualDevice)
        return false;
    int counted = 0;
    const QList<KVVirtualChannel *> channels = m_pDevice->virtualChannels();
    // A removal made elsewhere has already dropped the channels of the removed devices before
    // the list hears of it: an item still listing channels for none lost them all.
    if (channels.isEmpty())
        return m_channelRows > 0;
    for (int i = 0; i < channels.size(); ++i) {
        // Only the identity of the removed devices is compared; they are never read.
        if (devices.contains(channels.at(i)->realDevice())) {
            m_pDevice->markVirtualChannel(i, true);
            ++counted;
        }
    }
    if (counted == 0)
        return false;
    if (counted >= int(m_pDevice->ChannelNum))
        return true;
    m_pDevice->removeMarkedVirtualChannels();
    refreshItem();
    return false;
}

void Widget_Device_Item::detach()
{
    if (m_pDevice)
        disconnect(m_pDevice, nullptr, this, nullptr);
    m_pDevice = nullptr;
    setEnabled(false);
}

bool Widget_Device_Item::event(QEvent *event)
{
    if (!m_pDevice)
        return QWidget::event(event);
    if (event->type() == QEvent::Enter) {
        m_pControl->setEnabled(m_pDevice->status() == 0 && !m_pDevice->IsVirtualDevice
                               && mayOpenRemoteConfig(m_pDevice));
    } else if (event->type() == QEvent::Leave) {
        disconnect(m_pDevice, &KVDevice::loginSuccessful, this,
                   &Widget_Device_Item::deviceLoginStatus);
    }
    return QWidget::event(event);
}

void Widget_Device_Item::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
