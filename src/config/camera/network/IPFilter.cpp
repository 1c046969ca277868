/*
 * Reads the address filter into a table, lets the operator edit the rows there, and builds the
 * list to send from those rows. The adapter's callbacks collect the header and the entries, and
 * fillTable shows them. Each row's number cell remembers which entry of m_entries it came from and
 * whether it was edited, so setParam can reuse the device's own bytes. m_rowCount is kept equal to
 * the table's row count by the fill, Add and Delete. setParam needs a successful queryParam first,
 * and after a good send it makes the sent list the new starting point.
 */
#include "IPFilter.h"

#include "EnterKey.h"
#include "ComboBox.h"
#include "FormKit.h"
#include "IpFilterRules.h"
#include "LanguageTable.h"
#include "PageChannels.h"
#include "PageProtocol.h"
#include "QKVAdapter.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <QtEndian>

namespace {

// On a row's number cell: the read entry the row shows (-1: added), and whether the operator
// changed its address or its box.
constexpr int OriginRole = Qt::UserRole + 1;
constexpr int EditedRole = Qt::UserRole + 2;

} // namespace

IPFilter::IPFilter(QWidget *parent)
    : ParamDlg(parent)
{
    setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    m_pInfo->setText(getText(1936));
    m_pTable = new QTableWidget(0, 3, this);
    // The table takes the height the page leaves it: a fixed 450 pixels under the wrapped
    // explanation reached past the page's bottom edge.
    m_pTable->setMinimumHeight(200);
    m_pTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    auto *label = new QLabel(getText(1937), this);
    label->setFixedSize(80, 23);
    m_pMode = new ComboBox(this);
    m_pMode->setFixedSize(250, 23);
    m_pAdd = new QPushButton(getText(1627), this);
    m_pAdd->setFixedSize(80, 23);
    m_pDelete = new QPushButton(getText(1629), this);
    EnterKey::keepOff(m_pDelete);
    m_pDelete->setFixedSize(80, 23);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(0);
    layout->addSpacing(10);
    layout->addWidget(m_pInfo);
    layout->addSpacing(10);
    auto *modeRow = new QHBoxLayout;
    modeRow->addSpacing(10);
    modeRow->addWidget(label);
    modeRow->addSpacing(30);
    modeRow->addWidget(m_pMode);
    modeRow->addStretch();
    layout->addLayout(modeRow);
    layout->addSpacing(10);
    auto *buttons = new QHBoxLayout;
    buttons->addSpacing(100);
    buttons->addWidget(m_pAdd);
    buttons->addSpacing(200);
    buttons->addWidget(m_pDelete);
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->addSpacing(10);
    layout->addWidget(m_pTable, 1);

    connect(m_pAdd, &QPushButton::clicked, this, &IPFilter::OnBtnAddClicked);
    connect(m_pDelete, &QPushButton::clicked, this, &IPFilter::OnBtnDelClicked);
    connect(m_pTable, &QTableWidget::cellDoubleClicked, this, &IPFilter::OnTableItemChanged);
    // Ticking a box or typing an address is an edit too (the fill blocks these signals).
    connect(m_pTable, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        // setData raises itemChanged again, this time for the number cell. The nested call finds
        // the flag already true, and setData then returns without a signal, so the recursion ends
        // there.
        if (QTableWidgetItem *number = m_pTable->item(item->row(), 0))
            number->setData(EditedRole, true);
    });
    connect(m_pTable, &QTableWidget::itemChanged, this, &IPFilter::OnTableItemChanged);
    bindField(m_pMode, ParamId, RecordEdits::Header, {4, 1}, RecordEdits::Kind::List);
}

void IPFilter::initControls()
{
    m_pMode->clear();
    for (int id : {1938, 1939, 1940})
        m_pMode->addItem(getText(id));
    m_pMode->setCurrentIndex(0);
    m_pTable->setHorizontalHeaderLabels({getText(164), getText(355), getText(1494)});
    m_pTable->horizontalHeader()->show();
    m_pTable->verticalHeader()->hide();
    m_pTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pTable->setEditTriggers(QAbstractItemView::DoubleClicked);
}

// Query callback; `user` is the page that queryParam put into the request. It copies HeaderSize
// bytes, so `data` must hold that many and need not outlive the call.
void IPFilter::copyHeader(const void *data, void *user)
{
    if (data && user) {
        static_cast<IPFilter *>(user)->m_header.assign(
            QByteArray(static_cast<const char *>(data), IpFilterRules::HeaderSize));
    }
}

// Query callback that adds one entry per call. The position in m_entries becomes the row's origin,
// so entries must not be reordered while the table shows them.
void IPFilter::appendEntry(const void *data, void *user)
{
    if (data && user) {
        static_cast<IPFilter *>(user)->m_entries.append(
            QByteArray(static_cast<const char *>(data), IpFilterRules::EntrySize));
    }
}

int IPFilter::queryParam()
{
    // appendEntry only appends, so without this a second query would list the old entries again
    // before the new ones.
    m_header.clear();
    m_entries.clear();
    ParamSelector selector = {};
    selector.size = sizeof(ParamSelector);
    for (quint32 &word : selector.mask)
        word = 0xFFFFFFFFu;
    ParamQueryRequest request;
    request.paramId = ParamId;
    request.selector = &selector;
    request.headerSize = IpFilterRules::HeaderSize;
    request.headerCallback = &IPFilter::copyHeader;
    request.itemSize = IpFilterRules::EntrySize;
    request.itemCallback = &IPFilter::appendEntry;
    request.user = this;
    const int result = QKVAdapterQueryParam(m_loginHandle, &request);
    if (result != 0)
        return result;
    // The callbacks have done their work by the time the query returns, so the header can be used
    // at once.
    FormKit::showValue(m_pMode, m_header.u8(4));
    edits().setRead(ParamId, RecordEdits::Header, m_header.bytes());
    fillTable();
    m_queryOk = true;
    RemoteConfig::setPageReady(true);
    return 0;
}

// Both callers block the table's signals. Without that, setting the address and box cells would
// raise itemChanged and mark a freshly read row as edited. setItem gives the items to the table,
// which deletes the ones they replace.
void IPFilter::setRow(int row, const QString &address, bool enabled, int origin)
{
    auto *number = new QTableWidgetItem(QString::number(row + 1));
    number->setTextAlignment(Qt::AlignCenter);
    number->setFlags(Qt::ItemIsEnabled);
    number->setData(OriginRole, origin);
    // An added row has no entry to fall back on, so it counts as edited from the start.
    number->setData(EditedRole, origin < 0);
    m_pTable->setItem(row, 0, number);
    auto *text = new QTableWidgetItem(address);
    text->setTextAlignment(Qt::AlignCenter);
    text->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
    m_pTable->setItem(row, 1, text);
    auto *box = new QTableWidgetItem;
    box->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    box->setCheckState(enabled ? Qt::Checked : Qt::Unchecked);
    m_pTable->setItem(row, 2, box);
}

// Shows the entries up to the end of the list. Entry i lands on row i, so every origin equals its
// row until a Delete moves rows up. Entries beyond the end get no row and so are not part of what
// setParam builds.
void IPFilter::fillTable()
{
    const QSignalBlocker blocker(m_pTable);
    m_rowCount = IpFilterRules::listedCount(m_entries);
    m_pTable->setRowCount(m_rowCount);
    for (int i = 0; i < m_rowCount; ++i)
        setRow(i, IpFilterRules::addressText(m_entries[i]), quint8(m_entries[i][12]) != 0, i);
}

void IPFilter::OnBtnAddClicked()
{
    {
        // Blocked for the insertion only; the modified notice below is posted explicitly instead.
        const QSignalBlocker blocker(m_pTable);
        m_pTable->insertRow(m_rowCount);
        // The empty address is a placeholder: setParam refuses it, so the row must be filled in or
        // deleted before a Save can succeed.
        setRow(m_rowCount, QString(), false, -1);
        ++m_rowCount;
    }
    PageChannels::postModified(this);
}

void IPFilter::OnBtnDelClicked()
{
    const int row = m_pTable->currentRow();
    // currentRow is -1 when no cell is current.
    if (row < 0 || row >= m_pTable->rowCount())
        return;
    // m_entries is left alone. The remaining rows find their bytes through OriginRole, and
    // dropping an entry here would shift those indexes.
    m_pTable->removeRow(row);
    --m_rowCount;
    PageChannels::postModified(this);
}

void IPFilter::OnTableItemChanged()
{
    PageChannels::postModified(this);
}

// Composes every row first and sends afterwards, so one bad address stops the whole Save with
// nothing sent. The cursor moves to that cell, and the hint is set on both the cell and the table.
int IPFilter::setParam()
{
    if (!m_loginHandle || !m_queryOk)
        return 1;
    // Checked before anything is sent: a zero first byte would end the device's list and
    // drop the rows after it, and a part above 255 would be stored as another address.
    QVector<QByteArray> entries;
    // A cell's tip is no edit of its row.
    const QSignalBlocker tips(m_pTable);
    for (int i = 0; i < m_rowCount; ++i) {
        QTableWidgetItem *text = m_pTable->item(i, 1);
        quint8 address[4] = {};
        // A missing cell is read as an empty address and refused like one.
        if (!IpFilterRules::parseAddress(text ? text->text() : QString(), address)) {
            m_pTable->setCurrentCell(i, 1);
            if (text)
                text->setToolTip(getText(371));
            m_pTable->setToolTip(getText(371));
            return 1;
        }
        if (text)
            text->setToolTip(QString());
        QTableWidgetItem *box = m_pTable->item(i, 2);
        const QByteArray made =
            IpFilterRules::makeEntry(i, address, box && box->checkState() == Qt::Checked);
        const QTableWidgetItem *number = m_pTable->item(i, 0);
        const int origin = number ? number->data(OriginRole).toInt() : -1;
        // Added rows, and rows whose entry is absent or not 16 bytes long, go out as newly made
        // entries.
        if (origin < 0 || origin >= m_entries.size()
            || m_entries[origin].size() != IpFilterRules::EntrySize) {
            entries.append(made);
            continue;
        }
        // A row the operator left alone goes back as the device sent it; an edited one takes
        // its address and box whole; one that moved up takes its new row bit.
        QByteArray entry = m_entries[origin];
        // The five bytes from 8 are the address and the enabled flag. The size word and bytes 13
        // to 15 keep what the device sent.
        if (number->data(EditedRole).toBool())
            entry.replace(8, 5, made.mid(8, 5));
        // For example, after row 0 is deleted, the entry read at index 2 sits on row 1, and its
        // row word changes from 4 to 2.
        if (origin != i)
            entry.replace(4, 4, made.mid(4, 4));
        entries.append(entry);
    }
    m_pTable->setToolTip(QString());
    // Changed in a copy, so m_header keeps the read mode if the send fails.
    ByteRecord header = m_header;
    header.setU8(4, quint8(FormKit::valueOf(m_pMode)));
    // The rows were composed above from the entries they show, which moved with Delete: each
    // goes out as composed.
    QByteArray items;
    // The entries are laid end to end, 16 bytes apiece, and marked under their new index k, not
    // under the index they were read at.
    for (int k = 0; k < entries.size(); ++k) {
        items.append(entries[k]);
        edits().markEdited(ParamId, k, {0, IpFilterRules::EntrySize});
    }
    const int result = sendEdits(ParamId, &header, items.data(), IpFilterRules::EntrySize,
                                 int(entries.size()));
    // The sent list becomes the read one. Refilling the table renumbers the rows, sets each origin
    // to its row and clears the edited flags, so the next Save compares against what was just
    // sent.
    if (result == 0) {
        m_header = header;
        m_entries = entries;
        fillTable();
    }
    return result;
}
