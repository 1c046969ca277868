/*
 * Loads a device header and one record per channel into five lists and writes them back. A query
 * lets the two static callbacks fill m_header and m_records, then calls doChannelComboBoxChanged
 * to show one channel. The lists hold a single channel at a time, so a change of channel first
 * stores them into the record noted by m_previous and then loads the new one. initControls has to
 * run before a query, since it sets the m_cap, m_type and m_hybridKind that decide which records
 * are kept and which lists are used.
 */
#include "RecParaPage.h"

#include "VexaLog.h"

#include "ComboBox.h"
#include "CopyWidget.h"
#include "FormKit.h"
#include "LanguageTable.h"
#include "PageChannels.h"
#include "PageProtocol.h"
#include "QKVAdapter.h"

#include <QDebug>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

using FormKit::showValue;

// A list's value as its record byte; values the list does not offer come back unchanged.
quint8 listValue(const QComboBox *combo)
{
    return quint8(FormKit::valueOf(combo));
}

// Byte offset and width of each setting: the first three lie in a channel record, the last three
// in the header. The same offsets stand as plain numbers in the setU8 and u8 calls below, so both
// places must change together.
const RecordEdits::Field kRecPara602 = {8, 1};
const RecordEdits::Field kRecPara604 = {9, 1};
const RecordEdits::Field kRecPara607Channel = {10, 1};
const RecordEdits::Field kRecPara601 = {4, 1};
const RecordEdits::Field kRecPara603 = {5, 1};
const RecordEdits::Field kRecPara607Device = {6, 1};

// Rows of the form in their order, by label text id.
const int kIds[5] = {602, 603, 604, 607, 601};

int rowOfLabel(int labelId)
{
    for (int k = 0; k < 5; ++k) {
        if (kIds[k] == labelId)
            return k;
    }
    return -1;
}

void fillEntries(QComboBox *combo, const QStringList &texts)
{
    combo->clear();
    combo->addItems(texts);
    combo->setCurrentIndex(0);
}

QStringList minutes(std::initializer_list<int> values)
{
    QStringList out;
    for (int v : values)
        out << QString::number(v) + getText(610);
    return out;
}

} // namespace

RecParaPage::RecParaPage(QWidget *parent)
    : QueriedPage(parent)
{
    setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    m_pInfo->setText(getText(600));
    m_pChannel = new KvComboBox(this);
    m_pChannel->setFixedSize(160, 23);
    m_pCopy = new QPushButton(getText(1490), this);
    m_pCopy->setFixedSize(150, 23);
    m_pForm = new QFormLayout;
    m_pForm->setContentsMargins(8, 8, 8, 8);
    m_pForm->setHorizontalSpacing(10);
    m_pForm->setVerticalSpacing(10);
    auto *channelLabel = new QLabel(getText(1489), this);
    channelLabel->setFixedSize(150, 23);
    auto *channelRow = new QHBoxLayout;
    channelRow->addStretch();
    channelRow->addWidget(m_pChannel);
    channelRow->addSpacing(20);
    channelRow->addWidget(m_pCopy);
    m_pForm->addRow(channelLabel, channelRow);
    for (int k = 0; k < 5; ++k) {
        m_pLabels[k] = new QLabel(getText(kIds[k]), this);
        m_pLabels[k]->setFixedSize(150, 23);
        m_pLists[k] = new ComboBox(this);
        m_pLists[k]->setFixedSize(160, 23);
        m_pForm->addRow(m_pLabels[k], m_pLists[k]);
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(m_pInfo);
    layout->addLayout(m_pForm);
    layout->addStretch();
}

RecParaPage::~RecParaPage()
{
    // The copy window has no parent, so the page has to free it; one already closed has left the
    // QPointer null.
    delete m_pCopyWindow.data();
}

ComboBox *RecParaPage::list(int labelId) const
{
    const int k = rowOfLabel(labelId);
    return k < 0 ? nullptr : m_pLists[k];
}

QLabel *RecParaPage::listLabel(int labelId) const
{
    const int k = rowOfLabel(labelId);
    return k < 0 ? nullptr : m_pLabels[k];
}

// Decides whether setting 607 lives in byte 10 of each channel record or in byte 6 of the header;
// binding, storing and copying must all ask it, or the value would land in the wrong place.
bool RecParaPage::perChannel607() const
{
    return m_model == 2 || m_type == 3;
}

bool RecParaPage::list604Shown() const
{
    return m_type == 3 || m_type == 4 || m_hybridKind == 1;
}

// Takes a row out of the layout but keeps its widgets as hidden children of the page, so list()
// and listLabel() still return them and setParam can still read the list.
void RecParaPage::takeRow(int labelId)
{
    ComboBox *combo = list(labelId);
    // The form hands the row's items back: they are ours to free.
    const QFormLayout::TakeRowResult row = m_pForm->takeRow(combo);
    delete row.labelItem;
    delete row.fieldItem;
    listLabel(labelId)->hide();
    combo->hide();
}

// Maps a list position to the channel number in the entry's data. The two differ once unusable
// channels are left out: with channels 0, 2 and 5 listed, entry 2 gives 5. No selection, or a
// position past the end, gives -1.
int RecParaPage::channelOfEntry(int entry) const
{
    if (entry < 0 || entry >= m_pChannel->count())
        return -1;
    const QVariant data = m_pChannel->itemData(entry);
    return data.isValid() ? data.toInt() : entry;
}

void RecParaPage::initControls()
{
    const DeviceFacts facts = m_pDeviceInfo ? m_pDeviceInfo->facts() : DeviceFacts();
    m_cap = PageChannels::cappedCount(channelCount(), "record parameters");
    m_hybridKind = facts.hybridKind;
    m_analog = m_pDeviceInfo ? m_pDeviceInfo->byte(245) : 0;
    m_model = modelByte();
    m_type = m_deviceType == 6 ? 0 : m_deviceType;
    {
        const QSignalBlocker blocker(m_pChannel);
        m_pChannel->clear();
        for (int i = 0; i < m_cap; ++i) {
            QString text = PageChannels::channelText(i);
            if (m_hybridKind != 0 && i >= m_analog)
                text += QStringLiteral("-IP");
            m_pChannel->addItem(text, i);
        }
        m_pChannel->setCurrentIndex(0);
    }
    fillEntries(list(601), {getText(608), getText(609)});
    fillEntries(list(603), minutes({15, 30, 45, 60}));
    if (facts.byte228 & 0x20)
        takeRow(603);
    fillEntries(list(604), {getText(605), getText(606)});
    if (!list604Shown())
        takeRow(604);
    fillEntries(list(607), {getText(1493), getText(1494)});
    fillEntries(list(602), {getText(1493), getText(1494)});
    if (m_type == 4) {
        m_pCopy->hide();
        listLabel(607)->hide();
        list(607)->hide();
        fillEntries(list(603), minutes({5, 10, 15}));
    }
    connect(m_pChannel, &QComboBox::currentIndexChanged, this,
            &RecParaPage::doChannelComboBoxChanged, Qt::UniqueConnection);
    connect(m_pCopy, &QPushButton::clicked, this, &RecParaPage::copyWindows,
            Qt::UniqueConnection);
    bindInputs();
}

// Ties each list to its bytes in the header or in the shown record. query() calls it again because
// modelByte() is read anew there and can move setting 607 between the two.
void RecParaPage::bindInputs()
{
    using Kind = RecordEdits::Kind;
    const int header = RecordEdits::Header;
    const int shown = RecordEdits::ShownItem;
    edits().addSelector(m_pChannel);
    bindField(list(601), ParamId, header, kRecPara601, Kind::List);
    bindField(list(603), ParamId, header, kRecPara603, Kind::List);
    bindField(list(602), ParamId, shown, kRecPara602, Kind::List);
    bindField(list(604), ParamId, shown, kRecPara604, Kind::List);
    if (perChannel607())
        bindField(list(607), ParamId, shown, kRecPara607Channel, Kind::List);
    else
        bindField(list(607), ParamId, header, kRecPara607Device, Kind::List);
}


// Gets the page as its user pointer. The header's bytes are copied, so nothing refers to data
// after the return.
void RecParaPage::onHeader(const void *data, void *user)
{
    auto *page = static_cast<RecParaPage *>(user);
    if (!page || !data)
        return;
    page->m_header.assign(QByteArray(static_cast<const char *>(data), HeaderSize));
    showValue(page->list(601), page->m_header.u8(4));
    showValue(page->list(603), page->m_header.u8(5));
    if (!(page->m_model == 2 && page->m_type == 3))
        showValue(page->list(607), page->m_header.u8(6));
}

// Appends one record per call, so the order of calls gives the channel number. Records past m_cap
// are dropped.
void RecParaPage::onChannelRecord(const void *data, void *user)
{
    auto *page = static_cast<RecParaPage *>(user);
    if (!page || !data || page->m_records.size() >= page->m_cap)
        return;
    page->m_records.append(
        ByteRecord::fromBytes(QByteArray(static_cast<const char *>(data), RecordSize)));
}

void RecParaPage::doChannelComboBoxChanged()
{
    update();
    const int n = m_pChannel->currentIndex();
    if (m_records.isEmpty()) {
        m_previous = n;
        return;
    }
    // The lists still show the channel that was left. Going from entry 1 to entry 3 stores them
    // into the record of entry 1, then loads that of entry 3. With the position unchanged, as
    // after a query, storing is skipped and the fresh record survives.
    if (n != m_previous) {
        const int from = channelOfEntry(m_previous);
        if (from >= 0 && from < m_records.size()) {
            ByteRecord &r = m_records[from];
            r.setU8(8, listValue(list(602)));
            // Settings the page neither shows nor loads go back as the device sent them.
            if (list604Shown())
                r.setU8(9, listValue(list(604)));
            if (perChannel607())
                r.setU8(10, listValue(list(607)));
        }
    }
    const int to = channelOfEntry(n);
    edits().showItem(ParamId, qMax(0, to));
    if (to >= 0 && to < m_records.size()) {
        const ByteRecord &r = m_records[to];
        showValue(list(602), r.u8(8));
        if (list604Shown())
            showValue(list(604), r.u8(9));
        if (perChannel607())
            showValue(list(607), r.u8(10));
    }
    m_previous = n;
}

int RecParaPage::query(bool defaults)
{
    m_model = modelByte();
    // Emptied before the read because onChannelRecord appends and counts against m_cap; leftovers
    // would take the places of the new records.
    m_records.clear();
    m_header.clear();
    m_header.setU32(0, HeaderSize);
    PageChannels::RecordQuery query;
    query.paramId = ParamId;
    query.headerSize = HeaderSize;
    query.header = &RecParaPage::onHeader;
    query.itemSize = RecordSize;
    query.item = &RecParaPage::onChannelRecord;
    query.user = this;
    const int result = PageChannels::queryRecords(this, m_loginHandle, query, defaults);
    if (result != 0)
        return result;
    if (!defaults && (m_type == 3 || m_hybridKind == 1)) {
        const QSignalBlocker blocker(m_pChannel);
        // Taken before clear(), and as a channel number rather than a position, because positions
        // shift when channels are left out.
        const int noted = qMax(0, channelOfEntry(m_previous));
        m_pChannel->clear();
        m_channelMask = 0;
        const QVector<KVChannelStatus> *status = m_channelStatusTable;
        for (int i = 0; i < m_cap; ++i) {
            QString text;
            if (m_type != 3) {
                // Channels past the analog ones are numbered from 1 again: with m_analog at 16,
                // index 16 gives 16 - 16 + 1 = 1.
                text = i < m_analog ? PageChannels::channelText(i)
                                    : getText(527) + QLatin1Char(' ') + getText(1487)
                                          + QString::number(i - m_analog + 1);
            } else {
                // A channel without a status entry counts as usable; one with an entry needs state
                // 2.
                const bool usable = !status || i >= status->size() || status->at(i).state == 2;
                if (!usable)
                    continue;
                text = PageChannels::channelText(i);
            }
            m_pChannel->addItem(text, i);
            m_channelMask |= quint64(1) << i;
        }
        int select = -1;
        // Returns to the channel shown before if it is still listed, otherwise to the first entry,
        // or to no selection when the list is empty.
        if (m_channelMask & (quint64(1) << noted))
            select = m_pChannel->findData(noted);
        if (select < 0 && m_pChannel->count() > 0)
            select = 0;
        m_pChannel->setCurrentIndex(select);
        // Set to the new position so that the doChannelComboBoxChanged() call below does not store
        // the old list values into the records just read.
        m_previous = select;
        qCDebug(lcConfig) << "m_nPreSel" << select;
    } else if (!defaults) {
        m_channelMask = ~quint64(0);
    }
    bindInputs();
    edits().setRead(ParamId, RecordEdits::Header, m_header.bytes());
    edits().setReadItems(ParamId, PageChannels::joined(m_records), RecordSize);
    doChannelComboBoxChanged();
    RemoteConfig::setPageReady(true);
    setEnabled(true);
    return 0;
}

int RecParaPage::setParam()
{
    // Save needs exactly one record per channel; after a failed or incomplete read it returns 1
    // without sending.
    if (m_records.size() != m_cap || m_cap == 0)
        return 1;
    if (!checkEdits())
        return SaveRefused;
    update();
    const int channel = channelOfEntry(m_pChannel->currentIndex());
    // With no channel selected r stays null: no record is updated, but the header still is.
    ByteRecord *r = channel >= 0 && channel < m_records.size() ? &m_records[channel] : nullptr;
    if (r) {
        r->setU8(8, listValue(list(602)));
        if (list604Shown())
            r->setU8(9, listValue(list(604)));
    }
    m_header.setU8(4, listValue(list(601)));
    m_header.setU8(5, listValue(list(603)));
    if (perChannel607()) {
        if (r)
            r->setU8(10, listValue(list(607)));
    } else {
        m_header.setU8(6, listValue(list(607)));
    }
    return PageChannels::saveRecords(this, ParamId, &m_header, m_records);
}

void RecParaPage::copyWindows()
{
    if (m_records.size() != m_cap || m_cap == 0)
        return;
    openCopyWindow(m_cap, channelOfEntry(m_pChannel->currentIndex()));
}

void RecParaPage::clickCopyButtonOk()
{
    CopyWidget *w = m_pCopyWindow;
    if (!w)
        return;
    if (m_cap == 0) {
        w->close();
        return;
    }
    for (int i = 0; i < w->channelCount; ++i) {
        if (w->isChannelChecked(i))
            PageChannels::postModified(this);
    }
    w->collectResult();
    const int selected = channelOfEntry(m_pChannel->currentIndex());
    for (int i = 0; i < qMin(w->channelCount, int(m_records.size())); ++i) {
        // The mask holds 32 channels a word: channel 37 is bit 5 of word 1. The shown channel is
        // skipped because its values are already in the lists, which setParam stores.
        if (i == selected || !(w->resultMask[i / 32] & (1u << (i % 32))))
            continue;
        m_records[i].setU8(8, listValue(list(602)));
        // No control of this channel was edited, so the field has to be marked by hand; Save takes
        // only changed fields from the page's copy.
        edits().markEdited(ParamId, i, kRecPara602);
        if (list604Shown()) {
            m_records[i].setU8(9, listValue(list(604)));
            edits().markEdited(ParamId, i, kRecPara604);
        }
        if (perChannel607()) {
            m_records[i].setU8(10, listValue(list(607)));
            edits().markEdited(ParamId, i, kRecPara607Channel);
        }
    }
    w->close();
}
