/*
 * Puts a table over the shared devices model, with a row of buttons above it, and turns clicks
 * into modal dialogs whose confirmed results go to that model. The selection and the current
 * user's rights together decide which buttons are enabled; the modify and remote configuration
 * slots check the rights again when they run. The form is built first, because the connections
 * need the buttons and the selection model it creates. The remote button also depends on the
 * device's login, so the login signal updates it as well as the selection.
 */
#include "Widget_DeviceManagement.h"

#include "ColumnFit.h"
#include "EnterKey.h"
#include "DeviceRegistration.h"
#include "Dialog_Base.h"
#include "KVActionHooks.h"
#include "KVCurUserRight.h"
#include "KVDevice.h"
#include "KVDevicesModel.h"
#include "KVRegistryNotices.h"
#include "KVUsersModel.h"
#include "KvTableView.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "QLineDelegate.h"
#include "Widget_ConfirmBox.h"
#include "Widget_Device_Add.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// A missing right object counts as no right.
bool canManageDevices()
{
    const KVCurUserRight *right = Model_ServiceLocator::getCurUserRight();
    return right && right->canManageDevices();
}

// Accepts null, so the result of currentDevice() can be passed on unchecked.
bool canConfigure(const KVDevice *device)
{
    const KVCurUserRight *right = Model_ServiceLocator::getCurUserRight();
    return device && right && right->canConfigureDevice(device);
}

// Runs a dialog content in a frame of its own, raised and activated.
int runFrame(Dialog_Base &frame)
{
    frame.raise();
    frame.activateWindow();
    return frame.exec();
}
} // namespace

Widget_DeviceManagement::Widget_DeviceManagement(QWidget *parent)
    : QFrame(parent)
    , m_pMainWindow(parent)
{
    setupForm();
    connect(m_pBtnAdd, &QPushButton::clicked, this, &Widget_DeviceManagement::addDevice);
    connect(m_pBtnModify, &QPushButton::clicked, this, &Widget_DeviceManagement::modifyDevice);
    connect(m_pBtnDelete, &QPushButton::clicked, this, &Widget_DeviceManagement::deleteDevice);
    connect(m_pBtnRemote, &QPushButton::clicked, this,
            &Widget_DeviceManagement::remoteConfiguration);
    connect(m_pBtnOnlineDevice, &QPushButton::clicked, this,
            &Widget_DeviceManagement::showOnlineDevice);
    // An item view without a model has no selection model, so the pointer can be null when
    // setupForm() found no devices model.
    if (m_pSelection)
        connect(m_pSelection, &QItemSelectionModel::selectionChanged, this,
                &Widget_DeviceManagement::selectionChangedResponse);
    if (KVUsersModel *users = Model_ServiceLocator::getUsersModel())
        connect(users, &KVUsersModel::curUserChangeSingal, this,
                &Widget_DeviceManagement::curuserChangeRes);
    // A double click reaches the slot even while the Modify button is disabled, which is why
    // modifyDevice() checks the right itself.
    connect(m_pDeviceTable, &QAbstractItemView::doubleClicked, this,
            &Widget_DeviceManagement::modifyDevice);
    applyDeviceRight();

    const struct { QPushButton *button; const char *icon; int text; } buttons[] = {
        {m_pBtnAdd, "add", 937},
        {m_pBtnOnlineDevice, "add-online-device", 938},
        {m_pBtnModify, "modify", 1628},
        {m_pBtnDelete, "delete", 1629},
        {m_pBtnRemote, "remote-config", 939},
    };
    for (const auto &b : buttons) {
        // Replaces the names given in setupForm(): from here on the buttons share one object name,
        // and findChild() with a member name no longer finds them.
        b.button->setObjectName(QStringLiteral("pushbutton"));
        b.button->setIcon(iconNamed(QLatin1String(b.icon)));
        b.button->setIconSize(QSize(18, 18));
    }
    // No row is selected yet. This has to follow applyDeviceRight(), which leaves Modify and
    // Delete enabled for a user who may manage devices.
    m_pBtnModify->setEnabled(false);
    m_pBtnDelete->setEnabled(false);
    m_pBtnRemote->setEnabled(false);
    for (const auto &b : buttons)
        b.button->setText(getText(b.text));
}

void Widget_DeviceManagement::setupForm()
{
    setObjectName(QStringLiteral("Widget_DeviceManagement"));
    resize(921, 510);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(6);
    layout->setContentsMargins(6, 10, 6, 4);
    auto *row = new QHBoxLayout;
    // The buttons stand from left to right in the order of these calls.
    auto make = [this, row](const char *name) {
        auto *b = new QPushButton(this);
        b->setObjectName(QLatin1String(name));
        b->setFixedHeight(25);
        row->addWidget(b);
        return b;
    };
    m_pBtnAdd = make("m_pBtnAdd");
    m_pBtnOnlineDevice = make("m_pBtnOnlineDevice");
    m_pBtnModify = make("m_pBtnModify");
    m_pBtnDelete = make("m_pBtnDelete");
    // Inside the wizard the page stands in a dialog, where Enter must never delete.
    EnterKey::keepOff(m_pBtnDelete);
    m_pBtnRemote = make("m_pBtnRemote");
    row->addStretch();
    layout->addLayout(row);

    m_pDeviceTable = new KvTableView(this);
    m_pDeviceTable->setObjectName(QStringLiteral("m_pDeviceTable"));
    layout->addWidget(m_pDeviceTable);
    KVDevicesModel *devices = KVDevicesModel::current();
    if (devices)
        m_pDeviceTable->setModel(devices);
    m_pDeviceTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pDeviceTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Keeps a double click from opening a cell editor; it opens the modify dialog instead.
    m_pDeviceTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pDeviceTable->setShowGrid(false);
    // The table gets the devices model with no proxy between, so the model does the sorting and a
    // view row is also the row that currentDevice() hands to deviceAt().
    m_pDeviceTable->setSortingEnabled(true);
    QHeaderView *header = m_pDeviceTable->horizontalHeader();
    header->setHighlightSections(false);
    header->setStretchLastSection(true);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const int widths[] = {70, 220, 130, 90, 50};
    for (int c = 0; c < 5; ++c)
        m_pDeviceTable->setColumnWidth(c, widths[c]);
    // Names and addresses whole while the last column has room to give.
    ColumnFit::keepWhole(m_pDeviceTable, {1, 2});
    m_pDeviceTable->verticalHeader()->hide();
    m_pDeviceTable->verticalHeader()->setDefaultSectionSize(28);
    // A view does not own its delegate; the table is made its parent so that it is deleted with
    // the table.
    m_pDeviceTable->setItemDelegate(new QLineDelegate(m_pDeviceTable));
    m_pDeviceTable->setIconSize(QSize(25, 25));
    // Read after setModel(), which gives the view a new selection model; one fetched earlier would
    // not follow the table.
    m_pSelection = m_pDeviceTable->selectionModel();
}

// Looks at the right and not at the selection, so callers turn Modify and Delete off again
// afterwards. The remote button is left out because it depends on a right per device.
void Widget_DeviceManagement::applyDeviceRight()
{
    const bool manage = canManageDevices();
    for (QPushButton *b : {m_pBtnAdd, m_pBtnOnlineDevice, m_pBtnModify, m_pBtnDelete})
        b->setEnabled(manage);
}

void Widget_DeviceManagement::setRemoteEnabled(bool enabled)
{
    m_pBtnRemote->setEnabled(enabled
                             && KVActionHooks::available(KVActionHooks::Device::OpenRemoteConfig));
}

// Null without a selection model, a valid current index or a devices model.
KVDevice *Widget_DeviceManagement::currentDevice() const
{
    if (!m_pSelection)
        return nullptr;
    const QModelIndex current = m_pSelection->currentIndex();
    KVDevicesModel *devices = KVDevicesModel::current();
    return current.isValid() && devices ? devices->deviceAt(current.row()) : nullptr;
}

// Qt::UniqueConnection recognises a repeated connection by its member function; a lambda in this
// place would be connected again on every call.
void Widget_DeviceManagement::followLogin(KVDevice *device)
{
    connect(device, &KVDevice::loginSuccessful, this, &Widget_DeviceManagement::deviceLoginStatus,
            Qt::UniqueConnection);
}

void Widget_DeviceManagement::selectionChangedResponse(const QItemSelection &selected,
                                                       const QItemSelection &deselected)
{
    // The arguments carry only the change: Ctrl-clicking a second row reports one newly selected
    // row while two are marked. The count is therefore taken from the selection model.
    Q_UNUSED(selected)
    Q_UNUSED(deselected)
    const int count = m_pSelection ? int(m_pSelection->selectedRows(0).size()) : 0;
    // One row can enable all three buttons, three rows leave just Delete, and none turns all of
    // them off.
    if (count == 1) {
        m_pBtnModify->setEnabled(true);
        m_pBtnDelete->setEnabled(true);
        KVDevice *device = currentDevice();
        setRemoteEnabled(device && canConfigure(device) && device->status() == 0);
    } else {
        m_pBtnDelete->setEnabled(count > 0);
        m_pBtnModify->setEnabled(false);
        m_pBtnRemote->setEnabled(false);
    }
    // The right outranks the selection, so this comes last and takes back what the count allowed.
    // Remote configuration has its own check in canConfigure().
    if (!canManageDevices()) {
        m_pBtnDelete->setEnabled(false);
        m_pBtnModify->setEnabled(false);
    }
}

void Widget_DeviceManagement::curuserChangeRes()
{
    // The order matters: applyDeviceRight() enables Modify and Delete for a user who may manage
    // devices, so both are turned off after it, now that no row is selected.
    m_pDeviceTable->clearSelection();
    applyDeviceRight();
    m_pBtnModify->setEnabled(false);
    m_pBtnDelete->setEnabled(false);
}

void Widget_DeviceManagement::deviceLoginStatus(bool b)
{
    setRemoteEnabled(b);
}

void Widget_DeviceManagement::addDevice()
{
    KVDevice *device = DeviceRegistration::addByHand(937);
    if (!device)
        return;
    // Remote configuration waits for the new device's login signal, which is followed only if the
    // user may configure the device.
    m_pBtnRemote->setEnabled(false);
    if (canConfigure(device))
        followLogin(device);
}

void Widget_DeviceManagement::modifyDevice()
{
    if (!canManageDevices()) {
        KVRegistryNotices::showTextId(941);
        return;
    }
    KVDevice *device = currentDevice();
    if (!device)
        return;
    // Taken before the dialog opens, because its event loop keeps running and the login state can
    // change meanwhile.
    const bool wasLoggedIn = device->status() == 0;
    auto *content = new Widget_Device_Add(device, nullptr, 0);
    Dialog_Base frame(content, getText(942));
    frame.raise();
    frame.activateWindow();
    content->focusName();
    if (frame.exec() != ResultAccepted)
        return;
    auto *edited = qobject_cast<KVDevice *>(frame.resultObject());
    if (!edited)
        return;
    KVDevicesModel *devices = KVDevicesModel::current();
    if (!canConfigure(device)) {
        m_pBtnRemote->setEnabled(false);
    } else {
        setRemoteEnabled(true);
        // Compared before the model applies the edit, while the device still holds its old user
        // and password. A logged-in device that just gets a new name keeps the button enabled; a
        // new password turns it off until the next login signal.
        if (!wasLoggedIn || edited->User != device->User || edited->Password != device->Password) {
            m_pBtnRemote->setEnabled(false);
            followLogin(device);
        }
    }
    if (devices)
        devices->modifyDevice(edited);
    // The dialog's working copy belongs to this function once handed back, and the model gets it
    // just for the call above.
    delete edited;
}

void Widget_DeviceManagement::deleteDevice()
{
    auto *confirm = new Widget_ConfirmBox(getText(943));
    Dialog_Base frame(confirm, getText(944));
    if (runFrame(frame) != ResultConfirmed || !m_pSelection)
        return;
    // The selection is read after the confirmation, and asking for column 0 gives one index per
    // selected row.
    if (KVDevicesModel *devices = KVDevicesModel::current())
        devices->deleteDevicesAtIndexes(m_pSelection->selectedRows(0));
}

void Widget_DeviceManagement::showOnlineDevice()
{
    DeviceRegistration::addFound(944, 937);
}

void Widget_DeviceManagement::remoteConfiguration()
{
    KVDevice *device = currentDevice();
    if (!device)
        return;
    // Checked again at the click, since the device may have logged out after the button was
    // enabled. An offline device is reported before a missing right.
    if (device->status() != 0) {
        KVRegistryNotices::showTextId(945);
        return;
    }
    if (!canConfigure(device)) {
        KVRegistryNotices::showTextId(941);
        return;
    }
    KVActionHooks::run(KVActionHooks::Device::OpenRemoteConfig, device, nullptr);
}
