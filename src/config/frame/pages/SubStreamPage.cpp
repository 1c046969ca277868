/*
 * Holds one 24-byte record per channel in a single buffer, shows one record at a time in the combo
 * boxes and sends edited records back. syncChannel is the hinge: it stores the widgets into the
 * record shown so far and then loads the next one, so changing channel, saving and copying all go
 * through it. initControls has to run before query, because it sets the device facts, the record
 * count and the lists that the codes read are matched against. The edit tracker is told of records
 * that change without a widget showing them.
 */
#include "SubStreamPage.h"

#include "ComboBox.h"
#include "CopyWidget.h"
#include "FormKit.h"
#include "KVConfig.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "PageChannels.h"
#include "PageProtocol.h"
#include "PageQuestion.h"
#include "QKVAdapter.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstring>
#include <QtEndian>

namespace {

using FormKit::rowLabel;
using FormKit::rowList;
using FormKit::selectIn;
using FormKit::showsOtherValue;

// Offset and length in bytes within a record. syncChannel reads and writes the same places as r +
// 8, r[12], r[14] and r[15], so a change of layout has to be made in both.
const RecordEdits::Field kSubBitRate = {8, 4};
const RecordEdits::Field kSubChoice = {12, 1};
const RecordEdits::Field kSubFrameRate = {14, 1};
const RecordEdits::Field kSubSwitch = {15, 1};

} // namespace

SubStreamPage::SubStreamPage(QWidget *parent)
    : QueriedPage(parent)
{
    setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    m_pInfo->setText(getText(703));
    m_pChannel = new KvComboBox(this);
    m_pChannel->setFixedSize(140, 23);
    m_pCopy = new QPushButton(getText(1490), this);
    m_pCopy->setFixedSize(140, 23);
    auto *group = new QGroupBox(getText(704), this);
    m_pChoiceLabel = rowLabel(705, group);
    m_pChoice = rowList(group);
    m_pResolutionLabel = rowLabel(709, group);
    m_pResolution = rowList(group);
    m_pFrameRateLabel = rowLabel(706, group);
    m_pFrameRate = rowList(group);
    m_pBitRate = rowList(group);
    m_pSwitchLabel = rowLabel(708, group);
    m_pSwitch = rowList(group);
    auto *form = new QFormLayout(group);
    form->setVerticalSpacing(10);
    form->addRow(m_pChoiceLabel, m_pChoice);
    form->addRow(m_pResolutionLabel, m_pResolution);
    form->addRow(m_pFrameRateLabel, m_pFrameRate);
    form->addRow(rowLabel(707, group), m_pBitRate);
    form->addRow(m_pSwitchLabel, m_pSwitch);

    auto *channelRow = new QHBoxLayout;
    channelRow->addWidget(rowLabel(1489, this));
    channelRow->addWidget(m_pChannel);
    channelRow->addSpacing(40);
    channelRow->addWidget(m_pCopy);
    channelRow->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(m_pInfo);
    layout->addLayout(channelRow);
    layout->addWidget(group);
    layout->addStretch();
}

SubStreamPage::~SubStreamPage()
{
    // Without an open copy window the pointer is null, and deleting null does nothing.
    delete m_pCopyWindow.data();
}

quint8 *SubStreamPage::recordAt(int channel)
{
    // Checked against the records in use, not against the buffer's 64. Callers that pass a channel
    // from outside must expect null; loops up to m_recordCount need not.
    if (channel < 0 || channel >= m_recordCount)
        return nullptr;
    // Points straight into m_buffer, so a write through it changes the record. Channel 2 starts at
    // byte 48.
    return reinterpret_cast<quint8 *>(m_buffer.data()) + channel * RecordSize;
}

ByteRecord SubStreamPage::record(int channel) const
{
    if (channel < 0 || channel >= m_recordCount)
        return ByteRecord();
    // A copy, so it does not follow later edits. A channel out of range gives a default record
    // instead.
    return ByteRecord::fromBytes(m_buffer.mid(channel * RecordSize, RecordSize));
}

void SubStreamPage::fillBitRates(const QVector<SubStreamRules::Entry> &entries)
{
    // The entries are kept beside the box because storeBitRate and bitRateEntry work with indexes
    // into this list. Both must be replaced together, or an index would name another rate.
    m_bitEntries = entries;
    m_pBitRate->clear();
    for (const SubStreamRules::Entry &e : entries)
        m_pBitRate->addItem(e.text, e.code);
}

void SubStreamPage::initControls()
{
    // Without device information nothing is set up and the record count stays as it was, zero on a
    // new page.
    if (!m_pDeviceInfo)
        return;
    KVConfig *config = Model_ServiceLocator::getConfig();
    m_facts = SubStreamRules::Facts::fromBlock(m_pDeviceInfo->info,
                                               config && config->isMordane(),
                                               config && config->isStellwick());
    // The buffer has room for 64 records, 1536 bytes, and recordAt relies on this count staying
    // within it.
    m_recordCount = PageChannels::cappedCount(channelCount(), "sub stream");
    // On devices with fixed rates the choice box is hidden, and byte 12 is neither bound nor
    // stored. The other devices hide the resolution box instead.
    if (m_facts.fixedRates()) {
        m_pChoiceLabel->hide();
        m_pChoice->hide();
        m_pResolution->clear();
        m_pResolution->addItem(getText(710));
        m_pResolutionLabel->show();
        m_pResolution->show();
        // It names the one resolution these devices stream: nothing to choose, nothing stored.
        m_pResolution->setEnabled(false);
        m_pFrameRateLabel->setEnabled(false);
    } else {
        m_pResolutionLabel->hide();
        m_pResolution->hide();
        m_pChoiceLabel->setText(getText(711));
        m_pChoice->clear();
        m_pChoice->addItem(getText(1493));
        m_pChoice->addItem(getText(1494));
        m_pChoice->setCurrentIndex(0);
    }
    if (m_facts.type == 3)
        m_pInfo->hide();
    m_pChannel->clear();
    for (int i = 0; i < m_recordCount; ++i) {
        // On a hybrid device the list ends with the analog channels while m_recordCount still
        // covers all records: with 16 records and an analogCount of 4, the box offers channels 0
        // to 3, but reading and saving handle 16. The list starts at 0 and has no gaps, so its
        // index is the channel number.
        if (m_facts.hybridKind != 0 && i >= m_facts.analogCount)
            break;
        m_pChannel->addItem(PageChannels::channelText(i));
    }
    m_pChannel->setCurrentIndex(0);
    m_pSwitch->clear();
    m_pSwitch->addItem(getText(1493));
    m_pSwitch->addItem(getText(1494));
    m_pSwitch->setCurrentIndex(0);

    m_maxFrameRate = SubStreamRules::maxFrameRate(m_facts);
    m_pFrameRate->clear();
    // Entry i shows the number i + 1, so a maximum of 25 gives entries 0 to 24. The index is not
    // what the record stores; frameRateCode translates it.
    for (int f = 1; f <= m_maxFrameRate; ++f)
        m_pFrameRate->addItem(QString::number(f));
    m_pFrameRate->setCurrentIndex(0);
    fillBitRates(SubStreamRules::plainBitRates(m_facts));
    // An empty list has no entry 0 to select.
    m_pBitRate->setCurrentIndex(m_bitEntries.isEmpty() ? -1 : 0);

    // UniqueConnection keeps a repeated initControls from connecting a slot twice, which would run
    // it twice for one change.
    connect(m_pChannel, &QComboBox::currentIndexChanged, this,
            &SubStreamPage::doChannelComboBoxChanged, Qt::UniqueConnection);
    connect(m_pCopy, &QPushButton::clicked, this, &SubStreamPage::copyWindows,
            Qt::UniqueConnection);
    connect(m_pResolution, &QComboBox::currentIndexChanged, this,
            &SubStreamPage::OnCbnSelchangeComboSubresolution, Qt::UniqueConnection);
    connect(m_pBitRate, &QComboBox::currentIndexChanged, this,
            &SubStreamPage::OnCbnSelchangeComboSubbitrae, Qt::UniqueConnection);
    connect(m_pFrameRate, &QComboBox::currentIndexChanged, this,
            &SubStreamPage::OnCbnSelchangeComboSubfps, Qt::UniqueConnection);
    // Qt emits activated only when the operator picks an entry, and after currentIndexChanged. By
    // the time frameRatePicked runs, the slot connected above has already updated m_frameRateCode.
    connect(m_pFrameRate, &QComboBox::activated, this, &SubStreamPage::frameRatePicked,
            Qt::UniqueConnection);

    using Kind = RecordEdits::Kind;
    // The fields are bound to whichever record showItem last named, so one set of widgets serves
    // all channels.
    const int shown = RecordEdits::ShownItem;
    edits().addSelector(m_pChannel);
    bindField(m_pSwitch, ParamId, shown, kSubSwitch, Kind::List);
    bindField(m_pBitRate, ParamId, shown, kSubBitRate, Kind::List);
    bindField(m_pFrameRate, ParamId, shown, kSubFrameRate, Kind::List);
    if (!m_facts.fixedRates())
        bindField(m_pChoice, ParamId, shown, kSubChoice, Kind::List);
}

void SubStreamPage::syncChannel(int channel, bool store)
{
    // The widgets belong to m_shown, not to channel: after a change in the channel box they still
    // hold the old channel's values. Before the first read m_shown is -1, recordAt returns null
    // and nothing is stored.
    if (store) {
        if (quint8 *r = recordAt(m_shown)) {
            if (m_pSwitch->currentIndex() >= 0)
                r[15] = quint8(FormKit::valueOf(m_pSwitch));
            // An "other" entry stands for the record's own code.
            const int code = SubStreamRules::storeBitRate(
                m_facts, m_bitEntries,
                showsOtherValue(m_pBitRate) ? -1 : m_pBitRate->currentIndex(),
                qFromLittleEndian<qint32>(r + 8));
            // Bytes 8 to 11 are little-endian in the record whatever the host uses, so the number
            // is converted both ways.
            qToLittleEndian<qint32>(code, r + 8);
            if (!m_facts.fixedRates() && m_pChoice->currentIndex() >= 0)
                r[12] = quint8(FormKit::valueOf(m_pChoice));
            // With an "other" entry shown, byte 14 stays as read, so a rate the list does not
            // offer survives a store.
            if (m_pFrameRate->currentIndex() >= 0 && !showsOtherValue(m_pFrameRate))
                r[14] = quint8(
                    SubStreamRules::frameRateCode(m_facts, m_pFrameRate->currentIndex()));
        }
    }
    // Moved on only after the store above, which needs the old value, and before the widgets are
    // filled with the new record.
    m_shown = channel;
    // An empty channel box gives -1, which the tracker gets as item 0. recordAt then returns null
    // and the widgets stay as they are.
    edits().showItem(ParamId, qMax(0, channel));
    const quint8 *r = recordAt(channel);
    if (!r)
        return;
    FormKit::showValue(m_pSwitch, r[15]);
    if (!m_facts.fixedRates())
        FormKit::showValue(m_pChoice, r[12]);
    {
        // Showing a channel is not a choice of rate.
        const QSignalBlocker blocker(m_pFrameRate);
        FormKit::showEntry(m_pFrameRate, SubStreamRules::frameRateEntry(m_facts, r[14]), r[14]);
    }
    selectIn(m_pResolution, 0);
    // The blocked signal would have set this through OnCbnSelchangeComboSubfps, so it is set by
    // hand here.
    m_frameRateCode = r[14];
    const int code = qFromLittleEndian<qint32>(r + 8);
    // The rate list has to be rebuilt before the look-up below, which returns an index into it.
    // Devices in neither group keep the plain list from initControls.
    if (m_facts.specialModel())
        fillBitRates(SubStreamRules::specialBitRates());
    else if (m_facts.rateByFrameRate)
        fillBitRates(SubStreamRules::rangeBitRates(m_facts.ntsc, r[14]));
    // An entry counts as found only if storing it gives the same code again. Otherwise merely
    // showing a channel and leaving it would change its bit rate.
    const int entry = SubStreamRules::bitRateEntry(m_facts, m_bitEntries, code);
    // A code the list has no entry for is shown as it is, not as some entry's.
    const bool listed = entry >= 0 && entry < m_pBitRate->count()
                        && SubStreamRules::storeBitRate(m_facts, m_bitEntries, entry, code) == code;
    FormKit::showEntry(m_pBitRate, listed ? entry : -1, code);
    // Fixed-rate devices show the switch but do not let it be changed. On the others it appears
    // for the first switchCount channels only: with a count of 4, channels 0 to 3 have it and
    // channel 4 does not.
    if (m_facts.fixedRates()) {
        m_pSwitchLabel->show();
        m_pSwitch->show();
        m_pSwitch->setEnabled(false);
    } else {
        const bool shown = channel < m_facts.switchCount;
        m_pSwitchLabel->setVisible(shown);
        m_pSwitch->setVisible(shown);
    }
}

void SubStreamPage::OnCbnSelchangeComboSubfps()
{
    // An "other" entry has no place in the frame rate list, so its index must not go to
    // frameRateCode.
    if (m_facts.specialModel() || m_pFrameRate->currentIndex() < 0
        || showsOtherValue(m_pFrameRate))
        return;
    m_frameRateCode = SubStreamRules::frameRateCode(m_facts, m_pFrameRate->currentIndex());
    if (m_facts.rateByFrameRate) {
        fillBitRates(SubStreamRules::rangeBitRates(m_facts.ntsc, m_frameRateCode));
        // The old index means nothing in the new list, so the choice starts again at its first
        // entry.
        selectIn(m_pBitRate, 0);
    }
}

void SubStreamPage::frameRatePicked()
{
    if (m_facts.specialModel() || m_pFrameRate->currentIndex() < 0
        || showsOtherValue(m_pFrameRate))
        return;
    if (m_facts.rateByFrameRate) {
        // The rate list follows the frame rate: the shown channel's rate is chosen anew.
        edits().markEdited(ParamId, m_shown, kSubBitRate);
        return;
    }
    // Decided by the code of the rate just picked, which the slot for currentIndexChanged has left
    // in m_frameRateCode.
    if (!SubStreamRules::lowersOthers(m_facts, m_frameRateCode))
        return;
    // Only one channel may run above the limit: the others come down to it.
    const int limit = SubStreamRules::frameRateLimit(m_facts);
    const int selected = m_pChannel->currentIndex();
    // With a limit of 12 and codes 10, 20 and 25, the last being the selected channel's, the
    // records become 10, 12 and 25. The selected channel's own rate is still in its widget and
    // reaches the buffer with the next store. The lowered records are not on show, so they are
    // marked as edited by hand.
    for (int ch = 0; ch < m_recordCount; ++ch) {
        quint8 *r = recordAt(ch);
        if (ch != selected && r[14] > limit) {
            r[14] = quint8(limit);
            edits().markEdited(ParamId, ch, kSubFrameRate);
        }
    }
}

int SubStreamPage::query(bool defaults)
{
    // Cleared first so that no byte of an earlier read remains where the device fills in less.
    m_buffer.fill('\0');
    ParamSelector selector = PageChannels::selectorFor();
    ParamQueryExRequest request;
    request.paramId = ParamId;
    request.selector = &selector;
    request.items = m_buffer.data();
    request.itemSize = RecordSize;
    request.itemCount = quint32(m_recordCount);
    const int result = defaults ? QKVAdapterQueryDefaultParamEx(m_loginHandle, &request)
                                : QKVAdapterQueryParamEx(m_loginHandle, &request);
    if (result != 0) {
        // The buffer was cleared before the call, so after a failure there is nothing valid to
        // edit. The page stays disabled until a later read succeeds.
        setEnabled(false);
        return result;
    }
    // The tracker gets the records as read, cut to those in use: 16 channels make 384 of the 1536
    // bytes.
    edits().setReadItems(ParamId, m_buffer.left(m_recordCount * RecordSize), RecordSize);
    if (m_shown < 0) {
        m_pChannel->setCurrentIndex(0);
        syncChannel(0, false);
    } else {
        // A repeated read keeps the channel on show. It must not store, because the widgets still
        // hold values from before the read and would overwrite the fresh record.
        syncChannel(m_shown, false);
    }
    RemoteConfig::setPageReady(true);
    setEnabled(true);
    return 0;
}

int SubStreamPage::setParam()
{
    // Checked before anything is stored, so a refused save leaves the buffer as it was.
    if (!checkEdits())
        return SaveRefused;
    // The shown channel's edits are only in the widgets until now. The capacity check and the
    // sending both work on the buffer, so this has to come first.
    syncChannel(m_shown, true);
    if (m_facts.capacitySwitch == 1 && !checkEncodingCapacity())
        return 1;
    if (!m_pDeviceInfo)
        return 1;
    return sendItemEdits(ParamId, &m_buffer, RecordSize, m_recordCount);
}

bool SubStreamPage::checkEncodingCapacity()
{
    QVector<int> codes;
    // The sum serves the message only; capacityPasses decides from the codes. Four records with
    // codes 12, 12, 10 and 10 allow 40 and add up to 44, so the second number shown would be -4.
    int sum = 0;
    for (int ch = 0; ch < m_recordCount; ++ch) {
        codes.append(recordAt(ch)[14]);
        sum += codes.last();
    }
    if (SubStreamRules::capacityPasses(codes, m_recordCount))
        return true;
    const int allowed = 10 * m_recordCount;
    PageQuestion::ask(1631,
                      getText(283) + QString::number(allowed) + QLatin1Char('\n')
                          + getText(284) + QString::number(allowed - sum),
                      this);
    return false;
}

bool SubStreamPage::checkFrameRateLimit()
{
    if (m_facts.fixedRates())
        return true;
    // Looks at the buffer, not the widgets, and stops with one message at the first record above
    // the maximum.
    for (int ch = 0; ch < m_recordCount; ++ch) {
        if (recordAt(ch)[14] > m_maxFrameRate) {
            PageQuestion::ask(713, getText(712), this);
            return false;
        }
    }
    return true;
}

void SubStreamPage::doChannelComboBoxChanged()
{
    const int index = m_pChannel->currentIndex();
    // Clearing the box gives -1, and a channel already shown needs no reload; both would otherwise
    // cause a needless store.
    if (index >= 0 && index != m_shown)
        syncChannel(index, true);
}

void SubStreamPage::copyWindows()
{
    if (m_recordCount == 0)
        return;
    openCopyWindow(m_recordCount, m_pChannel->currentIndex());
}

void SubStreamPage::clickCopyButtonOk()
{
    CopyWidget *w = m_pCopyWindow;
    if (!w)
        return;
    const int source = m_pChannel->currentIndex();
    // Stores the source channel first, so that the copy takes what the widgets show and not what
    // was last read.
    syncChannel(source, true);
    for (int i = 0; i < w->channelCount; ++i) {
        if (w->isChannelChecked(i))
            PageChannels::postModified(this);
    }
    // Fills resultMask, which the loop below reads.
    w->collectResult();
    const quint8 *from = recordAt(source);
    // True when the source channel has no switch on show, so its byte 15 is no choice to hand on.
    // With a switchCount of 4, sources from channel 4 up leave each target its own switch.
    const bool keepSwitch = source + 1 > m_facts.switchCount;
    for (int i = 0; from && i < qMin(w->channelCount, m_recordCount); ++i) {
        // One bit per channel in 32-bit words: channel 37 is bit 5 of word 1.
        if (i == source || !(w->resultMask[i / 32] & (1u << (i % 32))))
            continue;
        quint8 *to = recordAt(i);
        // Bytes 4 to 7 belong to the target channel. They are saved before the whole record is
        // overwritten and put back afterwards.
        quint8 own[4];
        std::memcpy(own, to + 4, 4);
        const quint8 ownSwitch = to[15];
        std::memcpy(to, from, RecordSize);
        std::memcpy(to + 4, own, 4);
        if (keepSwitch)
            to[15] = ownSwitch;
        // The copy takes the whole record but its channel word (and the switch it keeps).
        edits().markEdited(ParamId, i, {0, 4});
        // With the switch kept, the marked ranges are bytes 8 to 14 here and 16 to 23 below,
        // leaving out byte 15. Otherwise one range covers 8 to 23.
        edits().markEdited(ParamId, i, {8, keepSwitch ? 7 : RecordSize - 8});
        if (keepSwitch)
            edits().markEdited(ParamId, i, {16, RecordSize - 16});
    }
    // Reading again replaces the whole buffer, so other unsent changes are dropped along with the
    // copies.
    if (!checkFrameRateLimit())
        query(false);
    w->close();
}

void SubStreamPage::customEvent(QEvent *event)
{
    // For device type 3 the event clears the page's modified state, and the base class does not
    // get to see it.
    if (event->type() == QEvent::Type(RemoteConfig::PageModifiedEventType) && m_deviceType == 3) {
        RemoteConfig::setPageModified(m_catalogueIndex, false);
        RemoteConfig::notifyFrame(this);
        return;
    }
    ParamDlg::customEvent(event);
}
