/*
 * Edits per-channel stream settings held as 24-byte records in one array of 64 slots. queryParam
 * fills the array from the device, switchChannel moves values between the lists and one record,
 * and setParam flushes the lists and sends the edits. Records changed without going through the
 * lists, by the frame-rate budget or by a copy, are marked in the edit tracker by hand.
 * initControls has to run before the first query, because the device bytes it reads decide the
 * list contents, the number of channels exchanged and how list positions map to stored values.
 */
#include "MobileStreamPage.h"

#include "ComboBox.h"
#include "CopyWidget.h"
#include "FormKit.h"
#include "KvComboBox.h"
#include "LanguageTable.h"
#include "PageChannels.h"
#include "PageProtocol.h"
#include "PageQuestion.h"
#include "QKVAdapter.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtEndian>

namespace {

using FormKit::rowLabel;
using FormKit::rowList;
using FormKit::showsOtherValue;

// Offset and length within a record. switchChannel and clickCopyButtonOk use the same offsets as
// plain numbers, so a layout change has to be made in those places too.
const RecordEdits::Field kMobileBitrate = {8, 4};
const RecordEdits::Field kMobileFrameRate = {14, 1};
const RecordEdits::Field kMobileSwitch = {15, 1};

} // namespace

MobileStreamPage::MobileStreamPage(QWidget *parent)
    : ParamDlg(parent)
{
    setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    m_pInfo->setText(getText(315));
    auto *channelLabel = new QLabel(getText(1489), this);
    m_pChannel = new KvComboBox(this);
    m_pCopy = new QPushButton(getText(1490), this);
    m_pCopy->setFixedSize(140, 23);
    auto *group = new QGroupBox(getText(316), this);
    m_pResolutionLabel = rowLabel(317, group);
    m_pResolution = rowList(group);
    m_pFps = rowList(group);
    m_pBitrate = rowList(group);
    m_pSwitchLabel = rowLabel(320, group);
    m_pSwitch = rowList(group);
    auto *form = new QFormLayout;
    form->setContentsMargins(8, 8, 8, 8);
    form->setHorizontalSpacing(0);
    form->setVerticalSpacing(10);
    form->addRow(m_pResolutionLabel, m_pResolution);
    form->addRow(rowLabel(318, group), m_pFps);
    form->addRow(rowLabel(319, group), m_pBitrate);
    form->addRow(m_pSwitchLabel, m_pSwitch);
    auto *groupRow = new QHBoxLayout(group);
    groupRow->setContentsMargins(10, 10, 10, 10);
    groupRow->addSpacing(10);
    groupRow->addLayout(form);
    groupRow->addStretch();
    auto *channelRow = new QHBoxLayout;
    channelRow->setContentsMargins(0, 0, 0, 0);
    channelRow->setSpacing(0);
    channelRow->addSpacing(22);
    channelRow->addWidget(channelLabel);
    channelRow->addWidget(m_pChannel);
    channelRow->addSpacing(40);
    channelRow->addWidget(m_pCopy);
    channelRow->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(0);
    layout->addSpacing(6);
    layout->addWidget(m_pInfo);
    layout->addSpacing(50);
    layout->addLayout(channelRow);
    layout->addSpacing(10);
    layout->addWidget(group);
    layout->addStretch();

    connect(m_pChannel, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &MobileStreamPage::OnComboChannelChnaged);
    connect(m_pCopy, &QPushButton::clicked, this, &MobileStreamPage::copyWindows);
    connect(m_pResolution, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &MobileStreamPage::OnComboResolutionChanged);
    connect(m_pFps, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &MobileStreamPage::OnComboFpsChanged);
    connect(m_pBitrate, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &MobileStreamPage::OnComboBitrateChanged);
    // activated fires when the user picks an entry, not when code sets one, so the budget in
    // frameRatePicked cannot be set off by loading a channel.
    connect(m_pFps, &QComboBox::activated, this, &MobileStreamPage::frameRatePicked);

    using Kind = RecordEdits::Kind;
    const int shown = RecordEdits::ShownItem;
    edits().addSelector(m_pChannel);
    // ShownItem ties these lists to whichever channel showItem last named, so one binding per list
    // serves the whole set of channels.
    bindField(m_pSwitch, ParamId, shown, kMobileSwitch, Kind::List);
    bindField(m_pBitrate, ParamId, shown, kMobileBitrate, Kind::List);
    bindField(m_pFps, ParamId, shown, kMobileFrameRate, Kind::List);
}

int MobileStreamPage::bitrateValue(int index)
{
    static const int table[] = {8,   16,  24,  32,  48,  64,  80,  96,  128,  160,
                                192, 224, 256, 320, 384, 448, 512, 768, 1024, 1526};
    // An index outside the table gives 0 instead of reading past its end; index 5 gives 64 and
    // index 8 gives 128.
    return index >= 0 && index < 20 ? table[index] : 0;
}

int MobileStreamPage::exchangedChannels() const
{
    // The count is a byte from the device, while m_records has room for 64 channels: a reported
    // 200 is cut to 64, so a query cannot write past the array.
    return qBound(0, m_channels, int(MaxChannels));
}

quint8 *MobileStreamPage::record(int channel)
{
    // There is no range check, so callers must keep channel within 0 to 63. Channel 3 starts at
    // byte 72. The pointer is good only as long as m_records is not resized or reassigned.
    return reinterpret_cast<quint8 *>(m_records.data()) + channel * RecordSize;
}

quint8 MobileStreamPage::recordByte(int channel, int offset) const
{
    if (channel < 0 || channel >= MaxChannels || offset < 0 || offset >= RecordSize)
        return 0;
    return quint8(m_records.at(channel * RecordSize + offset));
}

QVector<int> MobileStreamPage::frameRates() const
{
    QVector<int> rates;
    const bool special = quint32(m_classWord >> 32) == 0x4B560000u
                         && quint32(m_classWord) == 0x10300 && m_ruleByte == 0;
    int first = 1;
    int last = m_standard == 1 ? 30 : 25;
    if (special) {
        last = m_standard == 1 ? 6 : 5;
    } else if (m_type == 3 || m_type == 4) {
        // The list starts at 3 here to match rateOffset(), which is 2 for these types: position 0
        // is read back as 0 + 1 + 2 = 3. Changing one without the other would store wrong rates.
        first = 3;
        last = 6;
    }
    for (int r = first; r <= last; ++r)
        rates.append(r);
    return rates;
}

void MobileStreamPage::initControls()
{
    if (!m_pDeviceInfo)
        return;
    const DeviceFacts facts = m_pDeviceInfo->facts();
    m_type = facts.rawType;
    // The two halves are packed into one 64-bit word, model half on top; frameRates takes them
    // apart again for its comparison.
    m_classWord = (quint64(facts.modelHalf) << 32) | facts.classLow;
    m_channels = m_pDeviceInfo->byte(166);
    m_standard = m_pDeviceInfo->byte(167);
    m_switchLimit = m_pDeviceInfo->byte(174);
    m_rateLow = m_pDeviceInfo->byte(179);
    m_rateHigh = m_pDeviceInfo->byte(180);
    m_ruleByte = m_pDeviceInfo->byte(184);
    // Clearing and filling the lists changes their current index. Without the blockers the channel
    // list would call switchChannel with store set, and half-filled lists could be written into
    // the shown record.
    const QSignalBlocker a(m_pChannel);
    const QSignalBlocker b(m_pFps);
    const QSignalBlocker c(m_pBitrate);
    const QSignalBlocker d(m_pResolution);
    m_pResolution->clear();
    if (m_type == 3) {
        m_pResolution->addItem(getText(321));
        m_pResolution->setCurrentIndex(0);
        // It names the one resolution: nothing to choose, nothing stored.
        m_pResolution->setEnabled(false);
    } else {
        m_pResolutionLabel->hide();
        m_pResolution->hide();
    }
    m_pChannel->clear();
    for (int n = 1; n <= m_channelCount; ++n)
        m_pChannel->addItem(getText(1487) + QString::number(n));
    m_pChannel->setCurrentIndex(m_channelCount > 0 ? 0 : -1);
    m_pFps->clear();
    for (int rate : frameRates())
        m_pFps->addItem(QString::number(rate));
    m_pFps->setCurrentIndex(0);
    m_pBitrate->clear();
    if (m_type == 3) {
        // These indexes give 64, 96 and 128, and must keep the order of nvrCodes in switchChannel,
        // which turns the list position back into the code.
        for (int k : {5, 7, 8})
            m_pBitrate->addItem(QString::number(bitrateValue(k)));
    } else {
        // The last test keeps the index inside the 20-entry table even when the device byte names
        // a higher one.
        for (int k = m_rateLow; k <= m_rateHigh && k < 20; ++k)
            m_pBitrate->addItem(QString::number(bitrateValue(k)));
    }
    m_pBitrate->setCurrentIndex(0);
    m_pSwitch->clear();
    m_pSwitch->addItems({getText(1493), getText(1494)});
    m_pSwitch->setCurrentIndex(0);
    m_pSwitch->setEnabled(false);
    m_pInfo->hide();
}

// Works in two halves: first the lists are written into the record of the channel shown so far,
// then the new channel's record is loaded into them. Callers pass store as false after a query,
// when the lists still hold older values that would overwrite what was just read.
void MobileStreamPage::switchChannel(int channel, bool store)
{
    static const int nvrCodes[3] = {5, 7, 8};
    if (store && m_shown >= 0 && m_shown < MaxChannels) {
        quint8 *r = record(m_shown);
        if (m_pSwitch->currentIndex() >= 0)
            r[15] = quint8(FormKit::valueOf(m_pSwitch));
        // A list showing a value it has no entry for leaves the record's value as it is.
        const int position = showsOtherValue(m_pBitrate) ? -1 : m_pBitrate->currentIndex();
        if (m_type == 3) {
            // Here the code is stored, not the position: the second entry, 96, is written as 7.
            if (position >= 0 && position < 3)
                qToLittleEndian<quint32>(quint32(nvrCodes[position]), r + 8);
        } else if (position >= 0) {
            qToLittleEndian<quint32>(quint32(position), r + 8);
        }
        if (m_pFps->currentIndex() >= 0 && !showsOtherValue(m_pFps))
            r[14] = quint8(m_pFps->currentIndex() + 1 + rateOffset());
    }
    // This test comes after the storing, so a cleared channel list still saves the shown channel
    // and leaves it as the current one.
    if (channel < 0 || channel >= MaxChannels)
        return;
    m_shown = channel;
    edits().showItem(ParamId, channel);
    const quint8 *r = record(channel);
    FormKit::showValue(m_pSwitch, r[15]);
    const quint32 bitrate = qFromLittleEndian<quint32>(r + 8);
    // Stays -1 when the stored value has no entry. On type 3 a stored 7 gives entry 1, while a
    // stored 6 gives -1 and is handed to showEntry as the raw value.
    int entry = -1;
    if (m_type == 3) {
        for (int k = 0; k < 3; ++k) {
            if (bitrate == quint32(nvrCodes[k]))
                entry = k;
        }
    } else if (bitrate < quint32(m_pBitrate->count())) {
        entry = int(bitrate);
    }
    FormKit::showEntry(m_pBitrate, entry, int(bitrate));
    {
        // Showing a channel is not a choice of rate: the budget runs only on the operator's.
        const QSignalBlocker blocker(m_pFps);
        // The reverse of the storing above: with an offset of 2 a stored 5 selects entry 2, and
        // with an offset of 0 a stored 0 gives -1.
        FormKit::showEntry(m_pFps, int(r[14]) - 1 - rateOffset(), r[14]);
    }
    m_pResolution->setCurrentIndex(m_pResolution->count() ? 0 : -1);
    m_lastRate = r[14];
    if (m_type == 3) {
        m_pSwitchLabel->show();
        m_pSwitch->show();
        m_pSwitch->setEnabled(false);
    } else {
        // Channels count from 0, so a limit of 4 shows the switch for channels 0 to 3.
        const bool shown = channel < m_switchLimit;
        m_pSwitchLabel->setVisible(shown);
        m_pSwitch->setVisible(shown);
    }
}

void MobileStreamPage::OnComboChannelChnaged()
{
    switchChannel(m_pChannel->currentIndex(), true);
}

void MobileStreamPage::OnComboFpsChanged()
{
    if (m_pFps->currentIndex() < 0 || showsOtherValue(m_pFps))
        return;
    m_lastRate = m_pFps->currentIndex() + 1 + rateOffset();
}

// Enforces the frame-rate budget after a choice by the operator. With m_standard 0 the cap is 5,
// so picking 20 brings another channel at 15 down to 5, while picking 5 changes nothing. Rule
// bytes other than 0 and 2 switch the budget off.
void MobileStreamPage::frameRatePicked()
{
    if (m_pFps->currentIndex() < 0 || showsOtherValue(m_pFps))
        return;
    const int rate = m_pFps->currentIndex() + 1 + rateOffset();
    if (m_ruleByte != 0 && m_ruleByte != 2)
        return;
    const int cap = m_standard == 0 ? 5 : 6;
    if (rate <= cap)
        return;
    // Only one channel may run above the cap: the others come down to it.
    const int selected = m_pChannel->currentIndex();
    for (int ch = 0; ch < exchangedChannels(); ++ch) {
        if (ch != selected && record(ch)[14] > cap) {
            record(ch)[14] = quint8(cap);
            // The lowered channels are not on display, so no bound list reports the change; the
            // mark makes it count as an edit.
            edits().markEdited(ParamId, ch, kMobileFrameRate);
        }
    }
}

void MobileStreamPage::copyWindows()
{
    if (m_channelCount <= 0)
        return;
    // Deleting through the QPointer is harmless when no window is left, and it keeps a second
    // click from leaving two windows open.
    delete m_pCopyWindow;
    m_pCopyWindow = new CopyWidget(nullptr, m_channelCount, CopyWidget::Channels, ~quint64(0));
    m_pCopyWindow->popUnder(m_pCopy, m_shown);
    connect(m_pCopyWindow->okButton, &QPushButton::clicked, this,
            &MobileStreamPage::clickCopyButtonOk);
}

void MobileStreamPage::clickCopyButtonOk()
{
    CopyWidget *copy = m_pCopyWindow;
    if (!copy)
        return;
    // Brings the shown record up to date with the lists before it is used as the source.
    switchChannel(m_pChannel->currentIndex(), true);
    const int limit = qMin(m_channelCount, int(CopyWidget::MaxChannels));
    for (int i = 0; i < limit; ++i) {
        if (copy->isChannelChecked(i)) {
            // A posted event is handled by customEvent after this function has returned to the
            // event loop, and the event queue takes ownership of it.
            QCoreApplication::postEvent(
                this, new QEvent(QEvent::Type(RemoteConfig::PageModifiedEventType)));
        }
    }
    copy->collectResult();
    if (m_shown >= 0) {
        // The shown channel as a Save would send it.
        const QByteArray source =
            edits().compose(ParamId, m_shown, m_records.mid(m_shown * RecordSize, RecordSize));
        // The same limit as in switchChannel: with a limit of 4, channel 5 gives 6 > 4. Its switch
        // is hidden from the operator there, so the targets keep their own value.
        const bool keepSwitch = m_shown + 1 > m_switchLimit;
        for (int j = 0; j < limit; ++j) {
            // The mask holds 32 channels per word: channel 37 is bit 5 of word 1. collectResult
            // has to run before it is read.
            if (j == m_shown || !(copy->resultMask[j / 32] & (1u << (j % 32))))
                continue;
            quint8 *target = record(j);
            quint8 kept[4];
            // Bytes 4 to 7 belong to the target channel, so they are saved before the whole record
            // is overwritten and put back afterwards.
            memcpy(kept, target + 4, 4);
            const quint8 keptSwitch = target[15];
            memcpy(target, source.constData(), RecordSize);
            memcpy(target + 4, kept, 4);
            if (keepSwitch)
                target[15] = keptSwitch;
            // All of it but the channel word (and the switch it keeps).
            edits().markEdited(ParamId, j, {0, 4});
            // With the switch kept this marks bytes 8 to 14, and the mark below adds 16 to 23,
            // leaving out byte 15. Otherwise it covers 8 to 23 in one range.
            edits().markEdited(ParamId, j, {8, keepSwitch ? 7 : RecordSize - 8});
            if (keepSwitch)
                edits().markEdited(ParamId, j, {16, RecordSize - 16});
        }
    }
    // A refused result is thrown away by reading the records from the device again, so the copied
    // values do not stay in m_records.
    if (!checkFrameRates())
        queryParam();
    copy->close();
}

bool MobileStreamPage::checkFrameRates()
{
    // The lists of these two types offer no rate above 6, so they pass without a count. A standard
    // other than 0 or 1 has no threshold and passes too.
    if (m_type == 3 || m_type == 4)
        return true;
    int threshold = 0;
    if (m_standard == 1)
        threshold = 7;
    else if (m_standard == 0)
        threshold = 6;
    else
        return true;
    int over = 0;
    for (int ch = 0; ch < MaxChannels; ++ch) {
        if (record(ch)[14] > threshold)
            ++over;
    }
    const int chosen = m_pFps->currentIndex() + 1;
    if (over >= 2 || (over == 1 && chosen > threshold)) {
        PageQuestion::ask(323, getText(322), this);
        return false;
    }
    return true;
}

int MobileStreamPage::queryParam()
{
    // Zeroed first so that slots the query does not fill read as 0 and not as values from an
    // earlier read.
    m_records.fill('\0');
    QByteArray selector(36, char(0xFF));
    // The first four bytes carry the selector's own length, 36, in little-endian order; the other
    // 32 stay 0xFF.
    qToLittleEndian<quint32>(36, selector.data());
    ParamQueryExRequest request;
    request.paramId = ParamId;
    request.selector = selector.constData();
    request.items = m_records.data();
    request.itemSize = RecordSize;
    request.itemCount = quint32(exchangedChannels());
    const int result = QKVAdapterQueryParamEx(m_loginHandle, &request);
    if (result != 0) {
        setEnabled(false);
        return result;
    }
    // The tracker gets the fresh records before switchChannel shows one of them, so later edits
    // are measured against what the device holds.
    edits().setReadItems(ParamId, m_records.left(exchangedChannels() * RecordSize), RecordSize);
    if (m_shown < 0) {
        // On the first read the channel list is set silently, because its signal would run
        // switchChannel with store set.
        const QSignalBlocker blocker(m_pChannel);
        m_pChannel->setCurrentIndex(0);
        switchChannel(0, false);
    } else {
        switchChannel(m_shown, false);
    }
    RemoteConfig::setPageReady(true);
    setEnabled(true);
    return result;
}

int MobileStreamPage::setParam()
{
    if (!m_pDeviceInfo)
        return 1;
    if (!checkEdits())
        return SaveRefused;
    // Passing the shown channel as the new one writes its lists into the record and shows it
    // again. Before a first successful query m_shown is -1 and nothing is stored.
    switchChannel(m_shown, true);
    return sendItemEdits(ParamId, &m_records, RecordSize, exchangedChannels());
}

void MobileStreamPage::customEvent(QEvent *event)
{
    if (event->type() != QEvent::Type(RemoteConfig::PageModifiedEventType))
        return;
    // A network recorder's mobile page leaves its own entry cleared; the frame still hears.
    if (m_type != 3)
        RemoteConfig::setPageModified(CatalogueIndex, true);
    RemoteConfig::notifyFrame(this);
}
