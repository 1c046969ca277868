/*
 * Lists the device's disks and lets the operator change one byte of the header that comes with
 * them. A query empties the table and the kept header, then queryRecords hands the header to
 * onHeader and each disk to onDisk, with the page itself as the user pointer. The header has to
 * come before the disks, because a flag in it decides how onDisk numbers them. The kept header is
 * also what setParam starts from, so a save needs a header read first.
 */
#include "HDDPage.h"

#include "ComboBox.h"
#include "FormKit.h"
#include "KVConfig.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "PageChannels.h"
#include "PageProtocol.h"
#include "QKVAdapter.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Text ids of the column headings, in the order in which onDisk builds its cells; the table is
// created with the same five columns.
const int kHeaders[5] = {164, 165, 166, 167, 168};

// Gives a blank for a state outside 1 to 5, so an unknown state still gets its row. State 0 does
// not arrive here, as onDisk drops such disks.
QString stateText(quint64 state)
{
    switch (state) {
    case 1: return getText(170);
    case 2: return getText(1495);
    case 3: return getText(1791);
    case 4: return getText(1796);
    case 5: return getText(1795);
    default: return QString();
    }
}

} // namespace

HDDPage::HDDPage(QWidget *parent)
    : ParamDlg(parent)
{
    setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    m_pInfo->setText(getText(160));
    m_pOverwriteLabel = new QLabel(getText(161), this);
    m_pOverwrite = new ComboBox(this);
    m_pOverwrite->setFixedSize(180, 23);
    m_pTable = new QTableWidget(0, 5, this);
    m_pTable->setFixedHeight(450);
    auto *row = new QHBoxLayout;
    row->addSpacing(10);
    row->addWidget(m_pOverwriteLabel);
    row->addSpacing(20);
    row->addWidget(m_pOverwrite);
    row->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(m_pInfo);
    layout->addSpacing(10);
    layout->addLayout(row);
    layout->addSpacing(10);
    layout->addWidget(m_pTable);
    layout->addStretch();
    // Ties the list to one byte at offset 4 of the header, the same byte onHeader shows and
    // setParam writes; the three must stay in step.
    bindField(m_pOverwrite, ParamId, RecordEdits::Header, {4, 1}, RecordEdits::Kind::List);
}

// The order of the tests decides the list. On a havisk device of type 0, bit 0x20 clear gives the
// list ending in 1530, 1531, and bit set falls through to the one ending in 1530, 163. For other
// types without jorn the bit works the other way: set gives the list with 1527 and 1529, clear
// gives the last one. Type 4 ignores the bit and both flags.
QList<int> HDDPage::overwriteTexts(int deviceType, quint8 byte228, bool havisk, bool jorn)
{
    const bool bit5 = byte228 & 0x20;
    if (deviceType == 4)
        return {1497, 162};
    if (havisk && deviceType == 0 && !bit5)
        return {1492, 162, 1525, 1527, 1528, 1529, 1530, 1531};
    if ((havisk && deviceType == 0) || jorn)
        return {1492, 162, 1525, 1526, 1527, 1528, 1530, 163};
    if (bit5)
        return {1492, 162, 1525, 1527, 1528, 1529, 1530, 1531};
    return {1492, 162, 1520, 1522, 1525, 1528, 1530, 1531};
}

QString HDDPage::capacityText(quint64 kilobytes)
{
    // Both shifts round down: 1,500,000 kB gives 1 here and shows as "1G", while 1,000,000 kB
    // gives 0 here and shows as "976M". Anything under 1024 kB shows as "0M".
    const quint64 g = kilobytes >> 20;
    if (g != 0)
        return QString::number(g) + QLatin1Char('G');
    return QString::number(kilobytes >> 10) + QLatin1Char('M');
}

void HDDPage::initControls()
{
    // Without device info or a configuration, default facts and false flags choose the list, so
    // the page can still be set up.
    const DeviceFacts facts = m_pDeviceInfo ? m_pDeviceInfo->facts() : DeviceFacts();
    KVConfig *config = Model_ServiceLocator::getConfig();
    // Type 6 gets the same list as type 0.
    const int type = m_deviceType == 6 ? 0 : m_deviceType;
    m_pOverwrite->clear();
    for (int id : overwriteTexts(type, facts.byte228, config && config->isHavisk(),
                                 config && config->isJorn())) {
        m_pOverwrite->addItem(getText(id));
    }
    m_pOverwrite->setCurrentIndex(0);
    if (type == 4)
        m_pOverwriteLabel->setText(QStringLiteral("SD Card Overwrite"));
    resetTable();
    m_pTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pTable->horizontalHeader()->setStretchLastSection(true);
}

void HDDPage::resetTable()
{
    m_pTable->clearContents();
    // Dropping the rows matters as well as clearing the cells: onDisk appends at rowCount() and
    // derives disk numbers from it, so leftover rows would shift both.
    m_pTable->setRowCount(0);
    QStringList headers;
    for (int id : kHeaders)
        headers << getText(id);
    m_pTable->setHorizontalHeaderLabels(headers);
    m_pTable->horizontalHeader()->show();
    m_pTable->verticalHeader()->hide();
}

void HDDPage::onHeader(const void *data, void *user)
{
    auto *page = static_cast<HDDPage *>(user);
    if (!page || !data)
        return;
    // Copies HeaderSize bytes out of the buffer, so the data must hold at least 528 bytes.
    const ByteRecord header =
        ByteRecord::fromBytes(QByteArray(static_cast<const char *>(data), HeaderSize));
    FormKit::showValue(page->m_pOverwrite, header.u8(4));
    // Must be set before the first disk arrives, as onDisk reads it to choose between counting
    // rows and reading the mask.
    page->m_numbered = header.u8(6) != 0;
    page->m_header = header;
}

void HDDPage::onDisk(const void *data, void *user)
{
    auto *page = static_cast<HDDPage *>(user);
    if (!page || !data)
        return;
    const ByteRecord disk =
        ByteRecord::fromBytes(QByteArray(static_cast<const char *>(data), RecordSize));
    const quint64 state = disk.u64(8);
    // An entry with state 0 gets no row and uses up no number: with counted numbering, states 1,
    // 0, 1 show as disks 1 and 2.
    if (state == 0)
        return;
    QTableWidget *table = page->m_pTable;
    const int row = table->rowCount();
    table->insertRow(row);
    int number = row + 1;
    if (!page->m_numbered) {
        // A mask without a set bit leaves the disk unnumbered rather than guessing one.
        const quint32 mask = disk.u32(4);
        // The lowest set bit gives the number, counted from 1: mask 0x4 has two trailing zero
        // bits, so the disk is number 3. The zero test comes first because an empty mask would
        // count as 32 zero bits and give 33.
        number = mask ? qCountTrailingZeroBits(mask) + 1 : 0;
    }
    // The order must match kHeaders. The capacity at offset 24 comes before the one at offset 16,
    // the reverse of their order in the record.
    const QStringList cells = {number > 0 ? QString::number(number) : QString(),
                               stateText(state), capacityText(disk.u64(24)),
                               capacityText(disk.u64(16)),
                               QString::number(disk.u64(32)) + getText(171)};
    for (int c = 0; c < cells.size(); ++c)
        table->setItem(row, c, new QTableWidgetItem(cells.at(c)));
}

int HDDPage::query(bool defaults)
{
    resetTable();
    // Drops the header of an earlier read, so that a failed query cannot leave setParam an
    // outdated one to send.
    m_header = ByteRecord();
    PageChannels::RecordQuery query;
    query.paramId = ParamId;
    query.headerSize = HeaderSize;
    query.header = &HDDPage::onHeader;
    query.itemSize = RecordSize;
    query.item = &HDDPage::onDisk;
    query.allChannels = false;
    query.user = this;
    const int result = PageChannels::queryRecords(this, m_loginHandle, query, defaults);
    if (result != 0)
        return result;
    // Only a header that actually arrived becomes the baseline for edits; a read can succeed
    // without delivering one.
    if (m_header.size() == HeaderSize)
        edits().setRead(ParamId, RecordEdits::Header, m_header.bytes());
    RemoteConfig::setPageReady(true);
    setEnabled(true);
    return result;
}

int HDDPage::queryParam()
{
    return query(false);
}

int HDDPage::queryDefaultParam()
{
    const int result = query(true);
    // Defaults count as a change to be saved only when they were really read.
    if (result == 0)
        PageChannels::postModified(this);
    return result;
}

int HDDPage::setParam()
{
    // Only the overwrite choice changes: the rest of the header goes back as the device sent
    // it (a zeroed header would reset the device's other disk settings).
    if (m_header.size() != HeaderSize)
        return 1;
    // The change is made on a copy, so m_header still holds the device's bytes when both are
    // passed to sendHeaderEdits.
    ByteRecord working = m_header;
    writeSizeWord(ParamId, RecordEdits::Header, working.data(), HeaderSize);
    working.setU8(4, quint8(FormKit::valueOf(m_pOverwrite)));
    return sendHeaderEdits(ParamId, working, &m_header);
}
