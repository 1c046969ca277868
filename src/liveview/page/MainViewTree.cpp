/*
 * Shows the device tree and turns a node into either a prepared context menu or a drag. Both paths
 * start from the index under the mouse, ask KVGroupsModel for its node and kind (1 group, 2
 * device, 3 channel) and cast by that kind. The three menus are built once in the constructor and
 * set again by prepareMenu each time one is about to open. A drag carries no pointer: mimeDataFor
 * writes a token, the kind and the ID, and nodeFromDrag looks the node up again in the model.
 */
#include "MainViewTree.h"

#include "KVActionHooks.h"
#include "KVConfig.h"
#include "KVCurUserRight.h"
#include "KVDevice.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "LanguageTable.h"
#include "MainViewTreeHeader.h"
#include "Model_ServiceLocator.h"

#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDataStream>
#include <QDrag>
#include <QHelpEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QToolTip>

const char MainViewTree::DragFormat[] = "grouptree-drag";

namespace {

// main and sub need not add up to total: a channel with a StreamType other than 0 or 1 is counted
// in total alone.
struct StreamCounts
{
    int total = 0;
    int main = 0;
    int sub = 0;
    int open = 0;
};

// Adds to the counts without clearing them, so prepareGroupMenu can sum over all devices of a
// group.
void countChannels(const KVGroupDevice *node, StreamCounts *counts)
{
    for (const KVGroupChannel *channel : node->groupChannels()) {
        ++counts->total;
        counts->main += channel->StreamType == 0 ? 1 : 0;
        counts->sub += channel->StreamType == 1 ? 1 : 0;
        const int state = channel->previewState();
        // A channel that went offline while playing still counts as open, so m_closeAll stays
        // enabled for it.
        counts->open += state == KVGroupChannel::Playing
                                || state == KVGroupChannel::OfflineWhilePlaying
                            ? 1
                            : 0;
    }
}

} // namespace

MainViewTree::MainViewTree(QWidget *parent)
    : QTreeView(parent)
{
    // The low bit keeps the token from being 0. Each view draws its own, so nodeFromDrag can tell
    // its own drags from another view's.
    m_token = QRandomGenerator::global()->generate64() | 1u;
    setHeader(new MainViewTreeHeader(this));
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    // Every row is a 24 px icon and a line of text. Without the promise the view measures a
    // row again at each change of its channel's state: hundreds of times, in every live page,
    // while a session reopens its cells.
    setUniformRowHeights(true);

    m_groupMenu = new QMenu(this);
    auto *groupActions = new QActionGroup(this);
    groupActions->setExclusive(false);
    m_mainAll = addAction(m_groupMenu, groupActions, 285);
    m_subAll = addAction(m_groupMenu, groupActions, 286);
    m_devTime = addAction(m_groupMenu, groupActions, 1781);
    m_devTime->setVisible(KVConfig::instance()->isHavisk());

    m_deviceMenu = new QMenu(this);
    auto *openActions = new QActionGroup(this);
    openActions->setExclusive(false);
    m_openAll = addAction(m_deviceMenu, openActions, 287);
    m_closeAll = addAction(m_deviceMenu, openActions, 288);
    m_deviceMenu->addSeparator();
    auto *deviceStreams = new QActionGroup(this);
    deviceStreams->setExclusive(false);
    m_devMain = addAction(m_deviceMenu, deviceStreams, 285);
    m_devSub = addAction(m_deviceMenu, deviceStreams, 286);
    m_devMobile = addAction(m_deviceMenu, deviceStreams, 1785);
    m_deviceMenu->addSeparator();
    m_alarm = addAction(m_deviceMenu, nullptr, 292, true);
    m_remoteConfig = addAction(m_deviceMenu, nullptr, 289);
    m_talk = addAction(m_deviceMenu, nullptr, 290, true);

    m_channelMenu = new QMenu(this);
    auto *channelStreams = new QActionGroup(this);
    channelStreams->setExclusive(false);
    m_chMain = addAction(m_channelMenu, channelStreams, 293);
    m_chSub = addAction(m_channelMenu, channelStreams, 294);
    m_chMobile = addAction(m_channelMenu, channelStreams, 1786);
}

QAction *MainViewTree::addAction(QMenu *menu, QActionGroup *group, int textId, bool checkable)
{
    QAction *action = menu->addAction(getText(textId));
    action->setCheckable(checkable);
    if (group)
        group->addAction(action);
    return action;
}

// ---------------------------------------------------------------------------------------------
// Menus

QMenu *MainViewTree::prepareMenu(const QModelIndex &index)
{
    auto *model = qobject_cast<KVGroupsModel *>(this->model());
    if (!index.isValid() || !model)
        return nullptr;
    QObject *node = KVGroupsModel::nodeFromIndex(index);
    if (!node)
        return nullptr;
    // The static casts rest on nodeKind agreeing with the object nodeFromIndex returns: a new kind
    // in the model needs its own case here.
    switch (model->nodeKind(index)) {
    case 1:
        prepareGroupMenu(static_cast<KVGroup *>(node));
        return m_groupMenu;
    case 2:
        prepareDeviceMenu(static_cast<KVGroupDevice *>(node));
        return m_deviceMenu;
    case 3:
        prepareChannelMenu(static_cast<KVGroupChannel *>(node));
        return m_channelMenu;
    default:
        return nullptr;
    }
}

void MainViewTree::prepareGroupMenu(const KVGroup *group)
{
    StreamCounts c;
    for (const KVGroupDevice *node : group->groupDevices())
        countChannels(node, &c);
    // The order of the tests decides the empty case: with devices but no channels 0 == 0 picks
    // this branch, the same as a group without devices. Of 4 channels, 4 on main disable
    // m_mainAll, 4 on sub disable m_subAll, and 3 on one with 1 on the other leave both enabled.
    if (group->groupDevices().isEmpty() || c.main == c.total) {
        m_mainAll->setEnabled(false);
        m_subAll->setEnabled(true);
    } else if (c.sub == c.total) {
        m_mainAll->setEnabled(true);
        m_subAll->setEnabled(false);
    } else {
        m_mainAll->setEnabled(true);
        m_subAll->setEnabled(true);
    }
}

void MainViewTree::prepareDeviceMenu(const KVGroupDevice *groupDevice)
{
    const KVDevice *device = groupDevice->device();
    const bool logged = groupDevice->deviceStatus() == KVDevice::LoggedIn;
    const int kind = device ? device->deviceKind() : 0;
    const bool talkSupport = device && device->deviceInfo().dualTalk != 0;
    m_devMobile->setVisible(kind == 3);

    // setChecked emits toggled but not triggered, so only a handler on triggered stays quiet while
    // the menu is being prepared. The mark is shown even for a device that is not logged in; it
    // just cannot be changed.
    m_alarm->setChecked(groupDevice->alarmForwarding());
    m_alarm->setEnabled(logged);
    if (!logged) {
        m_remoteConfig->setEnabled(false);
        m_talk->setVisible(talkSupport);
        m_talk->setChecked(false);
        m_talk->setEnabled(false);
    } else {
        const KVCurUserRight *rights = Model_ServiceLocator::getCurUserRight();
        // Remote configuration also needs its subsystem, which installs the dialog's opener.
        m_remoteConfig->setEnabled(
            !groupDevice->m_isVirtual && rights && device && rights->canConfigureDevice(device)
            && rights->canManageDevices()
            && KVActionHooks::available(KVActionHooks::Device::OpenRemoteConfig));
        m_talk->setVisible(talkSupport);
        m_talk->setEnabled(talkSupport);
        // talkSupport is tested first because it guarantees a device to read m_talkHandle from.
        m_talk->setChecked(talkSupport && device->m_talkHandle != 0);
    }

    StreamCounts c;
    countChannels(groupDevice, &c);
    // Opening needs a login, closing does not. With 1 of 4 channels open both entries are enabled
    // for a logged-in device; with 4 of 4 only m_closeAll is.
    if (c.total == 0 || c.open == 0) {
        m_openAll->setEnabled(logged);
        m_closeAll->setEnabled(false);
    } else {
        m_openAll->setEnabled(c.open < c.total && logged);
        m_closeAll->setEnabled(true);
    }

    // Kind 3 has a third stream entry. Its last branch is reached when no channel is on main or
    // sub, so the third entry is the one disabled. A device without channels has main == total ==
    // 0 and takes the first branch of either half.
    if (kind == 3) {
        if (c.main == c.total) {
            m_devMain->setEnabled(false);
            m_devSub->setEnabled(true);
            m_devMobile->setEnabled(true);
        } else if (c.sub == c.total) {
            m_devMain->setEnabled(true);
            m_devSub->setEnabled(false);
            m_devMobile->setEnabled(true);
        } else if (c.main > 0 || c.sub > 0) {
            m_devMain->setEnabled(true);
            m_devSub->setEnabled(true);
            m_devMobile->setEnabled(true);
        } else {
            m_devMain->setEnabled(true);
            m_devSub->setEnabled(true);
            m_devMobile->setEnabled(false);
        }
    } else if (c.main == c.total) {
        m_devMain->setEnabled(false);
        m_devSub->setEnabled(true);
    } else if (c.main > 0) {
        m_devMain->setEnabled(true);
        m_devSub->setEnabled(true);
    } else {
        m_devMain->setEnabled(true);
        m_devSub->setEnabled(false);
    }
}

void MainViewTree::prepareChannelMenu(const KVGroupChannel *channel)
{
    const KVDevice *device = channel->m_device;
    const int kind = device ? device->deviceKind() : 0;
    m_chMobile->setVisible(kind == 3 || kind == 4);
    m_chMain->setEnabled(channel->StreamType != 0);
    m_chSub->setEnabled(channel->StreamType != 1);
    // Types 0 and 1 each disable their own entry and any other type disables this one, so exactly
    // one of the three is disabled.
    m_chMobile->setEnabled(channel->StreamType == 0 || channel->StreamType == 1);
}

void MainViewTree::contextMenuEvent(QContextMenuEvent *event)
{
    if (QMenu *menu = prepareMenu(indexAt(event->pos())))
        runMenu(menu, event->globalPos());
}

void MainViewTree::runMenu(QMenu *menu, const QPoint &globalPos)
{
    menu->exec(globalPos);
}

// ---------------------------------------------------------------------------------------------
// Drags

void MainViewTree::mousePressEvent(QMouseEvent *event)
{
    QTreeView::mousePressEvent(event);
    // Remembered as the drag's origin: mouseMoveEvent picks the node that was pressed, not the one
    // the pointer has reached by then.
    if (event->button() == Qt::LeftButton)
        m_pressPos = event->position().toPoint();
}

void MainViewTree::mouseMoveEvent(QMouseEvent *event)
{
    QTreeView::mouseMoveEvent(event);
    if (!(event->buttons() & Qt::LeftButton))
        return;
    if ((event->position().toPoint() - m_pressPos).manhattanLength()
        < QApplication::startDragDistance())
        return;
    const QModelIndex index = indexAt(m_pressPos);
    QMimeData *data = mimeDataFor(index);
    if (!data)
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    static const char *const icons[] = {nullptr, "addgroup", "device", "channel"};
    // Non-null data means that mimeDataFor has already cast this model and found a kind from 1 to
    // 3, so the static cast holds here.
    const int kind = static_cast<KVGroupsModel *>(model())->nodeKind(index);
    if (kind >= 1 && kind <= 3) {
        QPixmap pixmap(iconPath(QString::fromLatin1(icons[kind])));
        if (!pixmap.isNull())
            drag->setPixmap(pixmap.scaledToWidth(30, Qt::FastTransformation));
    }
    runDrag(drag);
    // The drag loop takes the mouse release, so the view would otherwise stay in the state the
    // base class entered on the press or move.
    setState(NoState);
}

void MainViewTree::runDrag(QDrag *drag)
{
    drag->exec(Qt::MoveAction);
}

QMimeData *MainViewTree::mimeDataFor(const QModelIndex &index) const
{
    auto *model = qobject_cast<KVGroupsModel *>(this->model());
    QObject *node = index.isValid() ? KVGroupsModel::nodeFromIndex(index) : nullptr;
    if (!model || !node)
        return nullptr;
    const int kind = model->nodeKind(index);
    qint64 id = 0;
    if (kind == 1)
        id = static_cast<KVGroup *>(node)->ID;
    else if (kind == 2)
        id = static_cast<KVGroupDevice *>(node)->ID;
    else if (kind == 3)
        id = static_cast<KVGroupChannel *>(node)->ID;
    else
        return nullptr;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // A 64-bit ID whatever the node's own type: the stream is 8 + 4 + 8 = 20 bytes, and
    // nodeFromDrag must read the same three types in the same order.
    out << m_token << qint32(kind) << id;
    auto *data = new QMimeData;
    data->setData(QString::fromLatin1(DragFormat), bytes);
    return data;
}

QObject *MainViewTree::nodeFromDrag(const QMimeData *data, int *kind) const
{
    *kind = 0;
    auto *model = qobject_cast<KVGroupsModel *>(this->model());
    if (!data || !model || !data->hasFormat(QString::fromLatin1(DragFormat)))
        return nullptr;
    QByteArray bytes = data->data(QString::fromLatin1(DragFormat));
    QDataStream in(&bytes, QIODevice::ReadOnly);
    quint64 token = 0;
    qint32 nodeKind = 0;
    qint64 id = 0;
    in >> token >> nodeKind >> id;
    if (in.status() != QDataStream::Ok || token != m_token)
        return nullptr;
    // IDs are compared only within the dragged kind, so a group and a channel with the same ID are
    // not confused. Reaching the end means that the node has left the model since the drag began.
    for (KVGroup *group : model->groups()) {
        if (nodeKind == 1 && group->ID == id) {
            *kind = 1;
            return group;
        }
        for (KVGroupDevice *node : group->groupDevices()) {
            if (nodeKind == 2 && node->ID == id) {
                *kind = 2;
                return node;
            }
            if (nodeKind != 3)
                continue;
            for (KVGroupChannel *channel : node->groupChannels()) {
                if (channel->ID == id) {
                    *kind = 3;
                    return channel;
                }
            }
        }
    }
    return nullptr;
}

QString MainViewTree::toolTipFor(const QModelIndex &index)
{
    if (!index.isValid())
        return QString();
    const QString name = index.data(Qt::ToolTipRole).toString();
    // A node without a name gets the hint line alone, without an empty line above it.
    return name.isEmpty() ? getText(4503) : name + QLatin1Char('\n') + getText(4503);
}

bool MainViewTree::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        // An empty tip, as over empty space, falls through to the base class.
        const QString tip = toolTipFor(indexAt(help->pos()));
        if (!tip.isEmpty()) {
            QToolTip::showText(help->globalPos(), tip, viewport());
            return true;
        }
    }
    return QTreeView::viewportEvent(event);
}
