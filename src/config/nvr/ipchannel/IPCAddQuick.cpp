/*
 * Searches the network for cameras, lists the hits and turns the ticked ones into channel records
 * for the recorder. The first showing starts Refresh, whose callback fills m_results; fillTable
 * then shows them, with m_checked holding one tick per row. On Add, buildRecords finds a channel
 * for each ticked camera, and the writer function sends the records. setChannelContext must have
 * run before Add, since the free channels are found from its values. The ticks and the table's
 * selection mirror each other, so code that changes one has to block signals or expect the other's
 * handler to run.
 */
#include "IPCAddQuick.h"

#include "VexaLog.h"
#include "FormKit.h"
#include "IpChannelRules.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "PageProtocol.h"
#include "QKVAdapter.h"
#include "RemoteConfigPages.h"
#include "RemoteDeviceInfo.h"
#include "TypedText.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cstring>

namespace {
using IpChannel::Address;
using IpChannel::AddressWidth;
using IpChannel::InUse;
using IpChannel::Mask;
using IpChannel::ParamId;
using IpChannel::Password;
using IpChannel::PoeUnlock;
using IpChannel::Port;
using IpChannel::Protocol;
using IpChannel::RecordSize;
using IpChannel::Selector;
using IpChannel::Size;
using IpChannel::TextWidth;
using IpChannel::User;
using IpChannel::normalizeIpv4;
using IpChannel::selectorWord;
} // namespace

// Prefilled in the user edit, where it can be overwritten before adding.
const char *const IPCAddQuick::DefaultCameraUser = "pivra";

namespace {

using FormKit::centred;

QString octets(const ByteRecord &r, int at)
{
    return QString::asprintf("%03d.%03d.%03d.%03d", r.u8(at), r.u8(at + 1), r.u8(at + 2),
                             r.u8(at + 3));
}

} // namespace

IPCAddQuick::IPCAddQuick(const RemoteDeviceInfo *device, void *loginHandle, QWidget *parent)
    : Widget_DialogBase(parent)
    , m_device(device)
    , m_loginHandle(loginHandle)
{
    resize(770, 511);
    setMinimumSize(770, 468);
    m_pTable = new QTableWidget(this);
    m_pTable->setObjectName(QStringLiteral("IPCtableView"));
    m_pTable->setMinimumSize(500, 420);
    m_pEditUserName = new QLineEdit(this);
    m_pEditUserName->setObjectName(QStringLiteral("m_pEditUserName"));
    TypedText::setCharLimit(m_pEditUserName, 35);
    // One byte less than the field, which leaves room for the terminator.
    TypedText::setByteLimit(m_pEditUserName, TextWidth - 1);
    m_pEditUserName->setText(QString::fromLatin1(DefaultCameraUser));
    m_pEditPassword = new QLineEdit(this);
    m_pEditPassword->setObjectName(QStringLiteral("m_pEditPassword"));
    TypedText::setCharLimit(m_pEditPassword, 35);
    TypedText::setByteLimit(m_pEditPassword, TextWidth - 1);
    m_pEditPassword->setEchoMode(QLineEdit::Password);
    m_pSearchBtn = new QPushButton(getText(612), this);
    m_pAddBtn = new QPushButton(getText(771), this);
    m_pCancelBtn = new QPushButton(getText(1496), this);

    auto *login = new QHBoxLayout;
    login->addWidget(new QLabel(getText(717), this));
    login->addWidget(m_pEditUserName);
    login->addStretch();
    login->addWidget(new QLabel(getText(720), this));
    login->addWidget(m_pEditPassword);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_pSearchBtn);
    buttons->addWidget(m_pAddBtn);
    buttons->addWidget(m_pCancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pTable);
    layout->addLayout(login);
    layout->addLayout(buttons);

    // Text ids of the eight column headings; 0 stands for the tick column, which has no heading.
    // Both arrays and the column numbers in fillTable have to change together.
    static const int headers[8] = {0, 164, 175, 176, 182, 183, 186, 205};
    static const int widths[8] = {20, 32, 120, 50, 120, 120, 140, 140};
    QStringList labels;
    for (int id : headers)
        labels << (id ? getText(id) : QString());
    m_pTable->setColumnCount(8);
    m_pTable->setHorizontalHeaderLabels(labels);
    m_pTable->horizontalHeader()->setFixedHeight(30);
    m_pTable->verticalHeader()->hide();
    m_pTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several cameras can be picked by plain clicks, each click toggling its row; OnCellClicked
    // relies on this when it copies the selection into the tick.
    m_pTable->setSelectionMode(QAbstractItemView::MultiSelection);
    m_pTable->setFocusPolicy(Qt::NoFocus);
    m_pTable->setShowGrid(false);
    for (int c = 0; c < 8; ++c)
        m_pTable->setColumnWidth(c, widths[c]);
    // Nothing to act on before the first search.
    m_pSearchBtn->setEnabled(false);
    m_pAddBtn->setEnabled(false);
    m_pCancelBtn->setEnabled(false);

    connect(m_pSearchBtn, &QPushButton::clicked, this, &IPCAddQuick::Refresh);
    connect(m_pCancelBtn, &QPushButton::clicked, this, &IPCAddQuick::OnCancelClicked);
    connect(m_pTable, &QTableWidget::cellClicked, this, &IPCAddQuick::OnCellClicked);
    // Fires for changes made by code as well, which is why the methods that fill or tick the table
    // block its signals.
    connect(m_pTable, &QTableWidget::cellChanged, this, &IPCAddQuick::OnCellChanged);
    connect(m_pAddBtn, &QPushButton::clicked, this, &IPCAddQuick::OnAddClicked);
}

// Takes over which rows already have a camera. The list is indexed by IP row, not by channel: with
// 4 analog channels, entry 0 stands for channel 4. A list shorter than the channel count is filled
// up with 0, meaning free.
void IPCAddQuick::setChannelContext(const QVector<int> &hasCamera, int channelCount,
                                    int poePorts, int analogCount)
{
    m_hasCamera = hasCamera;
    m_channelCount = channelCount;
    m_poePorts = poePorts;
    m_analogCount = analogCount;
    if (m_hasCamera.size() < m_channelCount)
        m_hasCamera.resize(m_channelCount);
}

// Searches by itself on the first showing only; later ones keep the list, and the user searches
// again with the button. Refresh holds the thread until the query returns, so the delay gives the
// dialog time to appear first.
void IPCAddQuick::showEvent(QShowEvent *event)
{
    Widget_DialogBase::showEvent(event);
    if (!m_searchStarted) {
        m_searchStarted = true;
        QTimer::singleShot(400, this, &IPCAddQuick::Refresh);
    }
}

// Called by the adapter for a found camera, with the dialog as user. The bytes are copied, so data
// need not outlive the call, but it must hold at least ResultSize bytes.
void IPCAddQuick::itemCallback(const void *data, void *user)
{
    if (!data || !user)
        return;
    static_cast<IPCAddQuick *>(user)->m_results.append(
        ByteRecord::fromBytes(QByteArray(static_cast<const char *>(data), ResultSize)));
}

void IPCAddQuick::Refresh()
{
    // Emptied before the query because the callback only appends; otherwise a second search would
    // list the old hits again.
    m_results.clear();
    {
        // Keeps OnCellChanged from running while the rows are taken away.
        const QSignalBlocker blocker(m_pTable);
        m_pTable->clearContents();
        m_pTable->setRowCount(0);
    }
    // The search is given four bytes from the device information, or 0 without a device. They are
    // copied with memcpy because the offset is a plain byte position that need not suit a quint32
    // pointer.
    quint32 input = 0;
    if (m_device)
        std::memcpy(&input, reinterpret_cast<const char *>(&m_device->info) + SearchInputOffset,
                    sizeof(input));
    TemporaryParamRequest request;
    request.paramId = SearchParamId;
    request.input = &input;
    request.itemSize = ResultSize;
    request.itemCallback = &IPCAddQuick::itemCallback;
    request.user = this;
    // The results are used as soon as this returns, and request and input are locals, so the query
    // has to be finished by then.
    const int result = QKVAdapterQueryTemporaryParam(m_loginHandle, &request);
    qCDebug(lcConfig) << "quickAddRet" << result;
    if (result == 0) {
        fillTable();
        RemoteConfig::setPageReady(true);
        m_pTable->setEnabled(true);
    } else {
        m_pTable->setEnabled(false);
    }
    // Search and Cancel come on after a failure too, so the user can try again or leave; Add needs
    // a successful search.
    m_pSearchBtn->setEnabled(true);
    m_pAddBtn->setEnabled(result == 0);
    m_pCancelBtn->setEnabled(true);
}

void IPCAddQuick::fillTable()
{
    const QSignalBlocker blocker(m_pTable);
    // Starts again with no ticks, one entry per result, so that row numbers index m_results,
    // m_checked and the table alike.
    m_checked = QVector<int>(int(m_results.size()), 0);
    m_pTable->setRowCount(int(m_results.size()));
    for (int row = 0; row < m_results.size(); ++row) {
        const ByteRecord &r = m_results.at(row);
        auto *check = new QTableWidgetItem;
        // Setting the flags outright leaves out editing while still allowing the tick.
        check->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        check->setCheckState(Qt::Unchecked);
        m_pTable->setItem(row, 0, check);
        m_pTable->setItem(row, 1, centred(QString::number(row + 1)));
        m_pTable->setItem(row, 2, centred(octets(r, 4)));
        m_pTable->setItem(row, 3, centred(QString::number(r.u32(24))));
        m_pTable->setItem(row, 4, centred(r.text(296, 36)));
        m_pTable->setItem(row, 5, centred(r.text(32, 80)));
        m_pTable->setItem(row, 6, centred(r.text(152, 36)));
        m_pTable->setItem(row, 7, centred(r.text(236, 36)));
    }
}

// Sets the tick in m_checked, which buildRecords reads, and in the table. The blocker stops the
// new check state from reaching OnCellChanged, which would change the selection in turn.
void IPCAddQuick::setChecked(int row, bool checked)
{
    if (row < 0 || row >= m_checked.size())
        return;
    m_checked[row] = checked ? 1 : 0;
    const QSignalBlocker blocker(m_pTable);
    if (QTableWidgetItem *item = m_pTable->item(row, 0))
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// The click has already toggled the row's selection when this runs, so the tick just follows it,
// whichever column was clicked.
void IPCAddQuick::OnCellClicked(int row, int column)
{
    if (row < 0 || column < 0 || row >= m_checked.size())
        return;
    QTableWidgetItem *item = m_pTable->item(row, 0);
    setChecked(row, item && item->isSelected());
}

// Handles a tick changed in the box itself, the opposite direction to OnCellClicked: the selection
// follows the tick. Changes in other columns are ignored.
void IPCAddQuick::OnCellChanged(int row, int column)
{
    qCDebug(lcConfig) << "OnCellChanged";
    if (row < 0 || column < 0 || row >= m_checked.size())
        return;
    QTableWidgetItem *item = m_pTable->item(row, column);
    if (!item || column != 0)
        return;
    const bool checked = item->checkState() == Qt::Checked;
    m_checked[row] = checked ? 1 : 0;
    // Acts only when tick and selection differ, so a row that already agrees is not touched again.
    if (checked && !item->isSelected()) {
        m_pTable->selectRow(row);
    } else if (!checked && item->isSelected()) {
        for (const QTableWidgetSelectionRange &range : m_pTable->selectedRanges()) {
            if (row >= range.topRow() && row <= range.bottomRow()) {
                m_pTable->setRangeSelected(range, false);
                break;
            }
        }
    }
}

// Finds the first free IP row and marks it taken at once, so the next camera of the same pass gets
// another one. With 16 IP channels and 8 POE ports the search starts at row 8, as the first 8
// belong to the ports, unless byte 151 of the result is 1. Returns -1 when nothing is free.
int IPCAddQuick::freeRow(const ByteRecord &result)
{
    // Row l names channel analog count + l: on a hybrid recorder the rows end with its IP
    // channels, and a row past them would name a channel the recorder does not have.
    const int rows = qMin(m_channelCount - m_analogCount, int(m_hasCamera.size()));
    const bool anyRow = result.u8(151) == 1 || m_poePorts == 0;
    for (int l = anyRow ? 0 : m_poePorts; l < rows; ++l) {
        if (!m_hasCamera[l]) {
            m_hasCamera[l] = 1;
            return l;
        }
    }
    return -1;
}

// Makes one record per ticked camera that gets a channel. Entry i of channels belongs to entry i
// of the returned list, so both are appended together. Besides the return value it changes
// m_hasCamera through freeRow, which the caller must undo if the records are not written.
QList<ByteRecord> IPCAddQuick::buildRecords(int *unplaced, QList<int> *channels)
{
    QList<ByteRecord> records;
    QList<int> placed;
    int missed = 0;
    const QString user = m_pEditUserName->text();
    const QString password = m_pEditPassword->text();
    const int considered = qMin(int(m_results.size()), m_channelCount - m_analogCount);
    for (int i = 0; i < considered && i < m_checked.size(); ++i) {
        if (m_checked[i] != 1)
            continue;
        const ByteRecord &r = m_results.at(i);
        int channel = -1;
        if (r.u8(151) != 1 && m_poePorts > 0 && r.u8(188) == 1) {
            // A camera on one of the recorder's own POE ports belongs to that port's channel.
            channel = r.u8(189);
        } else {
            const int row = freeRow(r);
            // Turns a row into a channel number: row 2 behind 4 analog channels is channel 6. A
            // result of -1 must skip this, or it would become the valid-looking channel 3.
            if (row >= 0)
                channel = m_analogCount + row;
        }
        if (channel < 0) {
            // Counted and passed over, so one camera without a channel does not hold up the
            // others.
            ++missed;
            continue;
        }
        // The channel's record as read: the bytes the camera does not name stay as they are.
        ByteRecord out = channel < m_channelRecords.size()
                                 && m_channelRecords.at(channel).size() == RecordSize
                             ? m_channelRecords.at(channel)
                             : ByteRecord(RecordSize);
        // Written even over a record read earlier, so that size and selector fit this channel in
        // either case.
        out.setU32(Size, RecordSize);
        out.setU32(Selector, selectorWord(channel));
        out.setText(Address, AddressWidth, normalizeIpv4(octets(r, 4)));
        for (int k = 0; k < 4; ++k)
            out.setU8(Mask + k, r.u8(8 + k));
        // The search result and the channel record have different layouts, so values are moved one
        // by one: the word at 12 goes to 392, for instance.
        out.setU32(392, r.u32(12));
        out.setU32(396, r.u32(16));
        out.setU32(400, r.u32(20));
        out.setU32(Port, r.u32(24));
        out.setU32(404, r.u32(28));
        QByteArray bytes = out.bytes();
        // Copied as raw bytes, without decoding the text. Each replacement must be as long as the
        // part it replaces, or everything behind it would shift and the offsets used below would
        // be wrong.
        bytes.replace(176, 8, r.raw(32, 8));
        bytes.replace(140, 36, r.raw(112, 36));
        bytes.replace(104, 36, r.raw(152, 36));
        bytes.replace(248, 36, r.raw(236, 36));
        bytes.replace(212, 36, r.raw(296, 36));
        out = ByteRecord::fromBytes(bytes);
        out.setU8(Protocol, r.u8(148));
        out.setU8(91, r.u8(149));
        out.setU8(93, r.u8(150));
        out.setU8(PoeUnlock, r.u8(151));
        out.setU32(96, r.u32(192));
        out.setU32(100, r.u32(196));
        out.setU8(408, r.u8(188));
        out.setU8(409, r.u8(189));
        // Any byte but 0 says the channel keeps a camera: one the device holds stays.
        if (out.u8(InUse) == 0)
            out.setU8(InUse, 1);
        // The login comes from the dialog's two edits, not from the search result, so all cameras
        // added in one go share it.
        out.setText(User, TextWidth, user);
        out.setText(Password, TextWidth, password);
        records.append(out);
        placed << channel;
    }
    // Both outputs are optional; a caller may pass null for either.
    if (unplaced)
        *unplaced = missed;
    if (channels)
        *channels = placed;
    return records;
}

void IPCAddQuick::OnAddClicked()
{
    // Snapshot taken before buildRecords marks rows as used, so that a failed write can restore
    // it.
    const QVector<int> before = m_hasCamera;
    int unplaced = 0;
    QList<int> channels;
    const QList<ByteRecord> records = buildRecords(&unplaced, &channels);
    // Told before the write, since the cameras that did get a channel are still added.
    if (unplaced > 0)
        RemoteConfigPages::toast(getText(4040).arg(unplaced));
    // Nothing was ticked or nothing could be placed: the dialog closes as confirmed without
    // calling the writer.
    if (records.isEmpty()) {
        emit doneRequest(ResultConfirmed, nullptr);
        return;
    }
    // Without a writer the result is 1, which counts as a failure: the message appears and the
    // dialog stays open.
    const int result = m_writer ? m_writer(channels, records) : 1;
    if (result != 0) {
        // The channels stay free for another try.
        m_hasCamera = before;
        RemoteConfigPages::toast(getText(648) + QLatin1Char(' ') + getText(180)
                                 + QLatin1Char(' ') + getText(650));
        return;
    }
    // After a successful write the marks in m_hasCamera stay, since those rows now have a camera.
    emit doneRequest(ResultConfirmed, nullptr);
}

void IPCAddQuick::OnCancelClicked()
{
    emit doneRequest(ResultCancelled, nullptr);
}
