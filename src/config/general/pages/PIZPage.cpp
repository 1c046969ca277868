/*
 * Shows and saves one serial-line record per channel, with a single set of lists standing for the
 * selected channel. A query fills m_records and loads the shown channel; changing the channel
 * stores the lists into the old record, then loads the new one. m_previous names the entry whose
 * values the lists hold, so it must stay in step with the selection. Saving composes the records
 * with the tracked edits, looks for address clashes and sends them. A copy alters only the records
 * and the edit marks, and reaches the device with the next save. initControls must run before a
 * query, since it sets m_cap and m_type.
 */
#include "PIZPage.h"

#include "ComboBox.h"
#include "CopyWidget.h"
#include "FormKit.h"
#include "KvComboBox.h"
#include "LanguageTable.h"
#include "Model_MsgHelper.h"
#include "Model_ServiceLocator.h"
#include "PageChannels.h"
#include "PageProtocol.h"
#include "PageQuestion.h"
#include "QKVAdapter.h"
#include "RemoteConfigPages.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// Indexed by List, so the order must follow that enum: entry 0 belongs to Option1835, entry 1 to
// Protocol.
const int kListLabelIds[PIZPage::ListCount] = {1835, 373, 374, 375, 376, 377, 378, 379};
// Record offsets of the lists that hold an index.
constexpr int kBaud = 9, kDataBits = 10, kStopBits = 11, kParity = 12, kLineEnable = 13;
// The protocol is kept as a code, not as a list position. The option owns only the top two bits of
// byte 15, and the address takes four bytes, 16 to 19.
constexpr int kProtocol = 8, kOption = 15, kAddress = 16;

// Prefers the configuration pages' own toast, falls back to the message helper, and shows nothing
// when neither is there.
void toast(const QString &text)
{
    if (RemoteConfigPages *pages = Model_ServiceLocator::getRemoteConfigPages())
        pages->showToast(text);
    else if (Model_MsgHelper *toasts = Model_ServiceLocator::getMsgHelper())
        toasts->showText(text);
}

} // namespace

PIZPage::PIZPage(QWidget *parent)
    : QueriedPage(parent)
{
    setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    m_pInfo->setText(getText(372));
    m_pChannel = new KvComboBox(this);
    m_pChannel->setFixedSize(160, 23);
    m_pCopy = new QPushButton(getText(1490), this);
    m_pCopy->setFixedSize(160, 23);
    auto *form = new QFormLayout;
    form->setContentsMargins(8, 8, 8, 8);
    form->setHorizontalSpacing(83);
    form->setVerticalSpacing(10);
    auto *channelRow = new QHBoxLayout;
    channelRow->addWidget(m_pChannel);
    channelRow->addSpacing(20);
    channelRow->addWidget(m_pCopy);
    channelRow->addStretch();
    form->addRow(new QLabel(getText(1489), this), channelRow);
    for (int k = 0; k < ListCount; ++k) {
        m_pLabels[k] = new QLabel(getText(kListLabelIds[k]), this);
        m_pLists[k] = new ComboBox(this);
        m_pLists[k]->setFixedSize(160, 23);
        form->addRow(m_pLabels[k], m_pLists[k]);
    }
    // Hidden until initControls knows the device type; only type 3 shows this row.
    m_pLabels[Option1835]->hide();
    m_pLists[Option1835]->hide();
    auto *rows = new QHBoxLayout;
    rows->addSpacing(50);
    rows->addLayout(form);
    rows->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(m_pInfo);
    layout->addSpacing(30);
    layout->addLayout(rows);
    layout->addStretch();

    using Kind = RecordEdits::Kind;
    const int shown = RecordEdits::ShownItem;
    // Offset and width tie each list to its bytes in the record. The binding names the shown item
    // rather than a channel, so a channel change has to be followed by showItem.
    const struct { List list; int offset; int width; } fields[] = {
        {Option1835, kOption, 1}, {Protocol, kProtocol, 1}, {Baud, kBaud, 1},
        {DataBits, kDataBits, 1}, {StopBits, kStopBits, 1}, {Parity, kParity, 1},
        {Enable, kLineEnable, 1}, {Address, kAddress, 4}};
    for (const auto &f : fields)
        bindField(m_pLists[f.list], ParamId, shown, {f.offset, f.width}, Kind::List);
    edits().addSelector(m_pChannel);
}

PIZPage::~PIZPage()
{
    delete m_pCopyWindow.data();
}

// Translates a list position into a channel number through the item data, or takes the position
// itself when the item has none. The two differ once channels are left out: with channels 0 and 3
// listed, entry 1 is channel 3. Gives -1 when nothing is selected.
int PIZPage::channelOfEntry(int entry) const
{
    if (entry < 0 || entry >= m_pChannel->count())
        return -1;
    const QVariant data = m_pChannel->itemData(entry);
    return data.isValid() ? data.toInt() : entry;
}

void PIZPage::initControls()
{
    const DeviceFacts facts = m_pDeviceInfo ? m_pDeviceInfo->facts() : DeviceFacts();
    m_type = m_deviceType == 6 ? 0 : m_deviceType;
    m_cap = PageChannels::cappedCount(channelCount(), "PTZ");
    const int analog = m_pDeviceInfo ? m_pDeviceInfo->byte(245) : 0;
    // A hybrid device lists only its analog channels: byte 245 at 4 and a cap of 16 give four
    // entries. m_cap stays 16, and setParam expects that many records.
    const int listed = facts.hybridKind != 0 ? qMin(analog, m_cap) : m_cap;
    {
        const QSignalBlocker blocker(m_pChannel);
        m_pChannel->clear();
        for (int i = 0; i < listed; ++i)
            m_pChannel->addItem(PageChannels::channelText(i), i);
        m_pChannel->setCurrentIndex(listed > 0 ? 0 : -1);
    }
    ComboBox *protocol = m_pLists[Protocol];
    protocol->clear();
    protocol->addItem(getText(380), 0);
    protocol->addItem(getText(381), 1);
    const quint8 byte247 = m_pDeviceInfo ? m_pDeviceInfo->byte(247) : 0;
    // COAX has code 3 but sits at position 2, so this list is stored and shown by code.
    if (byte247 & 0x08)
        protocol->addItem(QStringLiteral("COAX"), 3);
    protocol->setCurrentIndex(0);
    // The records hold positions in these five lists, so the order of the texts is part of the
    // format: the first entry stands for 0.
    FormKit::fillTexts(m_pLists[Baud], {382, 383, 384, 385});
    FormKit::fillTexts(m_pLists[DataBits], {391, 390, 389, 388});
    FormKit::fillTexts(m_pLists[StopBits], {386, 387});
    FormKit::fillTexts(m_pLists[Parity], {392, 393, 394, 395, 396});
    FormKit::fillTexts(m_pLists[Enable], {1493, 1494});
    // Byte 15's top two bits: 1 and 2 are listed.
    m_pLists[Option1835]->clear();
    m_pLists[Option1835]->addItem(getText(1836), 1);
    m_pLists[Option1835]->addItem(getText(1837), 2);
    m_pLists[Address]->clear();
    for (int a = 1; a <= 255; ++a)
        m_pLists[Address]->addItem(QString::number(a), a);
    m_pLists[Address]->setCurrentIndex(0);
    const bool nvr = m_type == 3;
    m_pLabels[Option1835]->setVisible(nvr);
    m_pLists[Option1835]->setVisible(nvr);
    // The unique connections let initControls run again without a slot being called twice for one
    // signal.
    connect(m_pChannel, &QComboBox::currentIndexChanged, this,
            &PIZPage::doChannelComboBoxChanged, Qt::UniqueConnection);
    connect(m_pCopy, &QPushButton::clicked, this, &PIZPage::copyWindows, Qt::UniqueConnection);
}

// Writes the six one-byte fields that a copy shares. markLineCopied must name the same six
// offsets, or a copied value would go unmarked.
void PIZPage::storeLine(ByteRecord &r) const
{
    r.setU8(kBaud, quint8(FormKit::valueOf(m_pLists[Baud])));
    r.setU8(kParity, quint8(FormKit::valueOf(m_pLists[Parity])));
    r.setU8(kDataBits, quint8(FormKit::valueOf(m_pLists[DataBits])));
    r.setU8(kProtocol, quint8(FormKit::codeOf(m_pLists[Protocol])));
    r.setU8(kStopBits, quint8(FormKit::valueOf(m_pLists[StopBits])));
    r.setU8(kLineEnable, quint8(FormKit::valueOf(m_pLists[Enable])));
}

// A copy writes straight into the record of a channel that is not shown, so its edits have to be
// marked here by hand.
void PIZPage::markLineCopied(int channel)
{
    for (int offset : {kBaud, kParity, kDataBits, kProtocol, kStopBits, kLineEnable})
        edits().markEdited(ParamId, channel, {offset, 1});
}

void PIZPage::store(ByteRecord &r) const
{
    storeLine(r);
    r.setU32(kAddress, quint32(FormKit::codeOf(m_pLists[Address])));
    const int option = FormKit::codeOf(m_pLists[Option1835]);
    // Keeps the low six bits and replaces the top two: byte 0x45 with option 2 gives 0x05 | 0x80 =
    // 0x85.
    r.setU8(kOption, quint8((r.u8(kOption) & 0x3F) | ((option & 0x03) << 6)));
}

void PIZPage::load(const ByteRecord &r)
{
    // Values the lists lack (another edition's, a newer device's) show as such.
    FormKit::showValue(m_pLists[Baud], r.u8(kBaud));
    FormKit::showValue(m_pLists[Parity], r.u8(kParity));
    FormKit::showValue(m_pLists[DataBits], r.u8(kDataBits));
    FormKit::showCode(m_pLists[Protocol], r.u8(kProtocol));
    FormKit::showCode(m_pLists[Address], int(r.u32(kAddress)));
    FormKit::showValue(m_pLists[StopBits], r.u8(kStopBits));
    FormKit::showValue(m_pLists[Enable], r.u8(kLineEnable));
    // The shift leaves the option alone: 0x85 gives 2. Values 0 and 3 have no entry of their own
    // in the list.
    FormKit::showCode(m_pLists[Option1835], r.u8(kOption) >> 6);
}

void PIZPage::doChannelComboBoxChanged()
{
    const int entry = m_pChannel->currentIndex();
    const int channel = channelOfEntry(entry);
    // Type 3 refuses a channel whose mask bit is clear and steps back to the previous entry. The
    // blocker keeps that step from calling this slot again, and m_previous stays right because the
    // lists were not touched.
    if (m_type == 3 && channel >= 0 && !(m_channelMask & (quint64(1) << channel))) {
        {
            const QSignalBlocker blocker(m_pChannel);
            m_pChannel->setCurrentIndex(m_previous);
        }
        toast(getText(1487) + QString::number(channel + 1) + QLatin1Char(' ') + getText(1752));
        return;
    }
    if (!m_records.isEmpty()) {
        // query calls this with m_previous already equal to the entry, so nothing is stored and
        // old list values cannot overwrite the records just read.
        if (entry != m_previous) {
            const int from = channelOfEntry(m_previous);
            if (from >= 0 && from < m_records.size())
                store(m_records[from]);
        }
        if (channel >= 0 && channel < m_records.size())
            load(m_records[channel]);
    }
    m_previous = entry;
    edits().showItem(ParamId, channel);
}

// Receives one record of the answer; user is the page that query passed in. The bytes are copied,
// so data need not outlive the call, and records beyond MaxChannels are dropped.
void PIZPage::onRecord(const void *data, void *user)
{
    auto *page = static_cast<PIZPage *>(user);
    if (!page || !data || page->m_records.size() >= PageChannels::MaxChannels)
        return;
    page->m_records.append(
        ByteRecord::fromBytes(QByteArray(static_cast<const char *>(data), RecordSize)));
}

int PIZPage::query(bool defaults)
{
    m_records.clear();
    PageChannels::RecordQuery query;
    query.paramId = ParamId;
    query.itemSize = RecordSize;
    query.item = &PIZPage::onRecord;
    query.user = this;
    const int result = PageChannels::queryRecords(this, m_loginHandle, query, defaults);
    if (result != 0)
        return result;
    for (int k = 0; k < m_records.size(); ++k)
        edits().setRead(ParamId, k, m_records[k].bytes());
    if (m_type == 3) {
        const QSignalBlocker blocker(m_pChannel);
        // The channel is noted by number before the list is cleared, because the rebuilt list may
        // hold it at another position.
        const int noted = qMax(0, channelOfEntry(m_pChannel->currentIndex()));
        m_pChannel->clear();
        m_channelMask = 0;
        int firstAble = -1;
        const QVector<KVChannelStatus> *status = m_channelStatusTable;
        for (int i = 0; i < m_cap; ++i) {
            // State 2 gets a channel listed, and ability bit 1024 makes it selectable. A listed
            // channel without that bit stays visible, but choosing it is refused.
            if (!status || i >= status->size() || status->at(i).state != 2)
                continue;
            m_pChannel->addItem(PageChannels::channelText(i), i);
            if (status->at(i).ability & 1024) {
                m_channelMask |= quint64(1) << i;
                if (firstAble < 0)
                    firstAble = m_pChannel->count() - 1;
            }
        }
        int select = -1;
        // Keeps the noted channel if it is still able, otherwise takes the first able one.
        // firstAble is a list position: with channels 2 and 5 listed and only 5 able, it is 1.
        // With none able, nothing is selected.
        if (m_channelMask & (quint64(1) << noted))
            select = m_pChannel->findData(noted);
        if (select < 0)
            select = firstAble;
        m_pChannel->setCurrentIndex(select);
        m_previous = select;
    } else {
        m_channelMask = ~quint64(0);
        if (m_previous < 0 && m_pChannel->count() > 0) {
            const QSignalBlocker blocker(m_pChannel);
            m_pChannel->setCurrentIndex(0);
            m_previous = 0;
        }
    }
    doChannelComboBoxChanged();
    RemoteConfig::setPageReady(true);
    setEnabled(true);
    return 0;
}

// Only records with enable byte 1 and an address from 1 to 255 count. Two enabled lines at address
// 7 clash; an enabled and a disabled one at 7, or two at 0, do not.
bool PIZPage::addressesClash(const QVector<ByteRecord> &records)
{
    QSet<quint32> seen;
    for (const ByteRecord &r : records) {
        const quint32 address = r.u32(kAddress);
        if (r.u8(kLineEnable) != 1 || address < 1 || address > 255)
            continue;
        if (seen.contains(address))
            return true;
        seen.insert(address);
    }
    return false;
}

int PIZPage::setParam()
{
    // A save needs exactly m_cap records, so an incomplete read is not sent back.
    if (m_records.size() != m_cap || m_cap == 0)
        return 1;
    const int channel = channelOfEntry(m_pChannel->currentIndex());
    if (channel >= 0 && channel < m_records.size())
        store(m_records[channel]);
    // What would be sent: each channel's record as read, with the fields changed on it.
    QVector<ByteRecord> sent;
    for (int k = 0; k < m_records.size(); ++k)
        sent << ByteRecord::fromBytes(edits().compose(ParamId, k, m_records[k].bytes()));
    // Reading again replaces the records, and with them the values that clashed; -1 reports that
    // nothing was saved.
    if (addressesClash(sent)) {
        PageQuestion::ask(1631, getText(397), this);
        query(false);
        return -1;
    }
    // The records go out as one writable block, and on success the page takes them back from it:
    // record 2 starts at byte 2 * 276 = 552.
    QByteArray items;
    for (const ByteRecord &r : std::as_const(m_records))
        items += r.bytes();
    const int result =
        sendEdits(ParamId, nullptr, items.data(), RecordSize, int(m_records.size()));
    if (result == 0) {
        for (int k = 0; k < m_records.size(); ++k)
            m_records[k] = ByteRecord::fromBytes(items.mid(k * RecordSize, RecordSize));
    }
    return result;
}

void PIZPage::copyWindows()
{
    if (m_cap == 0)
        return;
    openCopyWindow(m_cap, channelOfEntry(m_pChannel->currentIndex()));
}

void PIZPage::clickCopyButtonOk()
{
    CopyWidget *w = m_pCopyWindow;
    if (!w)
        return;
    for (int i = 0; i < w->channelCount; ++i) {
        if (w->isChannelChecked(i))
            PageChannels::postModified(this);
    }
    w->collectResult();
    const int shown = channelOfEntry(m_pChannel->currentIndex());
    // The address and byte 15 stay each channel's own.
    for (int j = 0; j < qMin(m_cap, int(m_records.size())); ++j) {
        // Channel 37 is bit 5 of word 1. The shown channel is skipped, as its record gets the list
        // values on a channel change or in setParam.
        if (j != shown && (w->resultMask[j / 32] & (1u << (j % 32)))) {
            storeLine(m_records[j]);
            markLineCopied(j);
        }
    }
    w->close();
}
