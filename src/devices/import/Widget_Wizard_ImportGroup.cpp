/*
 * Lays out the import page and passes its clicks on to the models that Model_ServiceLocator hands
 * out. setupForm() makes the buttons and columns; the constructor then adds the device list and
 * the group tree, fills the list and wires the signals. The import slots take the current or
 * marked items on the left and the current node on the right, and offer them to the groups model.
 * Changes come back through refresh(), which brings the item list in line.
 */
#include "Widget_Wizard_ImportGroup.h"

#include "DevMsgDistributor.h"
#include "DeviceRegistration.h"
#include "EnterKey.h"
#include "GroupView.h"
#include "KVCurUserRight.h"
#include "KVDevice.h"
#include "KVDevicesModel.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "KVRegistryNotices.h"
#include "KVUsersModel.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "Widget_Device_Item.h"
#include "Widget_Device_Items.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Asks for the group right when `groups` is true and for the device right otherwise. Without a
// right object the answer is no, so the buttons it governs are locked.
bool canManage(bool groups)
{
    const KVCurUserRight *right = Model_ServiceLocator::getCurUserRight();
    return right && (groups ? right->canManageGroups() : right->canManageDevices());
}

// A negative text id gives a button without a caption, for those that show only an icon; 0 would
// still be looked up as a text. Several buttons are given the same object name, so a search by
// name does not single them out.
QPushButton *button(int textId, const QString &icon, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(textId >= 0 ? getText(textId) : QString(), parent);
    b->setObjectName(name);
    if (!icon.isEmpty()) {
        b->setIcon(iconNamed(icon));
        b->setIconSize(QSize(18, 18));
    }
    return b;
}

QLabel *heading(int textId, QWidget *parent)
{
    auto *label = new QLabel(getText(textId), parent);
    QFont font(QStringLiteral("Arial Unicode MS"));
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

Widget_Wizard_ImportGroup::Widget_Wizard_ImportGroup(QWidget *parent)
    : QFrame(parent), m_mainWindow(parent)
{
    // Has to come first: the code below uses the buttons, the scroll area and the right-hand
    // layout made there.
    setupForm();
    // The tree always offers a group to import into.
    KVGroupsModel *groups = Model_ServiceLocator::getGroupsModel();
    if (groups && groups->groups().isEmpty())
        groups->addGroup(getText(1215));

    m_reportTimer = new QTimer(this);
    // Made without a parent, because setWidget() below hands it to the scroll area, which then
    // owns it.
    m_deviceItems = new Widget_Device_Items;
    // Queued: the builder opens after the item's click handling has returned.
    connect(m_deviceItems, &Widget_Device_Items::modifyVirtualDevRequest, this,
            &Widget_Wizard_ImportGroup::modifyVirtualDeviceRequest, Qt::QueuedConnection);
    m_deviceItems->setObjectName(QStringLiteral("deviceitems"));
    m_deviceScrollArea->setWidget(m_deviceItems);
    m_groupView = new GroupView;
    m_groupView->setDragEnabled(true);
    m_groupView->setAcceptDrops(true);
    m_groupView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_groupView->setAnimated(true);
    m_groupView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_pGroupLayout->addWidget(m_groupView);
    // Giving the view another model later would give it another selection model too, while this
    // pointer and the connection made below would stay with the old one.
    m_groupSelection = m_groupView->selectionModel();
    m_pModifyGroupBtn->setEnabled(false);
    m_pDeleteGroupBtn->setEnabled(false);
    m_pSortGroupBtn->hide();
    // Devices known by now are put in directly; later ones arrive through the refresh signal
    // connected below.
    if (KVDevicesModel *devices = Model_ServiceLocator::getDevicesModel())
        m_deviceItems->addDevices(devices->devices());
    applyRights();

    connect(m_pAddDevBtn, &QPushButton::clicked, this, &Widget_Wizard_ImportGroup::addDevice);
    connect(m_pShowOnlineDev, &QPushButton::clicked, this,
            &Widget_Wizard_ImportGroup::showOnlineDev);
    connect(m_pAllShowBtn, &QPushButton::clicked, this, &Widget_Wizard_ImportGroup::showall);
    connect(m_pAllHideBtn, &QPushButton::clicked, this, &Widget_Wizard_ImportGroup::hideall);
    connect(m_pImportBtn, &QPushButton::clicked, this, &Widget_Wizard_ImportGroup::import);
    connect(m_pImporAllBtn, &QPushButton::clicked, this, &Widget_Wizard_ImportGroup::importAll);
    connect(m_pAddGroupBtn, &QPushButton::clicked, m_groupView, &GroupView::addGroup);
    // modifyItem is overloaded; the empty qOverload picks the form without arguments, so the
    // button's checked flag is dropped.
    connect(m_pModifyGroupBtn, &QPushButton::clicked, m_groupView,
            qOverload<>(&GroupView::modifyItem));
    connect(m_pDeleteGroupBtn, &QPushButton::clicked, m_groupView, &GroupView::deleteItem);
    if (m_groupSelection) {
        connect(m_groupSelection, &QItemSelectionModel::selectionChanged, this,
                &Widget_Wizard_ImportGroup::selectionChangedResponse);
    }
    if (KVDevicesModel *devices = Model_ServiceLocator::getDevicesModel())
        connect(devices, &KVDevicesModel::refresh, this, &Widget_Wizard_ImportGroup::refresh);
    connect(m_groupView, &GroupView::refresh, this, &Widget_Wizard_ImportGroup::refresh);
    if (KVUsersModel *users = Model_ServiceLocator::getUsersModel()) {
        connect(users, &KVUsersModel::curUserChangeSingal, this,
                &Widget_Wizard_ImportGroup::curuserChangeRes);
    }
    connect(m_groupView, &QAbstractItemView::clicked, this,
            &Widget_Wizard_ImportGroup::treeItemGroupDevMapToRealDev);
    connect(m_pAddVirtualDevBtn, &QPushButton::clicked, this,
            &Widget_Wizard_ImportGroup::addVirtualDevice);
    connect(m_pExportDevice, &QPushButton::clicked, this,
            &Widget_Wizard_ImportGroup::exportDevice);
    connect(m_pImportDevice, &QPushButton::clicked, this,
            &Widget_Wizard_ImportGroup::importDevice);
    connect(m_pExportReport, &QPushButton::clicked, this,
            &Widget_Wizard_ImportGroup::ExportReport);
    connect(m_pSort, &QPushButton::clicked, this, &Widget_Wizard_ImportGroup::SortClicked);
    connect(m_pSortGroupBtn, &QPushButton::clicked, this,
            &Widget_Wizard_ImportGroup::GroupSortClicked);
    connect(m_reportTimer, &QTimer::timeout, this, &Widget_Wizard_ImportGroup::OnTimeOut);
    // The distributor is looked up just this once. If there is none at this point, neither signal
    // is connected, and a running report timer is left to the ticks counted in OnTimeOut.
    if (DevMsgDistributor *dist = DevMsgDistributor::current()) {
        connect(dist, &DevMsgDistributor::StatusReportAllGet, this,
                &Widget_Wizard_ImportGroup::StopTimer);
        connect(dist, &DevMsgDistributor::LastReportAllGet, this,
                &Widget_Wizard_ImportGroup::StopTimer);
    }
    applyEdition();
}

// Makes three columns: device list, transfer buttons, groups. The outer two share the width 3 to 2
// by their stretch factors, while the middle one has none and keeps to what its buttons need. No
// signals are connected here, and the scroll area is left empty for the constructor to fill.
void Widget_Wizard_ImportGroup::setupForm()
{
    setObjectName(QStringLiteral("Widget_Wizard_ImportGroup"));
    resize(985, 440);
    setMinimumWidth(440);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 4);

    auto *left = new QVBoxLayout;
    left->addWidget(heading(1199, this));
    auto *row = new QHBoxLayout;
    row->addStretch();
    m_pAddVirtualDevBtn = button(1200, QStringLiteral("add"), QStringLiteral("pushbutton"),
                                 this);
    m_pAddDevBtn = button(1201, QStringLiteral("add"), QStringLiteral("pushbutton"), this);
    m_pShowOnlineDev = button(1202, QStringLiteral("add-online-device"),
                              QStringLiteral("m_pShowOnlineDev"), this);
    m_pAllShowBtn = button(-1, QStringLiteral("statusbarhide"), QStringLiteral("AllShowBtn"),
                           this);
    m_pAllHideBtn = button(-1, QStringLiteral("doubel_up"), QStringLiteral("AllHideBtn"), this);
    m_pAllShowBtn->setMaximumWidth(25);
    m_pAllHideBtn->setMaximumWidth(25);
    for (QPushButton *b :
         {m_pAddVirtualDevBtn, m_pAddDevBtn, m_pShowOnlineDev, m_pAllShowBtn, m_pAllHideBtn})
        row->addWidget(b);
    left->addLayout(row);
    m_deviceScrollArea = new QScrollArea(this);
    m_deviceScrollArea->setObjectName(QStringLiteral("deviceScrollArea"));
    // The device list and its buttons as narrow as their words allow: a list of at least 440
    // pixels and buttons of 150 made the page 860 pixels wide, past an 800-pixel window.
    m_deviceScrollArea->setMinimumWidth(300);
    m_deviceScrollArea->setWidgetResizable(true);
    left->addWidget(m_deviceScrollArea);
    outer->addLayout(left, 3);

    auto *middle = new QVBoxLayout;
    middle->addStretch();
    m_pImportBtn = button(1203, QString(), QStringLiteral("pushbutton"), this);
    m_pImporAllBtn = button(1204, QString(), QStringLiteral("pushbutton"), this);
    for (QPushButton *b : {m_pImportBtn, m_pImporAllBtn}) {
        b->setFixedWidth(140);
        middle->addWidget(b);
    }
    m_pExportDevice = button(2088, QString(), QStringLiteral("m_pExportDevice"), this);
    m_pImportDevice = button(2089, QString(), QStringLiteral("m_pImportDevice"), this);
    m_pExportReport = button(2090, QString(), QStringLiteral("m_pExportReport"), this);
    m_pSort = button(2131, QString(), QStringLiteral("m_pSort"), this);
    for (QPushButton *b : {m_pExportDevice, m_pImportDevice, m_pExportReport, m_pSort})
        middle->addWidget(b);
    middle->addStretch();
    outer->addLayout(middle);

    auto *rightColumn = new QWidget(this);
    // The member keeps this layout within reach of the constructor, which appends the tree to it.
    // A widget added here after the button row would therefore land between the buttons and the
    // tree.
    auto *groupLayout = m_pGroupLayout = new QVBoxLayout(rightColumn);
    groupLayout->setContentsMargins(0, 0, 0, 0);
    groupLayout->setSpacing(6);
    groupLayout->addWidget(heading(1205, rightColumn));
    auto *groupButtons = new QHBoxLayout;
    groupButtons->setSpacing(6);
    m_pAddGroupBtn = button(1627, QStringLiteral("add"), QStringLiteral("pushbutton"),
                            rightColumn);
    m_pModifyGroupBtn = button(1628, QStringLiteral("modify"), QStringLiteral("pushbutton"),
                               rightColumn);
    m_pDeleteGroupBtn = button(1629, QStringLiteral("delete"), QStringLiteral("pushbutton"),
                               rightColumn);
    EnterKey::keepOff(m_pDeleteGroupBtn);
    for (QPushButton *b : {m_pAddGroupBtn, m_pModifyGroupBtn, m_pDeleteGroupBtn}) {
        b->setMinimumWidth(85);
        b->setMaximumWidth(100);
        groupButtons->addWidget(b);
    }
    m_pSortGroupBtn = button(2131, QString(), QStringLiteral("SortGroup_Btn"), rightColumn);
    groupButtons->addWidget(m_pSortGroupBtn);
    groupButtons->addStretch();
    groupLayout->addLayout(groupButtons);
    outer->addWidget(rightColumn, 2);
}

// The device right governs adding devices, the online search and the device file buttons. The
// group right governs the group buttons and also both import buttons, since importing changes the
// groups and not the registry. The show, hide, report and sort buttons are left as they are.
void Widget_Wizard_ImportGroup::applyRights()
{
    const bool devices = canManage(false);
    const bool groups = canManage(true);
    m_pAddVirtualDevBtn->setEnabled(devices);
    m_pAddDevBtn->setEnabled(devices);
    m_pExportDevice->setEnabled(devices);
    m_pImportDevice->setEnabled(devices);
    m_pShowOnlineDev->setEnabled(devices);
    for (QPushButton *b : {m_pAddGroupBtn, m_pModifyGroupBtn, m_pDeleteGroupBtn, m_pImportBtn,
                           m_pImporAllBtn})
        b->setEnabled(groups);
}

void Widget_Wizard_ImportGroup::curuserChangeRes()
{
    applyRights();
}

void Widget_Wizard_ImportGroup::selectionChangedResponse(const QItemSelection &,
                                                         const QItemSelection &)
{
    // The slot's arguments carry only the change, so the full state is read from the selection
    // model. With no row selected, or without the group right, both buttons go off.
    const bool one = m_groupSelection && m_groupSelection->selectedRows(0).size() == 1;
    const bool enable = one && canManage(true);
    m_pModifyGroupBtn->setEnabled(enable);
    m_pDeleteGroupBtn->setEnabled(enable);
}

// Flag -3 removes the devices; -2 and flags from 0 up update known items or add new ones; other
// negative flags, such as -1, are ignored. Both the devices model and the group view are connected
// to this slot, so they have to mean the same by a flag.
void Widget_Wizard_ImportGroup::refresh(QList<KVDevice *> updateList, int flag)
{
    if (flag == -3) {
        m_deviceItems->removeDevices(updateList);
        return;
    }
    if (flag != -2 && flag < 0)
        return;
    for (KVDevice *device : std::as_const(updateList)) {
        bool found = false;
        // The scan goes on after a match, because virtual items have to hear of the device as
        // well. For device 7, the item with ID 7 gets refreshItem(), and a virtual item with
        // another ID gets refreshForRealDevice() with device 7. Items match by ID, so another
        // object for the same device still finds its item.
        for (Widget_Device_Item *item : m_deviceItems->items()) {
            KVDevice *shown = item->device();
            if (!shown)
                continue;
            if (shown->ID == device->ID) {
                item->refreshItem();
                found = true;
            } else if (shown->IsVirtualDevice) {
                item->refreshForRealDevice(device);
            }
        }
        if (!found) {
            // The models send either new devices only or known devices only.
            m_deviceItems->addDevices(updateList);
            // That one call took the whole list, so nothing is left to look up: with new devices 7
            // and 8, the miss on 7 adds both. A list mixing known and new devices would hand the
            // known ones to addDevices() again.
            return;
        }
    }
}

void Widget_Wizard_ImportGroup::showall()
{
    m_deviceItems->showAll();
}

void Widget_Wizard_ImportGroup::hideall()
{
    m_deviceItems->hideAll();
}

void Widget_Wizard_ImportGroup::addDevice()
{
    // The model's refresh (-2) gives the list the new item.
    DeviceRegistration::addByHand(1201);
}

void Widget_Wizard_ImportGroup::showOnlineDev()
{
    DeviceRegistration::addFound(1212, 1201);
}

// Tries three cases in turn: several marked items, a channel picked in the current item, and last
// the current item's device. The first that fits ends the click, so marked items win over a picked
// channel and go in as whole devices. The target is the tree's current node; without one, or
// without a current item, only notice 1209 appears.
void Widget_Wizard_ImportGroup::import()
{
    Widget_Device_Item *item = m_deviceItems->currentItem();
    const QModelIndex target = m_groupSelection ? m_groupSelection->currentIndex()
                                                : QModelIndex();
    KVGroupsModel *groups = Model_ServiceLocator::getGroupsModel();
    if (!item || !target.isValid() || !groups) {
        KVRegistryNotices::showTextId(1209);
        return;
    }
    // Devices marked together with Ctrl or Shift go into the group together.
    const QList<Widget_Device_Item *> marked = m_deviceItems->selectedItems();
    if (marked.size() > 1) {
        // Kind 3 is a node below a device in the tree, as treeItemGroupDevMapToRealDev() relies
        // on. Refusing it here gives one notice for the whole batch before any device is offered
        // to the model.
        if (groups->nodeKind(target) == 3)
            KVRegistryNotices::showTextId(1210);
        else
            importDevices(marked, target);
        return;
    }
    if (KVGroupChannel *channel = item->currentChannel()) {
        // The model takes the channel over and reports its own refusals.
        if (groups->addChannelAtIndex(channel, target) == 0)
            KVRegistryNotices::showTextId(1207);
        return;
    }
    // Here the notice hangs on an answer of 1, while the channel call above is checked for 0, so
    // the two checks cannot be merged.
    if (item->device() && groups->addDeviceAtIndex(item->device(), target) == 1)
        KVRegistryNotices::showTextId(1208);
}

void Widget_Wizard_ImportGroup::importAll()
{
    KVGroupsModel *groups = Model_ServiceLocator::getGroupsModel();
    const QModelIndex target = m_groupSelection ? m_groupSelection->currentIndex()
                                                : QModelIndex();
    // nodeKind() is asked only of a valid index; a missing target falls through to the next check
    // and its own notice.
    if (groups && target.isValid() && groups->nodeKind(target) == 3) {
        KVRegistryNotices::showTextId(1210);
        return;
    }
    if (!groups || !target.isValid()) {
        KVRegistryNotices::showTextId(1209);
        return;
    }
    importDevices(m_deviceItems->items(), target);
}

// Offers the devices one by one, and a refusal does not stop the rest: of five items with two
// refused, three go in and notice 1211 is shown once. Items without a device are passed over.
void Widget_Wizard_ImportGroup::importDevices(const QList<Widget_Device_Item *> &items,
                                              const QModelIndex &target)
{
    KVGroupsModel *groups = Model_ServiceLocator::getGroupsModel();
    bool added = false;
    for (Widget_Device_Item *item : items) {
        if (groups && item->device() && groups->addDeviceAtIndex(item->device(), target) == 1)
            added = true;
    }
    // Said only when something went in: the model reports its own refusals.
    if (added)
        KVRegistryNotices::showTextId(1211);
}

// Clicking a device or one of its channels in the tree selects the registered device in the list
// on the left. Kind 2 is the device's own node; kind 3 lies one level below it, so its parent is
// taken. Other kinds leave the list's selection alone.
void Widget_Wizard_ImportGroup::treeItemGroupDevMapToRealDev(const QModelIndex &index)
{
    KVGroupsModel *groups = Model_ServiceLocator::getGroupsModel();
    if (!groups || !index.isValid())
        return;
    QModelIndex node = index;
    const int kind = groups->nodeKind(index);
    if (kind == 3)
        node = index.parent();
    else if (kind != 2)
        return;
    // The cast gives null when the node is no KVGroupDevice, and device() is checked for null as
    // well, so a node without a registered device selects nothing.
    auto *groupDevice = dynamic_cast<KVGroupDevice *>(KVGroupsModel::nodeFromIndex(node));
    if (groupDevice && groupDevice->device())
        m_deviceItems->selectDevice(groupDevice->device());
}
