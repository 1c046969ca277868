/*
 * Builds the account editor's form and fills it from the models and the stored rights. Each
 * channel and device gets a record holding two rights: the edited one, which the boxes show, and
 * the limit, which decides what may be ticked; the function rights form one such pair for the
 * whole account. Construction runs in a fixed order: widgets, then records and their items, then
 * rights, then privilege rows, which end in refreshRows. The tree and list items carry pointers to
 * the records, so the records have to live as long as the items are in use.
 */
#include "Widget_Account_Add.h"

#include "EnterKey.h"
#include "VexaLog.h"

#include "ChannelRightRecord.h"
#include "DeviceRightRecord.h"
#include "KVAccountRules.h"
#include "KVChannelRight.h"
#include "KVConfig.h"
#include "KVDevice.h"
#include "KVDeviceRight.h"
#include "KVDevicesModel.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "KVPrivilegeRows.h"
#include "KVUser.h"
#include "KVUserBaseRight.h"
#include "KVUserRightTable.h"
#include "KVUsersModel.h"
#include "KvCheckedItemDelegate.h"
#include "KvComboBox.h"
#include "KvItemDelegate.h"
#include "KvRightListWidget.h"
#include "RightItemStates.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "SqlConnection.h"
#include "Widget_Playback_GroupTree.h"

#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <memory>

using namespace RightItemStates;

// A model passed in takes the place of the registry's. The three calls in the body depend on each
// other: setupForm makes the layout row that createRightViews extends, createRightViews makes the
// records, and fillUserAndRights gives the records their rights and builds the rows from them.
Widget_Account_Add::Widget_Account_Add(KVUser *user, QWidget *parent, KVUsersModel *users,
                                       KVGroupsModel *groups, KVDevicesModel *devices)
    : Widget_DialogBase(parent),
      m_pUser(user),
      m_pUsers(users ? users : Model_ServiceLocator::getUsersModel()),
      m_pGroups(groups ? groups : Model_ServiceLocator::getGroupsModel()),
      m_pDevices(devices ? devices : Model_ServiceLocator::getDevicesModel())
{
    const KVConfig *config = Model_ServiceLocator::getConfig();
    // Without a configuration the editor falls back to the single-level rules. The value is read
    // once here, so a change of the setting does not reach a dialog that is already open.
    m_twoLevels = config && config->m_twoLevelPermission.boolValue();
    setupForm();
    createRightViews();
    fillUserAndRights();

    // Only now: filling the fields and the rights above must not run any of these slots.
    connect(m_pBtnSave, &QPushButton::clicked, this, &Widget_Account_Add::save);
    connect(m_pEdtPassword, &QLineEdit::textChanged, this, &Widget_Account_Add::myselfPassChange);
    // Two slots share the name itemChangedResponse, one for the privilege list and one for the
    // tree, so qOverload has to pick the one that fits the signal.
    connect(m_pListPrivilege, &KvRightListWidget::itemStateChanged, this,
            qOverload<QListWidgetItem *>(&Widget_Account_Add::itemChangedResponse));
    connect(m_pListPrivilege, &QListWidget::currentItemChanged, this,
            &Widget_Account_Add::currentItemChangedResponse);
    // After the tree's own propagation, which the tree connected in its constructor.
    connect(m_pTreeGroup, &QTreeWidget::itemChanged, this,
            qOverload<QTreeWidgetItem *, int>(&Widget_Account_Add::itemChangedResponse));
    connect(m_pDefault, &QPushButton::clicked, this, &Widget_Account_Add::defaultUserRight);

    // The two buttons share one object name and the three edits another, so findChild by name
    // cannot tell them apart; the accessors in the header can.
    m_pBtnSave->setObjectName(QStringLiteral("pushbutton"));
    m_pDefault->setObjectName(QStringLiteral("pushbutton"));
    m_pEdtUserName->setObjectName(QStringLiteral("lineedit"));
    m_pEdtPassword->setObjectName(QStringLiteral("lineedit"));
    m_pEdtConfirm->setObjectName(QStringLiteral("lineedit"));
    showView(KVPrivilegeRows::ChannelKind);
    retranslate();
}

Widget_Account_Add::~Widget_Account_Add()
{
    // The rights are children of this object; the records and the pair are not.
    qDeleteAll(m_channelRecords);
    qDeleteAll(m_deviceRecords);
    // These two are deleted by hand, so they must be separate objects; loadFunctionRights makes a
    // copy when both come from the same user. After a failed read both are null, which delete
    // accepts.
    delete m_baseRights.edited;
    delete m_baseRights.limit;
}

// The English captions are placeholders that retranslate replaces at the end of the constructor.
void Widget_Account_Add::setupForm()
{
    setObjectName(QStringLiteral("Widget_Account_Add"));
    setFixedSize(650, 560);
    auto *main = new QVBoxLayout(this);

    auto *captionRow = new QHBoxLayout;
    label = new QLabel(QStringLiteral("User Information"), this);
    label->setObjectName(QStringLiteral("label"));
    captionRow->addWidget(label);
    captionRow->addStretch();
    main->addLayout(captionRow);

    auto *grid = new QGridLayout;
    label_2 = new QLabel(QStringLiteral("User Type"), this);
    label_2->setObjectName(QStringLiteral("label_2"));
    m_pCbUserType = new KvComboBox(this);
    m_pCbUserType->setObjectName(QStringLiteral("m_pCbUserType"));
    m_pCbUserType->setFrame(false);
    m_pCbUserType->setMinimumSize(150, 25);
    label_4 = new QLabel(QStringLiteral("User Name"), this);
    label_4->setObjectName(QStringLiteral("label_4"));
    m_pEdtUserName = new QLineEdit(this);
    m_pEdtUserName->setMinimumSize(150, 25);
    label_3 = new QLabel(QStringLiteral("Password"), this);
    label_3->setObjectName(QStringLiteral("label_3"));
    m_pEdtPassword = new QLineEdit(this);
    m_pEdtPassword->setEchoMode(QLineEdit::Password);
    m_pEdtPassword->setMinimumSize(150, 25);
    label_5 = new QLabel(QStringLiteral("Confirm"), this);
    label_5->setObjectName(QStringLiteral("label_5"));
    m_pEdtConfirm = new QLineEdit(this);
    m_pEdtConfirm->setEchoMode(QLineEdit::Password);
    m_pEdtConfirm->setMinimumSize(150, 25);
    grid->addWidget(label_2, 0, 0);
    grid->addWidget(m_pCbUserType, 0, 1);
    grid->addWidget(label_4, 0, 2);
    grid->addWidget(m_pEdtUserName, 0, 3);
    grid->addWidget(label_3, 1, 0);
    grid->addWidget(m_pEdtPassword, 1, 1);
    grid->addWidget(label_5, 1, 2);
    grid->addWidget(m_pEdtConfirm, 1, 3);
    main->addLayout(grid);

    auto *saveRow = new QHBoxLayout;
    saveRow->addStretch();
    m_pBtnSave = new QPushButton(QStringLiteral("Save"), this);
    saveRow->addWidget(m_pBtnSave);
    main->addLayout(saveRow);

    auto *privilegeCaption = new QHBoxLayout;
    label_6 = new QLabel(QStringLiteral("User Privilege"), this);
    label_6->setObjectName(QStringLiteral("label_6"));
    privilegeCaption->addWidget(label_6);
    privilegeCaption->addStretch();
    main->addLayout(privilegeCaption);

    // Kept as a member because createRightViews later appends the device list and the blank list
    // to the same row, to the right of the privilege list and the tree.
    m_pRightsRow = new QHBoxLayout;
    m_pRightsRow->setObjectName(QStringLiteral("horizontalLayout_needChange"));
    m_pListPrivilege = new KvRightListWidget(this);
    m_pListPrivilege->setObjectName(QStringLiteral("m_pListPrivilege"));
    m_pListPrivilege->setMinimumSize(0, 0);
    m_pListPrivilege->setMaximumSize(16777215, 16777215);
    m_pTreeGroup = new Widget_Playback_GroupTree(this);
    m_pTreeGroup->setObjectName(QStringLiteral("m_pTreeGroup"));
    m_pTreeGroup->setColumnCount(1);
    m_pTreeGroup->setHeaderLabels({QStringLiteral("1")});
    // Every row is one line: a tick of thousands of channels then costs no height measuring.
    m_pTreeGroup->setUniformRowHeights(true);
    m_pRightsRow->addWidget(m_pListPrivilege);
    m_pRightsRow->addWidget(m_pTreeGroup);
    // The stretch of 1 gives the rights row the spare height of the fixed-size dialog, so the
    // caption and button rows stay compact.
    main->addLayout(m_pRightsRow, 1);

    auto *defaultRow = new QHBoxLayout;
    defaultRow->addStretch();
    m_pDefault = new QPushButton(QStringLiteral("Default Privilege"), this);
    EnterKey::keepOff(m_pDefault);
    defaultRow->addWidget(m_pDefault);
    main->addLayout(defaultRow);
}

// Covers the fixed captions and buttons only. The type box and the privilege rows get their
// language texts when they are filled, so calling this again would not translate them.
void Widget_Account_Add::retranslate()
{
    label->setText(getText(777));
    label_2->setText(getText(774));
    label_4->setText(getText(776));
    label_3->setText(getText(789));
    label_5->setText(getText(1633));
    label_6->setText(getText(775));
    m_pBtnSave->setText(getText(781));
    m_pDefault->setText(getText(800));
}

void Widget_Account_Add::focusFirstField()
{
    // For an existing account the type box and the name are disabled, which makes the password the
    // first field that can take input.
    if (m_pUser)
        m_pEdtPassword->setFocus(Qt::OtherFocusReason);
    else
        m_pCbUserType->setFocus(Qt::OtherFocusReason);
}

bool Widget_Account_Add::isDrisk() const
{
    const KVConfig *config = Model_ServiceLocator::getConfig();
    return config && config->isDrisk();
}

// The item data is a bare void pointer without type information. Group and device items keep a
// KVGroup or KVGroupDevice under the same role, so only channel items may be passed in; for the
// others the pointer would be read as the wrong type. A null item gives null.
ChannelRightRecord *Widget_Account_Add::channelRecord(const QTreeWidgetItem *item)
{
    return item ? pointerOf<ChannelRightRecord>(item->data(0, Qt::UserRole)) : nullptr;
}

DeviceRightRecord *Widget_Account_Add::deviceRecord(const QListWidgetItem *item)
{
    return item ? pointerOf<DeviceRightRecord>(item->data(Qt::UserRole)) : nullptr;
}

// Makes the dialog the owner, so the right is freed with it, whether or not a record ends up
// pointing to it. Returns its argument so that it can wrap a new or a lookup insert in one
// expression.
KVChannelRight *Widget_Account_Add::adoptChannelRight(KVChannelRight *right)
{
    right->setParent(this);
    return right;
}

KVDeviceRight *Widget_Account_Add::adoptDeviceRight(KVDeviceRight *right)
{
    right->setParent(this);
    return right;
}

// ---- views and records

void Widget_Account_Add::createRightViews()
{
    m_pDeviceList = new QListWidget(this);
    m_pDeviceList->setObjectName(QStringLiteral("m_pDeviceList"));
    m_pBlankList = new QListWidget(this);
    m_pBlankList->setObjectName(QStringLiteral("m_pBlankList"));
    m_pBlankList->clear();
    // Runs before fillUserAndRights, which walks the records made here and in buildGroupTree.
    buildDeviceList();
    m_pRightsRow->addWidget(m_pDeviceList);
    m_pRightsRow->addWidget(m_pBlankList);
    m_pDeviceList->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_pBlankList->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_pCbUserType->setItemDelegate(new KvItemDelegate(m_pCbUserType));
    buildGroupTree();
}

// Makes one record and one item for each device, in the model's order. Without a devices model the
// list and the records stay empty.
void Widget_Account_Add::buildDeviceList()
{
    m_deviceItems.clear();
    if (!m_pDevices)
        return;
    const QList<KVDevice *> devices = m_pDevices->devices();
    for (KVDevice *device : devices) {
        // Only the device is set here. The edited and limit rights follow in buildRightsFromUser
        // or loadUserRights, and refreshRows reads them without a null check.
        auto *record = new DeviceRightRecord;
        record->device = device;
        m_deviceRecords << record;
        auto *item = new QListWidgetItem(device->Name);
        item->setData(Qt::UserRole, QVariant::fromValue<void *>(record));
        item->setSizeHint(QSize(0, 20));
        item->setFlags(kDisabledFlags);
        item->setCheckState(Qt::Unchecked);
        m_deviceItems << item;
        // The item was appended just before, so size minus one is its own index: the first device
        // has size 1 and goes to row 0. Rows and m_deviceItems therefore keep the same order.
        m_pDeviceList->insertItem(int(m_deviceItems.size()) - 1, item);
    }
}

// Builds the group, device and channel levels as loose items. They join the tree only in
// createPrivilegeRows, so setting their flags and ticks here raises no tree signals.
void Widget_Account_Add::buildGroupTree()
{
    m_groupItems.clear();
    m_channelItems.clear();
    if (!m_pGroups)
        return;
    for (KVGroup *group : m_pGroups->groups()) {
        auto *groupItem = new QTreeWidgetItem({group->Name});
        groupItem->setData(0, Qt::UserRole, QVariant::fromValue<void *>(group));
        groupItem->setFlags(kEnabledFlags);
        groupItem->setCheckState(0, Qt::Unchecked);
        for (KVGroupDevice *groupDevice : group->groupDevices()) {
            auto *deviceItem = new QTreeWidgetItem({groupDevice->Name});
            deviceItem->setData(0, Qt::UserRole, QVariant::fromValue<void *>(groupDevice));
            deviceItem->setFlags(kEnabledFlags);
            deviceItem->setCheckState(0, Qt::Unchecked);
            m_groupDeviceItems << deviceItem;
            groupItem->addChild(deviceItem);
            for (KVGroupChannel *channel : groupDevice->groupChannels()) {
                // Rights are kept for each group channel and matched by its ID, so the record
                // belongs to the channel's place in this group. Only this third level has records;
                // the levels above just sum up their children.
                auto *record = new ChannelRightRecord;
                record->channel = channel;
                m_channelRecords << record;
                auto *channelItem = new QTreeWidgetItem({channel->Name});
                channelItem->setData(0, Qt::UserRole, QVariant::fromValue<void *>(record));
                channelItem->setFlags(kEnabledFlags);
                channelItem->setCheckState(0, Qt::Unchecked);
                m_channelItems << channelItem;
                deviceItem->addChild(channelItem);
            }
        }
        m_groupItems << groupItem;
    }
}

// Chooses between a new account, which starts from the rights of the logged-in user, and an
// existing one, whose rights are loaded against its parent's. Both paths must have filled the
// records before createPrivilegeRows runs at the end.
void Widget_Account_Add::fillUserAndRights()
{
    m_bReadOnly = false;
    const KVUser *current = Model_ServiceLocator::getCurrentUser();
    // With nobody logged in, the type choices are those of an operator.
    const int currentType = current ? int(current->Type) : int(KVUser::Operator);
    if (!m_pUser) {
        // The creator's rights serve both as the starting ticks and as the limit, so a new account
        // cannot begin with more than its creator has.
        if (current)
            buildRightsFromUser(current);
        else
            m_rightsReadFailed = true;
        const QList<int> texts = KVAccountRules::typeItemTexts(true, currentType, 0, m_twoLevels);
        for (int id : texts)
            m_pCbUserType->addItem(QIcon(), getText(id));
    } else {
        const QList<int> texts =
            KVAccountRules::typeItemTexts(false, currentType, m_pUser->Type, m_twoLevels);
        for (int id : texts)
            m_pCbUserType->addItem(QIcon(), getText(id));
        m_pCbUserType->setEnabled(false);
        // With two levels, only a super user may change an account that is not itself a super
        // user. For example, an operator who opens another operator's account gets a read-only
        // form.
        if (m_twoLevels && m_pUser->Type != KVUser::SuperUser
            && currentType != KVUser::SuperUser)
            m_bReadOnly = true;
        loadUserRights(m_pUser);
        // Tested after the load because loadUserRights can also make the form read-only, for the
        // user's own account or for one without a parent.
        if (m_bReadOnly)
            m_pBtnSave->setEnabled(false);
        m_pEdtUserName->setText(m_pUser->Name);
        m_pEdtUserName->setEnabled(false);
        // The stored password is a digest: the edits stay empty, and empty means unchanged.
    }
    // A failed read blocks saving. The read-only case is left out because the branch above has
    // already disabled the button for it.
    if (m_rightsReadFailed && !m_bReadOnly)
        m_pBtnSave->setEnabled(false);
    createPrivilegeRows();
}

// Reads the function rights of the account and of the user who limits it. Afterwards the pair is
// either complete or empty, never half filled, and an empty pair marks the read as failed.
void Widget_Account_Add::loadFunctionRights(const KVUser *edited, const KVUser *limit)
{
    SqlConnection conn;
    m_baseRights.edited = KVUserRightTable::baseRight(conn, edited);
    // When both are the same user, the second right is a copy of the first, which saves a read and
    // gives the destructor two objects to delete.
    m_baseRights.limit = edited == limit
        ? (m_baseRights.edited ? new KVUserBaseRight(*m_baseRights.edited) : nullptr)
        : KVUserRightTable::baseRight(conn, limit);
    // The pair is the owner of the limit. If the limit were a child of its user, it would vanish
    // with the temporary parent user when loadUserRights returns.
    if (m_baseRights.limit)
        m_baseRights.limit->setParent(nullptr);
    // A half pair is dropped as a whole because createPrivilegeRows tests only the limit before it
    // reads the edited right too.
    if (!m_baseRights.edited || !m_baseRights.limit) {
        qCDebug(lcAccount) << "Widget_Account_Add: the function rights could not be read";
        delete m_baseRights.edited;
        delete m_baseRights.limit;
        m_baseRights = BaseRightPair();
        m_rightsReadFailed = true;
    }
}

// Fills the records from one user who is both source and limit: the creator of a new account, the
// user's own account, or an account without a parent. A super user gets everything granted without
// reading any right rows. Callers that want the read-only variant must set m_bReadOnly first, as
// the channel loop tests it.
void Widget_Account_Add::buildRightsFromUser(const KVUser *user)
{
    if (user->Type == KVUser::SuperUser) {
        for (ChannelRightRecord *record : std::as_const(m_channelRecords)) {
            record->edited = adoptChannelRight(new KVChannelRight);
            record->edited->grantAll(user->ID, record->channel->ID);
            record->limit = adoptChannelRight(new KVChannelRight);
            record->limit->grantAll(user->ID, record->channel->ID);
        }
        for (DeviceRightRecord *record : std::as_const(m_deviceRecords)) {
            record->edited = adoptDeviceRight(new KVDeviceRight);
            record->edited->grantAll(user->ID, record->device->ID);
            record->limit = adoptDeviceRight(new KVDeviceRight);
            record->limit->grantAll(user->ID, record->device->ID);
        }
    } else {
        // The hash makes one lookup for each record enough, instead of a search through all rows
        // for each channel. If two rows have the same channel ID, the later one wins; the earlier
        // stays owned by the dialog.
        QHash<qint64, KVChannelRight *> channels;
        for (KVChannelRight *right : readRights(user->channelRights()))
            channels.insert(right->GroupChannelID, adoptChannelRight(right));
        QHash<qint64, KVDeviceRight *> devices;
        for (KVDeviceRight *right : readRights(user->deviceRights()))
            devices.insert(right->DeviceID, adoptDeviceRight(right));
        const qint64 parentId = user->ParentUserID;
        for (ChannelRightRecord *record : std::as_const(m_channelRecords)) {
            const qint64 id = record->channel->ID;
            KVChannelRight *loaded = channels.value(id);
            // The stored row becomes the limit and a copy is edited, so that unticking a box never
            // lowers the limit and the box can be ticked again.
            if (loaded && !m_bReadOnly) {
                record->limit = loaded;
                record->edited = adoptChannelRight(new KVChannelRight(*loaded));
            } else if (loaded) {
                // In a read-only form the stored row is only shown. The limit grants everything,
                // so refreshRows takes the tick from the stored right and disables the channel
                // together with its device and group.
                record->edited = loaded;
                record->limit = adoptChannelRight(new KVChannelRight);
                record->limit->grantAll(parentId, id);
            } else {
                // A creator without a row for the channel has no right to hand on.
                record->edited = adoptChannelRight(new KVChannelRight);
                record->edited->denyAll(parentId, id);
                record->limit = adoptChannelRight(new KVChannelRight);
                record->limit->denyAll(parentId, id);
            }
        }
        for (DeviceRightRecord *record : std::as_const(m_deviceRecords)) {
            const qint64 id = record->device->ID;
            // Devices make no read-only distinction: the stored row is the limit and a copy is
            // edited in either case. Without a row both are denied.
            if (KVDeviceRight *loaded = devices.value(id)) {
                record->limit = loaded;
                record->edited = adoptDeviceRight(new KVDeviceRight(*loaded));
            } else {
                record->edited = adoptDeviceRight(new KVDeviceRight);
                record->edited->denyAll(parentId, id);
                record->limit = adoptDeviceRight(new KVDeviceRight);
                record->limit->denyAll(parentId, id);
            }
        }
    }
    loadFunctionRights(user, user);
}

// Loads an existing account's own rights as the edited ones and its parent's as the limit. Returns
// 1 for the logged-in user's own account and 0 otherwise; fillUserAndRights ignores the result.
int Widget_Account_Add::loadUserRights(const KVUser *user)
{
    const KVUser *current = Model_ServiceLocator::getCurrentUser();
    // Compared by ID, as the two pointers may be different objects for the same account. The flag
    // is set before the call because buildRightsFromUser reads it.
    if (current && user->ID == current->ID) {
        m_bReadOnly = true;
        buildRightsFromUser(user);
        return 1;
    }
    // The parent object is owned here and destroyed on return. The rights read from it are adopted
    // by the dialog, so the records may keep pointing to them.
    std::unique_ptr<KVUser> parent(user->parentUser());
    if (!parent) {
        // Only inconsistent data gets here: the rights are shown as stored and never written.
        qCDebug(lcAccount) << "Widget_Account_Add: account" << user->ID << "has no parent";
        m_bReadOnly = true;
        buildRightsFromUser(user);
        return 0;
    }
    // A super user as parent limits nothing, so its rows are not read and each limit is granted in
    // full below.
    const bool superParent = parent->Type == KVUser::SuperUser;
    QHash<qint64, KVChannelRight *> parentChannels;
    QHash<qint64, KVDeviceRight *> parentDevices;
    if (!superParent) {
        for (KVChannelRight *right : readRights(parent->channelRights()))
            parentChannels.insert(right->GroupChannelID, adoptChannelRight(right));
        for (KVDeviceRight *right : readRights(parent->deviceRights()))
            parentDevices.insert(right->DeviceID, adoptDeviceRight(right));
    }
    QHash<qint64, KVChannelRight *> ownChannels;
    for (KVChannelRight *right : readRights(user->channelRights()))
        ownChannels.insert(right->GroupChannelID, adoptChannelRight(right));
    QHash<qint64, KVDeviceRight *> ownDevices;
    for (KVDeviceRight *right : readRights(user->deviceRights()))
        ownDevices.insert(right->DeviceID, adoptDeviceRight(right));

    // Limit and edited right are filled independently. Say the parent has no row for channel 7
    // while the account has one with LiveView: the limit is denied, the edited right keeps
    // LiveView, and refreshRows shows the channel disabled and unticked.
    for (ChannelRightRecord *record : std::as_const(m_channelRecords)) {
        const qint64 id = record->channel->ID;
        record->limit = superParent ? nullptr : parentChannels.value(id);
        if (!record->limit) {
            record->limit = adoptChannelRight(new KVChannelRight);
            if (superParent)
                record->limit->grantAll(parent->ID, id);
            else
                record->limit->denyAll(parent->ID, id);
        }
        record->edited = ownChannels.value(id);
        if (!record->edited) {
            record->edited = adoptChannelRight(new KVChannelRight);
            record->edited->denyAll(parent->ID, id);
        }
    }
    for (DeviceRightRecord *record : std::as_const(m_deviceRecords)) {
        const qint64 id = record->device->ID;
        record->limit = superParent ? nullptr : parentDevices.value(id);
        if (!record->limit) {
            record->limit = adoptDeviceRight(new KVDeviceRight);
            if (superParent)
                record->limit->grantAll(parent->ID, id);
            else
                record->limit->denyAll(parent->ID, id);
        }
        record->edited = ownDevices.value(id);
        if (!record->edited) {
            record->edited = adoptDeviceRight(new KVDeviceRight);
            record->edited->denyAll(parent->ID, id);
        }
    }
    loadFunctionRights(user, parent.get());
    return 0;
}

// Needs the rights to be loaded, as the function rows take their flags from the pair. The row
// number is the key to everything else: its text, its kind and the flag it stands for.
void Widget_Account_Add::createPrivilegeRows()
{
    const int rows = KVPrivilegeRows::count(m_twoLevels);
    for (int row = 0; row < rows; ++row) {
        auto *item = new QListWidgetItem(getText(KVPrivilegeRows::textId(row, m_twoLevels)));
        item->setSizeHint(QSize(0, 20));
        const int kind = KVPrivilegeRows::kind(row);
        m_rowKinds.insert(row, kind);
        // Channel and device rows start enabled and unticked; refreshRows ticks them once it has
        // counted the records.
        if (kind != KVPrivilegeRows::FunctionKind) {
            item->setFlags(kEnabledFlags);
            item->setCheckState(Qt::Unchecked);
        } else {
            KVPrivilegeRows::FunctionFlag flag = KVPrivilegeRows::functionFlag(row, m_twoLevels);
            // The flag is a pointer to member, so this reads the field that belongs to the row. A
            // function the limit lacks gives a disabled row, and with an empty pair all function
            // rows are disabled.
            const bool granted = m_baseRights.limit && m_baseRights.limit->*flag;
            item->setFlags(granted ? kEnabledFlags : kDisabledFlags);
            item->setCheckState(stateOf(granted && m_baseRights.edited->*flag));
        }
        m_pListPrivilege->addItem(item);
    }
    // From here the tree owns the items, while the member lists keep plain pointers to them. This
    // has to come before expandAll, which expands only what is already in the tree.
    m_pTreeGroup->addTopLevelItems(m_groupItems);
    m_pTreeGroup->setItemDelegate(new KvCheckedItemDelegate(m_pTreeGroup));
    m_pTreeGroup->setDragEnabled(false);
    m_pTreeGroup->expandAll();
    m_pListPrivilege->setItemDelegate(new KvCheckedItemDelegate(m_pListPrivilege));
    m_pDeviceList->setItemDelegate(new KvCheckedItemDelegate(m_pDeviceList));

    // Rows are hidden rather than left out, so that row numbers keep matching KVPrivilegeRows in
    // both modes. In the isDrisk mode just the playback and report rows show, and playback carries
    // two texts joined by a comma; otherwise only the report row is hidden.
    const int report = KVPrivilegeRows::reportRow(m_twoLevels);
    if (isDrisk()) {
        for (int row = 0; row < rows; ++row)
            m_pListPrivilege->item(row)->setHidden(row != KVPrivilegeRows::PlaybackRow
                                                   && row != report);
        m_pListPrivilege->item(KVPrivilegeRows::PlaybackRow)
            ->setText(getText(786) + QLatin1Char(',') + getText(797));
    } else {
        m_pListPrivilege->item(report)->setHidden(true);
    }
    refreshRows();
}

// Shows the records' state again in the rows and the tree, without changing any record. It expects
// each record to have both rights.
void Widget_Account_Add::refreshRows()
{
    for (int row = 0; row < KVPrivilegeRows::FirstFunctionRow; ++row) {
        int count = 0;
        // A row without a channel flag is a device row, so its ticks are counted over the device
        // records instead.
        if (KVPrivilegeRows::ChannelFlag flag = KVPrivilegeRows::channelFlag(row)) {
            for (const ChannelRightRecord *record : std::as_const(m_channelRecords))
                count += record->edited->*flag ? 1 : 0;
        } else {
            KVPrivilegeRows::DeviceFlag deviceFlag = KVPrivilegeRows::deviceFlag(row);
            for (const DeviceRightRecord *record : std::as_const(m_deviceRecords))
                count += record->edited->*deviceFlag ? 1 : 0;
        }
        // One granted channel or device is enough for a tick: 3 of 2000 channels give a count of 3
        // and a ticked row, 0 an unticked one.
        setListState(m_pListPrivilege->item(row), stateOf(count > 0));
    }
    for (int row = KVPrivilegeRows::FirstFunctionRow; row < m_pListPrivilege->count(); ++row) {
        KVPrivilegeRows::FunctionFlag flag = KVPrivilegeRows::functionFlag(row, m_twoLevels);
        // With an empty pair the function rows come out unticked.
        setListState(m_pListPrivilege->item(row),
                     stateOf(m_baseRights.edited && m_baseRights.edited->*flag));
    }
    // The tree below is filled with LiveView, so the selection goes back to the first row. On a
    // call after construction, with another row current, this runs currentItemChangedResponse
    // before the tree is filled again.
    m_pListPrivilege->setCurrentRow(0);
    m_pListPrivilege->item(0)->setSelected(true);

    showView(KVPrivilegeRows::ChannelKind);
    // The rows' states were set from the records above: the editor's change handler, meant
    // for the operator's clicks, would only recount them for each of thousands of channels.
    const QScopedValueRollback<bool> quiet(m_refreshingTree, true);
    {
        // The tree's own handler would recount a device and its group for each channel; the
        // devices' and groups' ticks follow the channels once per device below instead, which
        // ends in the same states (a device's intermediate state never changes a channel).
        const QSignalBlocker quietTree(m_pTreeGroup);
        for (QTreeWidgetItem *item : std::as_const(m_channelItems)) {
            const ChannelRightRecord *record = channelRecord(item);
            // The limit decides first: only a channel the parent may view gets its tick from the
            // edited right.
            if (record->limit->LiveView) {
                setTreeState(item, stateOf(record->edited->LiveView));
                if (m_bReadOnly) {
                    setTreeItemEnabled(item, false);
                    setTreeItemEnabled(item->parent(), false);
                    // Channel items sit at the third level, so both ancestors exist. Disabling
                    // them as well keeps a click on a device or group from changing its channels.
                    setTreeItemEnabled(item->parent()->parent(), false);
                }
            } else {
                // Only the item changes here. The record's edited right is left as it is, even if
                // it still has LiveView set.
                setTreeItemEnabled(item, false);
                setTreeState(item, Qt::Unchecked);
            }
        }
    }
    // The tree's signals are on again here, but m_refreshingTree still holds back the editor's
    // handler. One call from the first child settles the device and its group, so 2000 channels on
    // 100 devices take 100 calls. A device without channels has no child to start from and is
    // skipped.
    for (QTreeWidgetItem *deviceItem : std::as_const(m_groupDeviceItems)) {
        if (deviceItem->childCount() > 0)
            m_pTreeGroup->updateAncestors(deviceItem->child(0));
    }
    // The handler that would keep m_rowTicks up to date was silent during the fill, so the count
    // is taken afresh.
    recountRowTicks();
    if (m_pUser && m_bReadOnly)
        m_pListPrivilege->setEnableFlag(false);
}
