/*
 * Runs a network search through the adapter and lets the operator pick from its results or, in one
 * edition, change a found device's network settings. Results come in as events. Each accepted one
 * is kept twice: as a record in m_foundDevices, owned here, and as a row of the shared
 * found-devices model, with recordOf joining the two. An event without data ends the search, which
 * frees the buttons and, the first time, gives the table its model. Each refresh deletes the
 * records and clears the model, so no record or model device may be held across it.
 */
#include "Widget_Device_Online.h"

#include "VexaLog.h"

#include "KVAdapterRecords.h"
#include "KVConfig.h"
#include "KVDevice.h"
#include "KVDeviceLimits.h"
#include "Dialog_Base.h"
#include "KVDevicesModel.h"
#include "KVNetworkChange.h"
#include "KVOnlineDevicesModel.h"
#include "KVRegistryNotices.h"
#include "KVSdkEvent.h"
#include "KvTableView.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "QKVAdapter.h"
#include "QLineDelegate.h"
#include "RefusalLine.h"
#include "widget_device_modify.h"

#include <QComboBox>
#include <QDebug>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstring>

namespace {
// "The device did not take the new network settings."
constexpr int NetworkChangeRefusedText = 5426;
} // namespace

Widget_Device_Online::Widget_Device_Online(int searchParam, QWidget *parent)
    : Widget_DialogBase(parent)
    , m_searchParam(searchParam)
{
    setupForm();
    connect(m_pBtnRefresh, &QPushButton::clicked, this, &Widget_Device_Online::refresh);
    connect(m_pBtnExit, &QPushButton::clicked, this, &Widget_Device_Online::exitOnLineDevice);
    connect(m_pBtnSelect, &QPushButton::clicked, this, &Widget_Device_Online::select);
    connect(m_pTable, &QAbstractItemView::clicked, this,
            &Widget_Device_Online::selectionChangedResponse);
    connect(m_pTable, &QAbstractItemView::doubleClicked, this,
            &Widget_Device_Online::ModifyDeviceInfo);
    // Comes last because it clears the fields and disables the buttons that setupForm creates.
    refresh();
}

// Deletes the records only: the devices in m_selectedDevices belong to the found-devices model and
// must not be deleted here.
Widget_Device_Online::~Widget_Device_Online()
{
    stopSearch();
    qDeleteAll(m_foundDevices);
    m_foundDevices.clear();
}

void Widget_Device_Online::setupForm()
{
    setObjectName(QStringLiteral("Widget_Device_Online"));
    setFixedSize(770, 486);
    auto *outer = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    m_pTable = new KvTableView(this);
    m_pTable->setObjectName(QStringLiteral("OnlineTableView"));
    m_pTable->setFixedSize(500, 427);
    m_pTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pTable->setShowGrid(false);
    m_pTable->horizontalHeader()->setVisible(true);
    m_pTable->horizontalHeader()->setDefaultSectionSize(100);
    m_pTable->horizontalHeader()->setHighlightSections(false);
    m_pTable->horizontalHeader()->setStretchLastSection(true);
    left->addWidget(m_pTable);
    m_pBtnRefresh = new QPushButton(getText(993), this);
    m_pBtnRefresh->setFixedWidth(500);
    left->addWidget(m_pBtnRefresh);
    outer->addLayout(left);

    auto *right = new QVBoxLayout;
    m_pHeading = new QLabel(getText(992), this);
    m_pHeading->setObjectName(QStringLiteral("label_5"));
    right->addWidget(m_pHeading);
    auto *form = new QFormLayout;
    auto field = [this, form](QLabel *label, const char *name) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        form->addRow(label, edit);
        return edit;
    };
    auto label = [this](const QString &text) { return new QLabel(text, this); };
    m_pEdtIP = field(label(getText(997)), "m_pEdtIP");
    m_pLabID = label(QStringLiteral("P2P ID"));
    m_pEditID = field(m_pLabID, "m_pEditID");
    m_pLabLoginType = label(QStringLiteral("Login Type"));
    m_pComType = new QComboBox(this);
    m_pComType->addItem(QStringLiteral("P2P ID"));
    m_pComType->addItem(QStringLiteral("IP"));
    m_pComType->setCurrentIndex(0);
    form->addRow(m_pLabLoginType, m_pComType);
    m_pPort = field(label(getText(998)), "m_pPort");
    m_pNetMask = field(label(getText(999)), "m_pNetMask");
    m_pMac = field(label(getText(1000)), "m_pMac");
    m_pIEPort = field(label(getText(1001)), "m_pIEPort");
    const KVConfig *config = KVConfig::instance();
    // The label follows the value selectionChangedResponse puts in the field: the device name
    // where isBrenlow() holds, the type name elsewhere. Change both together.
    m_pLabDevName = label(getText(config->isBrenlow() ? 1005 : 1002));
    m_pDevName = field(m_pLabDevName, "m_pDevName");
    m_pChannelNum = field(label(getText(1003)), "m_pChannelNum");
    m_pVersion = field(label(getText(1004)), "m_pVersion");
    auto *port2Label = label(QString());
    m_pEdtPort2 = field(port2Label, "m_pEdtPort_2");
    port2Label->hide();
    m_pEdtPort2->hide();
    right->addLayout(form);
    right->addStretch();
    auto *buttons = new QHBoxLayout;
    m_pBtnSelect = new QPushButton(getText(995), this);
    // The name such a device gets is its address and port: the button says how to change it.
    m_pBtnSelect->setToolTip(getText(4502));
    m_pBtnExit = new QPushButton(getText(994), this);
    buttons->addWidget(m_pBtnSelect);
    buttons->addWidget(m_pBtnExit);
    right->addLayout(buttons);
    outer->addLayout(right);

    // Where these are hidden the combo box keeps index 0, so select() does not read it there and
    // sets the login type to 1 itself.
    const bool stellwick = config->isStellwick();
    for (QWidget *w : std::initializer_list<QWidget *>{m_pLabID, m_pEditID, m_pLabLoginType,
                                                       m_pComType})
        w->setVisible(stellwick);
    for (QLineEdit *e : {m_pEdtIP, m_pPort, m_pNetMask, m_pMac, m_pIEPort, m_pDevName,
                         m_pChannelNum, m_pVersion}) {
        // This replaces the object names given above, so these edits can no longer be found by a
        // name such as "m_pEdtIP". m_pEditID is not in the list and keeps its own.
        e->setEnabled(false);
        e->setObjectName(QStringLiteral("lineedit"));
    }
    m_pEdtPort2->setObjectName(QStringLiteral("lineedit"));
    // Shown, never read back: nothing typed there would reach anything.
    m_pEditID->setReadOnly(true);
    m_pEdtPort2->setReadOnly(true);
    for (QPushButton *b : {m_pBtnRefresh, m_pBtnSelect, m_pBtnExit})
        b->setObjectName(QStringLiteral("pushbutton"));
}

void Widget_Device_Online::clearDetails()
{
    for (QLineEdit *e : {m_pChannelNum, m_pDevName, m_pEdtIP, m_pIEPort, m_pMac, m_pNetMask,
                         m_pPort, m_pVersion, m_pEditID})
        e->clear();
}

// Starts a new search from an empty state. m_selectedDevices is emptied before the model is
// cleared, because its pointers lead to devices of that model. The table keeps its model, so
// attachModel has nothing to do after later searches.
void Widget_Device_Online::refresh()
{
    clearDetails();
    qDeleteAll(m_foundDevices);
    m_foundDevices.clear();
    m_selectedDevices.clear();
    if (KVOnlineDevicesModel *found = Model_ServiceLocator::getOnlineDevicesModel())
        found->clear();
    // Both stay disabled until searchEnded, the one place that enables them again.
    m_pBtnRefresh->setEnabled(false);
    m_pBtnSelect->setEnabled(false);
    LanSearchRequest request;
    // Naming this widget as the receiver is what brings the results to customEvent.
    request.receiver = this;
    request.user = this;
    QKVAdapterSearchDev(m_searchParam, &request);
}

void Widget_Device_Online::stopSearch()
{
    QKVAdapterStopSearch(m_searchParam, 0);
}

// Sorts what arrives: events of another type are ignored, a null data pointer means the search is
// over, and anything else is taken as one result. A payload longer than LanSearchResult is
// accepted and only its leading part is read.
void Widget_Device_Online::customEvent(QEvent *event)
{
    auto *sdk = dynamic_cast<KVSdkEvent *>(event);
    if (!sdk)
        return;
    if (!sdk->data) {
        searchEnded();
        return;
    }
    // A record shorter than the fields read here is not a search result.
    if (sdk->length < int(sizeof(LanSearchResult)))
        return;
    LanSearchResult result;
    // Copied rather than cast, since the payload need not be aligned for the structure.
    std::memcpy(&result, sdk->data, sizeof(result));
    addResult(result);
}

void Widget_Device_Online::searchEnded()
{
    m_pBtnRefresh->setEnabled(true);
    m_pBtnSelect->setEnabled(true);
    stopSearch();
    attachModel();
}

void Widget_Device_Online::attachModel()
{
    // The first search shows its rows only at its end; later ones stream into the same model.
    if (m_pTable->model())
        return;
    KVOnlineDevicesModel *found = Model_ServiceLocator::getOnlineDevicesModelRefreshed();
    if (!found)
        return;
    // setModel gives the view a new selection model, so m_pSelection can be fetched only after
    // this call. Until then it is null, which select() and ModifyDeviceInfo check for.
    m_pTable->setModel(found);
    m_pTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A view does not take ownership of its delegate; the table as parent is what frees it.
    m_pTable->setItemDelegate(new QLineDelegate(m_pTable));
    m_pTable->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pSelection = m_pTable->selectionModel();
}

// Filters one result, then stores it as a record and as a model row. A result without channels is
// dropped silently, while a channel count over the limits is reported. Nothing here looks for
// repeats: a device that answers twice gets two records, and recordOf then finds the first.
void Widget_Device_Online::addResult(const LanSearchResult &result)
{
    if (result.channelCount == 0)
        return;
    if (!KVDeviceLimits::channelCountAccepted(result.channelCount)) {
        // Refused before any record or row is made for it.
        const QByteArray ip(result.ip, int(qstrnlen(result.ip, sizeof(result.ip))));
        KVDeviceLimits::refuseChannelCount(QString::fromLatin1(ip), result.channelCount);
        return;
    }
    m_pBtnRefresh->setEnabled(false);
    m_pBtnSelect->setEnabled(false);
    // The name may fill its array without a closing zero, so the length is bounded by the array's
    // size.
    const QByteArray typeName(result.typeName, int(qstrnlen(result.typeName,
                                                             sizeof(result.typeName))));
    if (typeName == "TQ-DVR" && !KVConfig::instance()->isZelmora())
        return;
    auto *info = new FoundDeviceInfo(FoundDeviceInfo::fromResult(result));
    m_foundDevices.append(info);
    if (KVOnlineDevicesModel *found = Model_ServiceLocator::getOnlineDevicesModel())
        found->addSearchResult(result);
    qCDebug(lcDevices) << "SearchDevRsp" << "IP = " << info->ip << " ID = " << info->p2pId;
}

// Fills the detail fields from the clicked row's record, not from the model's device, which serves
// only to find that record. When no record matches, the fields keep what they showed before.
void Widget_Device_Online::selectionChangedResponse(const QModelIndex &index)
{
    if (!index.isValid() || !index.model())
        return;
    KVOnlineDevicesModel *found = Model_ServiceLocator::getOnlineDevicesModel();
    KVDevice *device = found ? found->deviceAt(index) : nullptr;
    if (!device)
        return;
    const FoundDeviceInfo *match = recordOf(index);
    if (!match)
        return;
    m_pChannelNum->setText(QString::number(match->channelCount));
    m_pDevName->setText(KVConfig::instance()->isBrenlow() ? match->deviceName : match->typeName);
    m_pEdtIP->setText(match->ip);
    m_pIEPort->setText(match->webPort);
    m_pMac->setText(match->mac);
    m_pNetMask->setText(match->netMask);
    m_pPort->setText(QString::number(match->port));
    m_pVersion->setText(match->version);
    m_pEditID->setText(match->p2pId);
}

// Hands the picked rows to the opener. It refuses only when every picked row is already
// registered: with three rows of which two are registered, 2 is not 3, and all three go into
// m_selectedDevices, the registered ones included.
void Widget_Device_Online::select()
{
    KVOnlineDevicesModel *found = Model_ServiceLocator::getOnlineDevicesModel();
    // Before the first search has ended there is no selection model; the empty list then leads to
    // the "nothing picked" branch with text 1007.
    const QModelIndexList rows = m_pSelection ? m_pSelection->selectedRows(0) : QModelIndexList();
    const KVDevicesModel *registry = KVDevicesModel::current();
    int registered = 0;
    for (const QModelIndex &row : rows) {
        KVDevice *d = found ? found->deviceAt(row) : nullptr;
        if (d && registry && registry->isDuplicate(d, false))
            ++registered;
    }
    // Without the isEmpty test an empty selection would count as 0 of 0 registered and show text
    // 1006 instead of 1007.
    if (!rows.isEmpty() && registered == rows.size()) {
        KVRegistryNotices::showTextId(1006);
        return;
    }
    if (rows.isEmpty()) {
        KVRegistryNotices::showTextId(1007);
        return;
    }
    m_selectedDevices.clear();
    for (const QModelIndex &row : rows) {
        if (KVDevice *d = found ? found->deviceAt(row) : nullptr)
            m_selectedDevices.append(d);
    }
    // The combo box index is used directly as the login type, so its items must stay in the order
    // of m_loginType's values: 0 for P2P ID, 1 for IP.
    m_loginType = KVConfig::instance()->isStellwick() ? m_pComType->currentIndex() : 1;
    // Emitted last: the signal carries no object, so the opener's data, m_selectedDevices and
    // m_loginType, must be set by now.
    emit doneRequest(ResultAccepted, nullptr);
}

void Widget_Device_Online::exitOnLineDevice()
{
    emit doneRequest(ResultConfirmed, nullptr);
}

// Finds the record behind a model row by address, port and channel count together. The row number
// plays no part, so the model may order its rows differently from m_foundDevices. Gives null for
// an invalid index, a missing model or no match.
FoundDeviceInfo *Widget_Device_Online::recordOf(const QModelIndex &index) const
{
    KVOnlineDevicesModel *found = Model_ServiceLocator::getOnlineDevicesModel();
    KVDevice *device = found && index.isValid() ? found->deviceAt(index) : nullptr;
    if (!device)
        return nullptr;
    for (FoundDeviceInfo *info : m_foundDevices) {
        if (info->ip == device->Address && info->port == device->Port
            && info->channelCount == qint32(device->ChannelNum))
            return info;
    }
    return nullptr;
}

void Widget_Device_Online::ModifyDeviceInfo(const QModelIndex &index)
{
    if (!index.isValid() || !index.model())
        return;
    if (!KVConfig::instance()->isHavisk()) {
        // Where a found device's network is not changed here, a double-click picks the device
        // as its selection and Add Selected Device do.
        if (m_pSelection && index.model() == m_pSelection->model()) {
            // Replaces any wider selection with this one whole row, so that selectedRows(0) in
            // select() returns exactly the double-clicked device.
            m_pSelection->select(index, QItemSelectionModel::ClearAndSelect
                                            | QItemSelectionModel::Rows);
            select();
        }
        return;
    }
    FoundDeviceInfo *record = recordOf(index);
    if (!record)
        return;
    // A full copy of the values, because the dialog writes the typed entries straight into the
    // record before it asks for sending.
    m_modifyCopy = *record;
    // When the request is built, record->ip already holds the new address. If the last number
    // changes from 10 to 20, the record says 20 and only this string still says 10, also on a
    // second try after a refusal.
    m_modifyOldIp = record->ip;
    auto *content = new widget_device_modify(nullptr, record);
    // It changes the found device's settings (its button says Modify): no device is added.
    Dialog_Base frame(content, getText(942));
    connect(content, &widget_device_modify::ModifyClicked, this,
            &Widget_Device_Online::sendModifyInfo);
    // sendModifyInfo runs while exec() below is still waiting and reaches the dialog through these
    // two members. The frame is a local object, so both are reset as soon as exec() returns.
    m_pModifyContent = content;
    m_pModifyFrame = &frame;
    frame.activateWindow();
    frame.raise();
    // A successful change deletes the record during this call. Afterwards the pointer may only be
    // compared, as contains() does, until it is known to be still in the list.
    const int result = frame.exec();
    m_pModifyContent = nullptr;
    m_pModifyFrame = nullptr;
    // After an accepted change the record is gone with the old search; after a refused one it
    // gets its values from before the dialog back.
    if (result == -1 && m_modifyFailed && m_foundDevices.contains(record))
        *record = m_modifyCopy;
}

// Sends the change the dialog has written into the record it was given. On a refusal the dialog
// stays open with its entries, so the operator can correct them and try again.
void Widget_Device_Online::sendModifyInfo(void *RspInfo)
{
    auto *record = static_cast<FoundDeviceInfo *>(RspInfo);
    if (!record)
        return;
    const DeviceNetworkInfo info = KVNetworkChange::request(*record, m_modifyOldIp);
    if (QKVAdapterSetNewDevInfo(&info) == 0) {
        m_modifyFailed = true;
        // The adapter tells no more than that the device did not take the change.
        KVRegistryNotices::showTextId(NetworkChangeRefusedText);
        if (m_pModifyContent)
            m_pModifyContent->refusalLine()->refuse(nullptr, getText(NetworkChangeRefusedText));
        return;
    }
    // Must be false before the dialog closes with -1: Cancel ends with the same code, and this
    // flag alone keeps ModifyDeviceInfo from restoring the old values after a successful change.
    m_modifyFailed = false;
    // The dialog goes first: the new search deletes the record it shows.
    if (m_pModifyFrame)
        m_pModifyFrame->closeDialog(-1);
    // The record is deleted in here, so neither it nor RspInfo may be used after this line.
    refresh();
    KVRegistryNotices::showTextId(649);
}
