/*
 * Keeps one binary record of hour masks and shows a single channel and weekday of it on three
 * strips of hour boxes. A read fills m_record and showMasks loads the strips from it. Moving
 * either list first stores the strips under the old position and then loads the new one, so
 * m_shownChannel and m_shownSlot must name what the strips hold. Saving and both copy actions also
 * store the strips first, because ticks live only in the widgets until then. initControls has to
 * run before a read, since the channel count it sets decides where each mask lies.
 */
#include "EmailSchedulePage.h"

#include "VexaLog.h"

#include "CopyWidget.h"
#include "KVConfig.h"
#include "KvComboBox.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "PageChannels.h"
#include "PageProtocol.h"
#include "QKVAdapter.h"
#include "RecScheduleBox.h"

#include <QDebug>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Byte offsets of the mask tables, each row being eight 32-bit words. The small tables hold 16
// channels: 4 + 16 * 8 * 4 = 516, and another 512 bytes lead to 1028. The large ones hold 32: 1064
// + 32 * 8 * 4 = 2088, and another 1024 bytes end at 3112, which is RecordSize. HourBits covers 24
// bits, one for each box of a strip.
enum { Kind1Small = 4, Kind2Small = 516, Kind3At = 1028, Kind1Large = 1064, Kind2Large = 2088,
       HourBits = 0x00FFFFFF };

} // namespace

EmailSchedulePage::EmailSchedulePage(QWidget *parent)
    : ParamDlg(parent)
{
    m_pInfo->setText(getText(61));
    KVConfig *config = Model_ServiceLocator::getConfig();
    // Without a configuration object the page takes the ordinary texts and colours.
    const bool brenlow = config && config->isBrenlow();

    auto *channelLabel = new QLabel(getText(1487), this);
    channelLabel->setFixedSize(110, 23);
    m_pChannel = new KvComboBox(this);
    m_pChannel->setFixedSize(170, 23);
    m_pCopy = new QPushButton(getText(67), this);
    m_pCopy->setFixedSize(180, 23);
    auto *group = new QGroupBox(this);
    group->setFixedHeight(300);
    auto *weekdayLabel = new QLabel(getText(62), group);
    weekdayLabel->setFixedSize(110, 23);
    m_pWeekday = new KvComboBox(group);
    m_pWeekday->setFixedSize(170, 23);
    m_pWeekCopy = new QPushButton(getText(67), group);
    m_pWeekCopy->setFixedSize(180, 23);
    // Not connected here: the container fetches it through returnButton() and uses it to switch
    // back to the e-mail page.
    m_pReturn = new QPushButton(getText(68), this);
    m_pReturn->setFixedSize(90, 23);

    auto *groupLayout = new QVBoxLayout(group);
    auto *weekRow = new QHBoxLayout;
    weekRow->addSpacing(45);
    weekRow->addWidget(weekdayLabel);
    weekRow->addWidget(m_pWeekday);
    weekRow->addSpacing(15);
    weekRow->addWidget(m_pWeekCopy);
    weekRow->addStretch();
    groupLayout->addLayout(weekRow);

    // These arrays are indexed by Kind, so their order must follow the enum: the loop below builds
    // strip k, and showMasks and storeMasks later address it as Kind(k).
    const QString legends[KindCount] = {getText(64), getText(63),
                                        brenlow ? QStringLiteral("Warning") : getText(66)};
    const char *swatches[KindCount] = {"rgb(0, 170, 0)", "rgb(255, 255, 0)", "rgb(255, 0, 0)"};
    const char *sheets[KindCount] = {
        brenlow ? ":checked {background-color: yellow;}" : ":checked {background-color: green;}",
        brenlow ? ":checked {background-color: red;}" : ":checked {background-color: yellow;}",
        brenlow ? ":checked {background-color: rgb(255, 187, 0);}"
                : ":checked {background-color: rgb(255, 0, 0);}"};
    for (int k = 0; k < KindCount; ++k) {
        m_pSwatches[k] = new QLabel(group);
        m_pSwatches[k]->setFixedSize(35, 20);
        m_pSwatches[k]->setStyleSheet(QStringLiteral("background-color: %1;")
                                          .arg(QLatin1String(swatches[k])));
        m_pLegends[k] = new QLabel(legends[k], group);
        m_pLegends[k]->setFixedSize(110, 23);
        // The 24 boxes match the 24 bits of HourBits. A strip with more boxes would lose the extra
        // ones in setWord.
        auto *strip = new RecScheduleBox(group, 24, false);
        strip->setFirstNumber(0);
        strip->setCheckAllText(getText(65));
        strip->setCheckAllWidth(28);
        strip->setButtonSize(24, 23);
        strip->setButtonsStyleSheet(QLatin1String(sheets[k]));
        m_pStrips[k] = strip;
        groupLayout->addSpacing(k == 0 ? 10 : 30);
        auto *legendRow = new QHBoxLayout;
        legendRow->addSpacing(6);
        legendRow->addWidget(m_pSwatches[k]);
        legendRow->addSpacing(4);
        legendRow->addWidget(m_pLegends[k]);
        legendRow->addStretch();
        groupLayout->addLayout(legendRow);
        groupLayout->addWidget(strip);
    }

    auto *channelRow = new QHBoxLayout;
    channelRow->addSpacing(52);
    channelRow->addWidget(channelLabel);
    channelRow->addWidget(m_pChannel);
    channelRow->addSpacing(15);
    channelRow->addWidget(m_pCopy);
    channelRow->addStretch();
    auto *returnRow = new QHBoxLayout;
    returnRow->addStretch();
    returnRow->addWidget(m_pReturn);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(0);
    layout->addWidget(m_pInfo);
    layout->addLayout(channelRow);
    layout->addSpacing(10);
    layout->addWidget(group);
    layout->addSpacing(6);
    layout->addLayout(returnRow);
    layout->addStretch();
    // Both lists only pick which part of the record is on show; neither holds a value of the
    // record itself.
    edits().addSelector(m_pChannel);
    edits().addSelector(m_pWeekday);
}

// Kinds 1 and 2 are laid out channel by channel with eight slots in a row. For channel 2, slot 3
// of kind 1 the word index is 2 * 8 + 3 = 19, so an 8-channel device has it at 4 + 76 = 80 and a
// 20-channel device at 1064 + 76 = 1140. The arguments are not range-checked: callers keep the
// channel below 32 and the slot below 8.
int EmailSchedulePage::maskOffset(Kind kind, int channel, int slot, int channelCount)
{
    if (kind == Kind3)
        return Kind3At + 4 * slot;
    // Exactly 16 channels still use the small tables; 17 is the first count that moves to the
    // large ones.
    const bool large = channelCount > SmallLayoutChannels;
    const int base = kind == Kind1 ? (large ? Kind1Large : Kind1Small)
                                   : (large ? Kind2Large : Kind2Small);
    return base + 4 * (channel * 8 + slot);
}

quint32 EmailSchedulePage::word(Kind kind, int channel, int slot) const
{
    return m_record.u32(maskOffset(kind, channel, slot, m_channels));
}

void EmailSchedulePage::setWord(Kind kind, int channel, int slot, quint32 mask)
{
    // The strips show the hours alone: the word's other bits stay as the device sent them.
    storeBoardWord(ParamId, RecordEdits::Header, m_record.data(),
                   maskOffset(kind, channel, slot, m_channels), HourBits, mask);
}

// An empty list reports index -1, which becomes 0 so that it can never produce an offset in front
// of the tables. With no channels listed, the page therefore works on the first row.
int EmailSchedulePage::listedChannel() const
{
    return qMax(0, m_pChannel->currentIndex());
}

int EmailSchedulePage::listedSlot() const
{
    return qMax(0, m_pWeekday->currentIndex());
}

// Needs the device info and channel count to be set beforehand, as the container's bindChild does.
// It fills the lists and sets the layout but leaves the strips alone; they get their hours from
// the next read.
void EmailSchedulePage::initControls()
{
    const DeviceFacts facts = m_pDeviceInfo ? m_pDeviceInfo->facts() : DeviceFacts();
    const int reported = m_pDeviceInfo ? facts.channelCount : m_channelCount;
    // The record has rows for 32 channels: the list offers no more than it can keep.
    m_channels = qMin(reported, int(MaxChannels));
    if (reported > MaxChannels)
        qCDebug(lcConfig) << "e-mail schedule: channels beyond" << MaxChannels << "not listed";
    // Read as a raw byte of the device info: on a hybrid device it is the index of the first
    // channel marked as IP. With a value of 4, channels 0 to 3 keep their plain text and those
    // from index 4 on get "-IP".
    const int analog = m_pDeviceInfo ? reinterpret_cast<const quint8 *>(&m_pDeviceInfo->info)[245]
                                     : 0;
    m_pChannel->clear();
    for (int i = 0; i < m_channels; ++i) {
        QString text = PageChannels::channelText(i);
        if (facts.hybridKind != 0 && i >= analog)
            text += QStringLiteral("-IP");
        m_pChannel->addItem(text);
    }
    m_pChannel->setCurrentIndex(0);
    m_pWeekday->clear();
    // Seven texts give list indexes 0 to 6, which serve directly as slots. The record's eighth
    // slot, 7, cannot be chosen here.
    for (int id = 1532; id <= 1538; ++id)
        m_pWeekday->addItem(getText(id));
    m_pWeekday->setCurrentIndex(0);
    const quint8 byte247 = m_pDeviceInfo
        ? reinterpret_cast<const quint8 *>(&m_pDeviceInfo->info)[247] : 0;
    // Either reported alarm inputs or bit 0 of this byte brings up the second strip. When hidden
    // it is still loaded and stored with the others, so its hours survive a save unchanged.
    const bool kind2 = facts.alarmInCount != 0 || (byte247 & 0x01);
    m_pStrips[Kind2]->setVisible(kind2);
    m_pLegends[Kind2]->setVisible(kind2);
    m_pSwatches[Kind2]->setVisible(kind2);
    // Qt::UniqueConnection keeps a repeated initControls from connecting a slot twice, which would
    // run the copy handlers twice per click.
    connect(m_pChannel, &QComboBox::currentIndexChanged, this,
            &EmailSchedulePage::doChannelComboBoxChanged, Qt::UniqueConnection);
    connect(m_pWeekday, &QComboBox::currentIndexChanged, this,
            &EmailSchedulePage::OnCbnSelchangeComboChooseweekday, Qt::UniqueConnection);
    connect(m_pCopy, &QPushButton::clicked, this, &EmailSchedulePage::copyWindows,
            Qt::UniqueConnection);
    connect(m_pWeekCopy, &QPushButton::clicked, this, &EmailSchedulePage::weekCopy,
            Qt::UniqueConnection);
}

void EmailSchedulePage::showMasks(int channel, int slot)
{
    for (int k = 0; k < KindCount; ++k)
        m_pStrips[k]->setCheckedMask32(word(Kind(k), channel, slot));
}

// Takes the first mask word of each strip, enough for 24 boxes. The target is passed in rather
// than read from the lists, because during a selection change they already show the new position.
void EmailSchedulePage::storeMasks(int channel, int slot)
{
    for (int k = 0; k < KindCount; ++k)
        setWord(Kind(k), channel, slot, m_pStrips[k]->checkedMask()[0]);
}

// Runs after the list has moved, so the old channel is known only from m_shownChannel. Going from
// channel 0 to 3 stores the strips in row 0 and then loads row 3; loading first would overwrite
// the edits before they were kept. If the index equals the shown channel, nothing is stored.
void EmailSchedulePage::doChannelComboBoxChanged()
{
    update();
    if (listedChannel() != m_shownChannel)
        storeMasks(m_shownChannel, m_shownSlot);
    m_shownChannel = listedChannel();
    showMasks(m_shownChannel, listedSlot());
}

// The weekday counterpart of the channel handler, with the same order of store, remember, show.
// The third strip's word differs only by weekday, so this is the change that brings up other hours
// for it.
void EmailSchedulePage::OnCbnSelchangeComboChooseweekday()
{
    update();
    if (listedSlot() != m_shownSlot)
        storeMasks(m_shownChannel, m_shownSlot);
    m_shownSlot = listedSlot();
    showMasks(listedChannel(), m_shownSlot);
}

// Serves both the current and the default values; only the adapter call differs. The adapter fills
// m_record in place, so it is cleared first and keeps nothing of an earlier read.
int EmailSchedulePage::query(bool defaults)
{
    m_record.clear();
    ParamSelector selector = PageChannels::selectorFor();
    ParamQueryExRequest request;
    request.paramId = ParamId;
    request.selector = &selector;
    request.header = m_record.data();
    request.headerSize = RecordSize;
    const int result = defaults ? QKVAdapterQueryDefaultParamEx(m_loginHandle, &request)
                                : QKVAdapterQueryParamEx(m_loginHandle, &request);
    // A failure disables the page and returns the adapter's code before the strips or edits() are
    // touched.
    if (result != 0) {
        setEnabled(false);
        return result;
    }
    {
        // Back to the first channel without taking the strips' old hours into the new record.
        const QSignalBlocker blocker(m_pChannel);
        m_pChannel->setCurrentIndex(0);
    }
    // Set by hand because the blocked signal did not run the channel handler. The weekday list
    // keeps its selection, so the same day is shown again with the new hours.
    m_shownChannel = 0;
    m_shownSlot = listedSlot();
    showMasks(0, m_shownSlot);
    edits().setRead(ParamId, RecordEdits::Header, m_record.bytes());
    setEnabled(true);
    return 0;
}

// Defaults are only loaded into the page, not sent, so a successful load marks the page as
// modified; setParam has to follow for the device to get them.
int EmailSchedulePage::queryDefaultParam()
{
    const int result = query(true);
    if (result == 0)
        RemoteConfig::postPageModified(this);
    return result;
}

// The hours on show may not be in the record yet, since they are stored only when a selection
// moves or a copy is made. Without this step the last edits would be missing from what is sent.
int EmailSchedulePage::setParam()
{
    storeMasks(listedChannel(), listedSlot());
    return sendHeaderEdits(ParamId, m_record, &m_record);
}

void EmailSchedulePage::copyWindows()
{
    // At most one copy window exists at a time. The QPointer is null once a window has deleted
    // itself on closing, and deleting null does nothing.
    delete m_pCopyWindow.data();
    m_pCopyWindow = new CopyWidget(nullptr, m_channels, CopyWidget::Channels, ~quint64(0));
    m_pCopyWindow->setAttribute(Qt::WA_DeleteOnClose);
    m_pCopyWindow->popUnder(m_pCopy, listedChannel());
    connect(m_pCopyWindow->okButton, &QPushButton::clicked, this,
            &EmailSchedulePage::clickCopyButtonOk);
}

void EmailSchedulePage::clickCopyButtonOk()
{
    CopyWidget *w = m_pCopyWindow;
    if (!w)
        return;
    if (m_channels == 0) {
        w->close();
        return;
    }
    // Each ticked entry reports a change on the parent widget, the container, because this page
    // has no object name of its own.
    for (int i = 0; i < w->channelCount; ++i) {
        if (w->isChannelChecked(i))
            PageChannels::postModified(parentWidget());
    }
    w->collectResult();
    // Brings the visible ticks into the record first, so that the copy takes the hours the user
    // sees and not those last stored.
    storeMasks(m_shownChannel, m_shownSlot);
    const int source = listedChannel();
    for (int j = 0; j < m_channels; ++j) {
        // One bit per channel, 32 to a word: channel 5 is bit 5 of word 0. The source is skipped
        // even when ticked.
        if (j == source || !(w->resultMask[j / 32] & (1u << (j % 32))))
            continue;
        // Kind 3 is the whole device's: it has nothing to copy between channels.
        for (int slot = 0; slot < 8; ++slot) {
            // Only the hour bits travel; setWord leaves the target's other bits alone. All eight
            // slots are copied, including the one the weekday list does not offer.
            setWord(Kind1, j, slot, word(Kind1, source, slot));
            setWord(Kind2, j, slot, word(Kind2, source, slot));
        }
    }
    w->close();
}

void EmailSchedulePage::weekCopy()
{
    delete m_pWeekCopyWindow.data();
    m_pWeekCopyWindow = new CopyWidget(nullptr, 0, CopyWidget::Weekdays, ~quint64(0));
    m_pWeekCopyWindow->setAttribute(Qt::WA_DeleteOnClose);
    m_pWeekCopyWindow->popUnder(m_pWeekCopy, -1);
    connect(m_pWeekCopyWindow->okButton, &QPushButton::clicked, this,
            &EmailSchedulePage::clickWeekCopyButtonOk);
}

// Copies within the listed channel from the listed weekday to the ticked ones. The strips need no
// reload afterwards, because the source day stays on show and its hours do not change.
void EmailSchedulePage::clickWeekCopyButtonOk()
{
    CopyWidget *w = m_pWeekCopyWindow;
    if (!w)
        return;
    if (m_channels == 0) {
        w->close();
        return;
    }
    for (int d = 0; d < 7; ++d) {
        if (w->isChannelChecked(d))
            PageChannels::postModified(parentWidget());
    }
    w->collectResult();
    const int channel = listedChannel();
    const int source = listedSlot();
    storeMasks(channel, source);
    for (int slot = 0; slot < 7; ++slot) {
        // Bit d stands for weekday slot d: a mask of 0x22 picks slots 1 and 5. If the source day
        // is ticked it is merely written onto itself.
        if (!(w->resultMask[0] & (1u << slot)))
            continue;
        // The third kind belongs here, unlike in the channel copy, because it has one word per
        // weekday. The channel passed along has no effect on its offset.
        for (Kind kind : {Kind1, Kind2, Kind3})
            setWord(kind, channel, slot, word(kind, channel, source));
    }
    w->close();
}
