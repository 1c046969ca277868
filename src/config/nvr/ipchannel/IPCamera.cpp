/*
 * Shows a recorder's IP channels as a table and adds, edits or deletes their cameras, one row at a
 * time or several in one write. queryParam reads the channel records into m_records and keeps each
 * as the state read; fillTable draws them, leaving out the analog channels at the front of the
 * list. A click on a cell emits tableRequest, tableReponse runs the matching dialog, and writeRow
 * sends the outcome and reads the table again. initControls must run before the first query,
 * because it sizes the table and the tick and camera lists that fillTable fills.
 */
#include "IPCamera.h"

#include "EnterKey.h"
#include "CutInputs.h"
#include "FrameTexts.h"
#include "VexaLog.h"
#include "Dialog_Base.h"
#include "FormKit.h"
#include "IPCAdd.h"
#include "IPCAddQuick.h"
#include "IPCEdit.h"
#include "IpChannelResult.h"
#include "IpChannelRules.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "PageProtocol.h"
#include "PageQuestion.h"
#include "QKVAdapter.h"
#include "RemoteConfigPages.h"
#include "RemoteSetWidget.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cstring>

namespace {

using IpChannel::Address;
using IpChannel::AddressWidth;
using IpChannel::Column11Text;
using IpChannel::Column12Text;
using IpChannel::Column8Text;
using IpChannel::Column9Text;
using IpChannel::InUse;
using IpChannel::ParamId;
using IpChannel::PoeUnlock;
using IpChannel::Port;
using IpChannel::RecordSize;
using IpChannel::Selector;
using IpChannel::channelOfSelector;
using IpChannel::Size;
using IpChannel::TextWidth;
using IpChannel::maskText;
using IpChannel::poeLocked;
using IpChannel::protocolTextId;
using IpChannel::selectorWord;

// Indexes into m_icons; the name list in initControls has to keep this order.
enum Icon { AddIcon, DeleteIcon, EditIcon, OnIcon, OffIcon };

// One runner shared by all instances of the page; while it is empty, runDialog opens the dialog
// itself.
IPCamera::DialogRunner &dialogRunner()
{
    static IPCamera::DialogRunner runner;
    return runner;
}

using FormKit::centred;

} // namespace

// Builds the layout and the connections only. Columns, rows and icons wait for initControls, when
// the channel count and the device are known.
IPCamera::IPCamera(QWidget *parent)
    : ParamDlg(parent)
{
    setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    m_pInfo->setText(getText(172));
    m_pTable = new QTableWidget(this);
    m_pDelete = new QPushButton(getText(1629), this);
    EnterKey::keepOff(m_pDelete);
    m_pDelete->setFixedSize(120, 23);
    m_pQuickAdd = new QPushButton(getText(180), this);
    m_pQuickAdd->setFixedSize(120, 23);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    buttons->addStretch();
    buttons->addWidget(m_pDelete);
    buttons->addSpacing(10);
    buttons->addWidget(m_pQuickAdd);
    auto *inner = new QVBoxLayout;
    inner->setSpacing(10);
    inner->setContentsMargins(10, 10, 10, 0);
    inner->addWidget(m_pTable);
    inner->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(0);
    layout->addSpacing(6);
    layout->addWidget(m_pInfo);
    layout->addSpacing(30);
    layout->addLayout(inner);

    connect(m_pDelete, &QPushButton::clicked, this, &IPCamera::OnDeleteClicked);
    connect(m_pTable, &QTableWidget::cellClicked, this, &IPCamera::OnCellClicked);
    connect(m_pTable, &QTableWidget::cellChanged, this, &IPCamera::OnCellChanged);
    // The page answers its own signal, so a cell click and an outside emit of tableRequest take
    // the same path.
    connect(this, &IPCamera::tableRequest, this, &IPCamera::tableReponse);
    connect(m_pQuickAdd, &QPushButton::clicked, this, &IPCamera::OnQuickAddClicked);
}

void IPCamera::setDialogRunner(DialogRunner runner)
{
    dialogRunner() = std::move(runner);
}

int IPCamera::runDialog(Dialog_Base &dialog)
{
    if (dialogRunner())
        return dialogRunner()(dialog);
    dialog.raise();
    dialog.activateWindow();
    return dialog.exec();
}

// Number of leading records that belong to analog channels. Only the low four bits of hybridFlags
// count: flags of 0x10 give 0 here whatever analogCount says, and so does a page without a device.
int IPCamera::analogCount() const
{
    if (!m_pDeviceInfo || (m_pDeviceInfo->info.hybridFlags & 0x0F) == 0)
        return 0;
    return m_pDeviceInfo->info.analogCount;
}

// Guards each use of recordIndex(row): the table has rows for the channel count, while a query may
// have returned fewer records or none.
bool IPCamera::rowHasRecord(int row) const
{
    return row >= 0 && recordIndex(row) < m_records.size();
}

void IPCamera::initControls()
{
    // Text ids of the column titles; 0 leaves the title blank, as for the tick and icon columns.
    static const int headers[ColumnCount] = {0, 1489, 0, 0, 177, 175, 181, 176, 182, 183, 184,
                                             186, 187};
    QStringList labels;
    for (int id : headers)
        labels << (id ? getText(id) : QString());
    // A negative channel count becomes an empty table, since the lists below cannot take a
    // negative size.
    const int rows = qMax(0, m_channelCount);
    m_checked = QVector<int>(rows, 0);
    m_hasCamera = QVector<int>(rows, 0);
    m_pTable->setColumnCount(ColumnCount);
    m_pTable->setRowCount(rows);
    m_pTable->setHorizontalHeaderLabels(labels);
    m_pTable->horizontalHeader()->setFixedHeight(30);
    m_pTable->verticalHeader()->hide();
    m_pTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pTable->setSelectionMode(QAbstractItemView::MultiSelection);
    m_pTable->setFocusPolicy(Qt::NoFocus);
    m_pTable->setShowGrid(false);
    m_pTable->setAlternatingRowColors(false);
    const int widths[5] = {32, 60, 80, 32, 50};
    for (int c = 0; c < 5; ++c)
        m_pTable->setColumnWidth(c, widths[c]);
    // The text columns: at least their title, and a whole dotted address.
    const int address =
        m_pTable->fontMetrics().horizontalAdvance(QStringLiteral("000.000.000.000")) + 12;
    for (int c = 5; c < ColumnCount; ++c) {
        const int title = m_pTable->horizontalHeader()->sectionSizeHint(c);
        m_pTable->setColumnWidth(c, qMax(100, qMax(address, title)));
    }
    // In the order of the Icon enum, which indexes the loaded icons.
    const char *const names[5] = {"ipc_add", "ipc_delete", "ipc_edit", "ipc_on", "ipc_off"};
    for (int k = 0; k < 5; ++k)
        m_icons[k] = iconNamed(QString::fromLatin1(names[k]));
    m_poePorts = m_pDeviceInfo ? m_pDeviceInfo->info.poePorts : 0;
}

// Takes one record of the query. It is static because the request holds a plain function pointer,
// so the page comes back through user. The bytes are copied, so the adapter's buffer need not
// outlive the call, but it must hold at least RecordSize bytes.
void IPCamera::itemCallback(const void *data, void *user)
{
    if (!data || !user)
        return;
    auto *page = static_cast<IPCamera *>(user);
    page->m_records.append(
        ByteRecord::fromBytes(QByteArray(static_cast<const char *>(data), RecordSize)));
}

// Reads the records anew and redraws the table, returning the adapter's result. A failed query
// leaves the table empty and the page disabled until a later query succeeds.
int IPCamera::queryParam()
{
    // itemCallback appends, so records left from the last query would shift every channel's index.
    m_records.clear();
    {
        const QSignalBlocker blocker(m_pTable);
        m_pTable->clearContents();
    }
    ParamSelector selector;
    selector.size = sizeof(ParamSelector);
    for (quint32 &word : selector.mask)
        word = 0xFFFFFFFFu;
    ParamQueryRequest request;
    request.paramId = ParamId;
    request.selector = &selector;
    request.itemSize = RecordSize;
    request.itemCallback = &IPCamera::itemCallback;
    request.user = this;
    const int result = QKVAdapterQueryParam(m_loginHandle, &request);
    if (result != 0) {
        setEnabled(false);
        return result;
    }
    // These bytes are what markChanges later compares a record with, under the same index, so they
    // must be renewed with each query.
    for (int i = 0; i < m_records.size(); ++i)
        edits().setRead(ParamId, i, m_records.at(i).bytes());
    fillTable();
    RemoteConfig::setPageReady(true);
    setEnabled(true);
    return 0;
}

// Draws m_records into the table and resets the tick and camera lists to match. Signals are
// blocked so that setting the items does not run OnCellChanged.
void IPCamera::fillTable()
{
    const QSignalBlocker blocker(m_pTable);
    m_checked.fill(0);
    m_hasCamera.fill(0);
    const int analog = analogCount();
    const QVector<KVChannelStatus> *status = m_channelStatusTable;
    for (int i = 0; i < m_records.size(); ++i) {
        if (i < analog)
            continue;
        // With 4 analog channels, record 4 goes to row 0 and record 6 to row 2. Row and record
        // index differ by that offset throughout the page.
        const int row = i - analog;
        if (row >= m_pTable->rowCount())
            break;
        const ByteRecord &r = m_records.at(i);
        auto *check = new QTableWidgetItem;
        check->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        check->setCheckState(Qt::Unchecked);
        m_pTable->setItem(row, 0, check);
        // The channel the record is for, as the editor heads it: on a hybrid recorder the IP
        // rows follow the analog channels.
        const int channel = channelOfSelector(r.u32(Selector));
        // Channels are shown counting from 1: channel 4 reads as 5. A selector that yields no
        // channel falls back to the record's place in the list.
        m_pTable->setItem(row, 1, centred(getText(1487)
                                          + QString::number(1 + (channel >= 0 ? channel : i))));
        // A free channel gets only the add icon. Its other cells stay without items, so code that
        // reads them must expect null.
        if (r.u8(InUse) == 0) {
            auto *add = new QTableWidgetItem;
            add->setIcon(m_icons[AddIcon]);
            m_pTable->setItem(row, 2, add);
            continue;
        }
        m_hasCamera[row] = 1;
        auto *remove = new QTableWidgetItem;
        remove->setIcon(m_icons[DeleteIcon]);
        m_pTable->setItem(row, 2, remove);
        auto *edit = new QTableWidgetItem;
        edit->setIcon(m_icons[EditIcon]);
        m_pTable->setItem(row, 3, edit);
        // The status table is indexed by record, not by row. State and protocol come from it
        // rather than from the record, so columns 4 and 10 stay blank when it is missing or too
        // short.
        if (status && i < status->size()) {
            const KVChannelStatus &s = status->at(i);
            auto *state = new QTableWidgetItem;
            state->setIcon(m_icons[s.state == 2 ? OnIcon : OffIcon]);
            // The on state is kept as data too, since it cannot be read back from the icon.
            state->setData(Qt::UserRole, s.state == 2);
            m_pTable->setItem(row, 4, state);
            m_pTable->setItem(row, 10, centred(getText(protocolTextId(s.value190))));
        }
        m_pTable->setItem(row, 5, centred(r.text(Address, AddressWidth)));
        m_pTable->setItem(row, 6, centred(maskText(r)));
        m_pTable->setItem(row, 7, centred(QString::number(r.u32(Port))));
        m_pTable->setItem(row, 8, centred(r.text(Column8Text, TextWidth)));
        m_pTable->setItem(row, 9, centred(r.text(Column9Text, TextWidth)));
        m_pTable->setItem(row, 11, centred(r.text(Column11Text, TextWidth)));
        m_pTable->setItem(row, 12, centred(r.text(Column12Text, TextWidth)));
    }
}

// There are no defaults to fetch, so this reports success and leaves the table alone.
int IPCamera::queryDefaultParam()
{
    return 0;
}

void IPCamera::refrush()
{
    queryParam();
}

// Makes the tick follow the row's selection, then turns a click on an icon column into a request.
// The tick is set first, which is why tableReponse has to take it off again.
void IPCamera::OnCellClicked(int row, int column)
{
    if (row < 0 || column < 0 || !rowHasRecord(row))
        return;
    QTableWidgetItem *check = m_pTable->item(row, 0);
    if (check) {
        // m_checked is set right here and the selection is already as wanted, so OnCellChanged has
        // nothing to add.
        const QSignalBlocker blocker(m_pTable);
        const bool selected = check->isSelected();
        check->setCheckState(selected ? Qt::Checked : Qt::Unchecked);
        if (row < m_checked.size())
            m_checked[row] = selected ? 1 : 0;
    }
    // Column 2 carries one icon or the other: a row with a camera offers delete, a free one add.
    // Editing needs a camera.
    if (column == 2)
        emit tableRequest(rowHasCamera(row) ? OPERATION_DELETE : OPERATION_ADD, row);
    else if (column == 3 && rowHasCamera(row))
        emit tableRequest(OPERATION_EDIT, row);
}

// The other direction from OnCellClicked: a tick set on the item itself updates m_checked and
// brings the selection in line. The selection is touched only where it disagrees with the tick.
void IPCamera::OnCellChanged(int row, int column)
{
    if (column != 0 || !rowHasRecord(row))
        return;
    QTableWidgetItem *check = m_pTable->item(row, 0);
    if (!check)
        return;
    const bool checked = check->checkState() == Qt::Checked;
    if (row < m_checked.size())
        m_checked[row] = checked ? 1 : 0;
    const bool selected = check->isSelected();
    if (checked && !selected) {
        m_pTable->selectRow(row);
    } else if (!checked && selected) {
        const QList<QTableWidgetSelectionRange> ranges = m_pTable->selectedRanges();
        for (const QTableWidgetSelectionRange &range : ranges) {
            if (row >= range.topRow() && row <= range.bottomRow()) {
                m_pTable->setRangeSelected(range, false);
                break;
            }
        }
    }
}

// Runs one add, delete or edit for a row. The row and operation are stored first, because writeRow
// takes its channel from m_selectedRow and setParam repeats m_operation.
void IPCamera::tableReponse(OPERATION_FLAG flag, int nRow)
{
    m_selectedRow = nRow;
    m_operation = flag;
    if (!rowHasRecord(nRow))
        return;
    if (poeLocked(nRow, m_poePorts, m_records)) {
        // Add, delete, edit.
        static const int refusals[3] = {5471, 5472, 5473};
        // Indexed by the flag, so the three texts must follow the values of OPERATION_FLAG.
        RemoteConfigPages::toast(getText(refusals[flag]));
        return;
    }
    // A copy, because the query after a successful write clears m_records.
    const ByteRecord current = m_records.at(recordIndex(nRow));
    // The click that asked for the dialog ticked the row; a dialog left without a change leaves
    // it as it was before (a change reads the table again).
    auto untick = qScopeGuard([this, nRow] { untickRow(nRow); });
    if (flag == OPERATION_ADD) {
        auto *content = new IPCAdd;
        Dialog_Base dialog(content, getText(202), this);
        if (runDialog(dialog) != ResultAccepted)
            return;
        auto *result = qobject_cast<QObject *>(dialog.resultObject());
        auto *record = dynamic_cast<IpChannelResult *>(result);
        if (record) {
            // Asked for while the dialog's content still exists, and shown only if the write
            // succeeds.
            const QString cut = CutInputs::said(content);
            if (writeRow(record->record, OPERATION_ADD) == 0)
                sayCuts(cut);
            // The dialog hands over its result object, so it is deleted here, whether or not the
            // write succeeded.
            delete record;
        }
    } else if (flag == OPERATION_DELETE) {
        // An answer of 0 is the consent; the record goes out as read apart from what addressRow
        // changes.
        if (PageQuestion::ask(1630, getText(188), this) == 0)
            writeRow(current, OPERATION_DELETE);
    } else if (flag == OPERATION_EDIT) {
        auto *content = new IPCEdit(current);
        // The editor compares a changed address with those of the other channels and refuses one
        // already in use.
        content->setChannelList(m_records);
        Dialog_Base dialog(content, getText(202), this);
        if (runDialog(dialog) != ResultAccepted)
            return;
        auto *record = dynamic_cast<IpChannelResult *>(dialog.resultObject());
        if (record) {
            const QString cut = CutInputs::said(content);
            if (writeRow(record->record, OPERATION_EDIT) == 0)
                sayCuts(cut);
            delete record;
        }
    }
}

// The dialog and its tips are gone once the row is written: a text cut at the camera's limit
// is said where the frame says what was saved.
void IPCamera::sayCuts(const QString &cut)
{
    if (cut.isEmpty())
        return;
    if (auto *frame = qobject_cast<RemoteSetWidget *>(RemoteConfig::frameOf(this)))
        frame->showStatus(FrameTexts::saveDone() + QLatin1Char(' ') + cut);
}

void IPCamera::untickRow(int row)
{
    QTableWidgetItem *check = m_pTable->item(row, 0);
    if (!check || check->checkState() == Qt::Unchecked)
        return;
    // Signals are left on deliberately: the change reaches OnCellChanged, which also clears
    // m_checked and the row's selection.
    check->setCheckState(Qt::Unchecked);
}

// Repeats the last operation on the last row with the record now held, or returns 1 if there is
// none. After an edit the record equals the one read, so writeRow finds no change and returns 0
// without sending.
int IPCamera::setParam()
{
    if (!rowHasRecord(m_selectedRow))
        return 1;
    if (m_operation != OPERATION_ADD && m_operation != OPERATION_DELETE
        && m_operation != OPERATION_EDIT)
        return 1;
    return writeRow(m_records.at(recordIndex(m_selectedRow)), m_operation);
}

// Prepares a record for sending: size word, channel word and in-use flag. The last two are also
// marked as edited, so that they count as changes of this write.
void IPCamera::addressRow(ByteRecord &record, int channel, bool inUse)
{
    // The device takes a single record by its channel word, and the in-use flag says whether
    // the channel keeps its camera: both are written, the flag only when its meaning changes.
    writeSizeWord(ParamId, channel, record.data(), RecordSize);
    record.setU32(Selector, selectorWord(channel));
    edits().markEdited(ParamId, channel, {Selector, 4});
    // Only zero against nonzero matters: a stored 2 stays 2 while the camera is kept, and becomes
    // 0 on delete.
    if ((record.u8(InUse) != 0) != inUse) {
        record.setU8(InUse, inUse ? 1 : 0);
        edits().markEdited(ParamId, channel, {InUse, 1});
    }
}

// Sends one record for the selected row and returns the write's result; 0 also stands for an edit
// with nothing to send. The record is taken by value because addressRow alters it.
int IPCamera::writeRow(ByteRecord record, OPERATION_FLAG flag)
{
    // The record's index, analog channels included, not the table row.
    const int channel = recordIndex(m_selectedRow);
    if (flag == OPERATION_EDIT) {
        // The dialog gives back the record as read with the operator's changes: none, none
        // to send.
        if (!markChanges(channel, record))
            return 0;
    } else if (flag == OPERATION_ADD) {
        // A new camera: the whole record is the dialog's.
        edits().markEdited(ParamId, channel, {0, RecordSize});
    }
    addressRow(record, channel, flag != OPERATION_DELETE);
    const int result = sendEdits(ParamId, nullptr, record.data(), RecordSize, 1, {channel});
    if (flag == OPERATION_ADD)
        qCDebug(lcConfig) << "ret" << result;
    if (result != 0) {
        reportRefusal();
        return result;
    }
    if (channel < m_records.size())
        m_records[channel] = record;
    queryParam();
    return 0;
}

// Marks each byte that differs from the one read and returns false if none does. A port changed
// from 8000 to 8001 (0x1F40 to 0x1F41) marks one byte of its four. Bytes beyond the end of what
// was read count as changed, so a channel without a read state has its whole record marked.
bool IPCamera::markChanges(int channel, const ByteRecord &record)
{
    const QByteArray read = edits().readBytes(ParamId, channel);
    const QByteArray bytes = record.bytes();
    if (bytes == read)
        return false;
    for (int k = 0; k < bytes.size(); ++k) {
        if (k >= read.size() || read.at(k) != bytes.at(k))
            edits().markEdited(ParamId, channel, {k, 1});
    }
    return true;
}

// Writes the quick-add dialog's cameras in one call. It does not read the table again;
// OnQuickAddClicked does that once the dialog has closed. With nothing changed it returns 0, which
// the dialog can treat as done.
int IPCamera::writeCameras(const QList<int> &channels, QList<ByteRecord> records)
{
    QByteArray batch;
    QList<int> sent;
    for (int k = 0; k < records.size() && k < channels.size(); ++k) {
        ByteRecord &record = records[k];
        const int channel = channels.at(k);
        // The comparison comes before addressRow, so the size and channel words written there do
        // not make an unchanged record look edited.
        if (record.size() != RecordSize || !markChanges(channel, record))
            continue;
        addressRow(record, channel, true);
        batch += record.bytes();
        // The batch and this list grow together: the n-th record in the batch belongs to the n-th
        // channel here.
        sent << channel;
    }
    if (sent.isEmpty())
        return 0;
    return sendEdits(ParamId, nullptr, batch.data(), RecordSize, int(sent.size()), sent);
}

// Names the page by the caption of its button in the frame, or by its own title when it has no
// frame or button there.
void IPCamera::reportRefusal()
{
    QString section = title();
    if (auto *frame = qobject_cast<RemoteSetWidget *>(RemoteConfig::frameOf(this))) {
        if (QPushButton *button = frame->pageButton(CatalogueIndex))
            section = button->text();
    }
    RemoteConfigPages::toast(getText(648) + QLatin1Char(' ') + section + QLatin1Char(' ')
                             + getText(650));
}

// Deletes the cameras of all ticked rows in a single write, then reads the table again.
void IPCamera::OnDeleteClicked()
{
    if (m_channelCount < 1)
        return;
    // On device type 3, a zero unlock byte in the first record protects the PoE rows: with 8
    // ports, ticks on rows 0 to 7 are passed over and row 8 is the first that can be deleted.
    const bool poeGuard = m_deviceType == 3 && m_poePorts > 0 && !m_records.isEmpty()
        && m_records.first().u8(PoeUnlock) == 0;
    QByteArray batch;
    QList<int> channels;
    int count = 0;
    for (int i = 0; i < m_channelCount && i < m_checked.size(); ++i) {
        if (!rowHasRecord(i)) {
            m_checked[i] = 0;
            continue;
        }
        const bool taken = m_checked[i] == 1 && (!poeGuard || i >= m_poePorts);
        if (taken) {
            qCDebug(lcConfig) << "RowChecked[i]" << i << m_checked[i];
            ByteRecord record = m_records.at(recordIndex(i));
            // Clears the in-use flag in a copy; m_records changes only through the query that
            // follows a successful write.
            addressRow(record, recordIndex(i), false);
            batch += record.bytes();
            channels << recordIndex(i);
            ++count;
        }
        m_checked[i] = 0;
    }
    if (count == 0)
        return;
    const int result = sendEdits(ParamId, nullptr, batch.data(), RecordSize, count, channels);
    qCDebug(lcConfig) << "Delete ret" << result;
    if (result != 0) {
        reportRefusal();
        return;
    }
    queryParam();
}

// Hands the dialog the page's camera list and records to choose free channels from. The writer
// captures the page, which is sound because the dialog is local to this call and runs to its end
// here.
void IPCamera::OnQuickAddClicked()
{
    auto *content = new IPCAddQuick(m_pDeviceInfo, m_loginHandle);
    content->setChannelContext(m_hasCamera, m_channelCount, m_poePorts, analogCount());
    content->setChannelRecords(m_records);
    content->setWriter([this](const QList<int> &channels, const QList<ByteRecord> &records) {
        return writeCameras(channels, records);
    });
    Dialog_Base dialog(content, getText(180), this);
    // Other results leave the table as it is, ticks included.
    if (runDialog(dialog) == ResultConfirmed)
        queryParam();
}
