/*
 * Shows and edits the encoding settings of one stream kind, channel by channel. query reads one
 * record per channel into m_records, registers them as the edit baseline, rebuilds the channel
 * list and calls showChannel, which fills the controls; storeChannel writes the controls back and
 * must run before another channel is shown. m_nCurChannelRow links the two, as it names the
 * channel whose values the controls hold. Each record carries its own table of resolutions with
 * their frame rates and bitrates, so the lists are refilled whenever the channel or resolution
 * changes.
 */
#include "NvrStreamPage.h"

#include "CheckBox.h"
#include "ComboBox.h"
#include "CopyWidget.h"
#include "FormKit.h"
#include "KVConfig.h"
#include "KvComboBox.h"
#include "LanguageTable.h"
#include "LineEdit.h"
#include "Model_ServiceLocator.h"
#include "PageChannels.h"
#include "PageProtocol.h"
#include "QKVAdapter.h"
#include "RemoteConfigPages.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using StreamTables::Kind;
using StreamTables::Main;
using StreamTables::Mobile;
using StreamTables::bitrateValues;
using StreamTables::defaultBitrate;
using StreamTables::mode2Bitrates;
using StreamTables::mode2Bounds;
using StreamTables::offeredBitrates;
using StreamTables::rangeText;

// Byte offsets within a record. BKbps is two bytes wide (10 and 11). The table at BAbility has 8
// entries of 12 bytes, so it ends at 20 + 96 = 116, where BEnable begins.
enum Byte {
    BMode = 8, BIndex = 9, BKbps = 10, BRateCtrl = 12, BLevel = 13, BSwitch = 14,
    BQuality = 16, BFps = 17, BResolution = 18, BHasSwitch = 19, BAbility = 20,
    BEnable = 116, BAudio = 117, BVideo = 118, BOption = 119
};
// Each value serves both as the grid row and as the index into m_pRowLabels, so reordering moves
// the rows on the page as well.
enum Row { ResRow, FpsRow, VideoRow, OptionRow, ModeRow, BitrateRow, SwitchRow, AudioRow,
           QualityRow, RateRow, LevelRow };

// Within an entry, byte 0 is the lowest frame rate, byte 1 the highest, 4 and 6 hold width and
// height as 16-bit values, and 8 the 32-bit mask of offered bitrates. Entry 2 starts at 20 + 24 =
// 44, so its width is at 48.
int entryAt(int k) { return BAbility + 12 * k; }

// An entry with a zero width or height is an unused slot. Valid entries need not be contiguous, so
// callers test each k.
bool entryValid(const ByteRecord &r, int k)
{
    return k >= 0 && k < 8 && r.u16(entryAt(k) + 4) != 0 && r.u16(entryAt(k) + 6) != 0;
}

// Signals are blocked so that filling a list does not run the change handlers, which would treat
// the new first row as a choice and refill other controls.
void fill(ComboBox *combo, const QStringList &texts)
{
    const QSignalBlocker blocker(combo);
    combo->clear();
    combo->addItems(texts);
    combo->setCurrentIndex(0);
}

QStringList texts(std::initializer_list<int> ids)
{
    QStringList out;
    for (int id : ids)
        out << getText(id);
    return out;
}

using FormKit::showsOtherValue;

// The list's position, or -1 while it shows a value it has no entry for.
int positionOf(const QComboBox *combo)
{
    return showsOtherValue(combo) ? -1 : combo->currentIndex();
}

RecordEdits::Field streamField(int offset, int width = 1)
{
    return {offset, width};
}

} // namespace

// The kind indexes the tables of three ids and so must be 0 to 2. The channel-dependent lists stay
// empty here; initControls and showChannel fill them.
NvrStreamPage::NvrStreamPage(Kind kind, QWidget *parent)
    : QueriedPage(parent)
    , m_kind(kind)
{
    setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    static const int infoIds[3] = {253, 703, 315};
    m_pInfo->setText(getText(infoIds[kind]));
    setCatalogueIndex(catalogueIndexOf(kind));

    m_pComChannel = new KvComboBox(this);
    m_pComChannel->setFixedSize(185, 23);
    m_pCopy = new QPushButton(getText(1490), this);
    m_pCopy->setFixedSize(120, 23);
    m_pComResolution = new ComboBox(this);
    m_pComFps = new ComboBox(this);
    m_pComVideoEncode = new ComboBox(this);
    m_pComEncodeOption = new ComboBox(this);
    m_pComBitrateMode = new ComboBox(this);
    m_pComBitRate = new ComboBox(this);
    m_pEditBitrate = new LineEdit(this, 1000);
    m_pEditBitrate->setFixedSize(185, 23);
    m_pEditBitrate->hide();
    m_pLabBitrateRange = new QLabel(this);
    m_pLabBitrateRange->setFixedSize(100, 23);
    m_pLabBitrateRange->hide();
    m_pComSwitch = new ComboBox(this);
    m_pComAudioEncode = new ComboBox(this);
    m_pEditQuality = new LineEdit(this, 1000);
    m_pQualityHint = new QLabel(QStringLiteral("(1~100)"), this);
    m_pQualityHint->setFixedSize(125, 23);
    m_pComRateCtrl = new ComboBox(this);
    m_pComQualityLevel = new ComboBox(this);

    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    addRow(grid, ResRow, 255, m_pComResolution);
    addRow(grid, FpsRow, 257, m_pComFps);
    addRow(grid, VideoRow, 1956, m_pComVideoEncode);
    addRow(grid, OptionRow, 1957, m_pComEncodeOption);
    addRow(grid, ModeRow, 259, m_pComBitrateMode);
    m_pComBitRate->setFixedSize(185, 23);
    m_pBitrateRow = new QHBoxLayout;
    m_pBitrateRow->addWidget(m_pComBitRate);
    m_pBitrateRow->addSpacing(20);
    auto *kbps = new QLabel(getText(260), this);
    kbps->setFixedSize(35, 23);
    m_pBitrateRow->addWidget(kbps);
    m_pBitrateRow->addWidget(m_pLabBitrateRange);
    m_pBitrateRow->addStretch();
    m_pRowLabels[BitrateRow] = new QLabel(getText(258), this);
    m_pRowLabels[BitrateRow]->setFixedSize(125, 23);
    grid->addWidget(m_pRowLabels[BitrateRow], BitrateRow, 0);
    grid->addLayout(m_pBitrateRow, BitrateRow, 1);
    addRow(grid, SwitchRow, 264, m_pComSwitch);
    addRow(grid, AudioRow, 1958, m_pComAudioEncode);
    addRow(grid, QualityRow, 1954, m_pEditQuality);
    grid->addWidget(m_pQualityHint, QualityRow, 2);
    addRow(grid, RateRow, 1955, m_pComRateCtrl);
    addRow(grid, LevelRow, 0, m_pComQualityLevel);
    // These rows start hidden and are shown later by device type or channel. The level row was
    // added with text id 0 and has no label, hence the null test.
    for (int row : {VideoRow, OptionRow, AudioRow, QualityRow, RateRow, LevelRow}) {
        if (m_pRowLabels[row])
            m_pRowLabels[row]->hide();
    }
    for (QWidget *w : {static_cast<QWidget *>(m_pComVideoEncode), static_cast<QWidget *>(
                           m_pComEncodeOption), static_cast<QWidget *>(m_pComAudioEncode),
                       static_cast<QWidget *>(m_pEditQuality), static_cast<QWidget *>(
                           m_pQualityHint), static_cast<QWidget *>(m_pComRateCtrl),
                       static_cast<QWidget *>(m_pComQualityLevel)})
        w->hide();

    auto *channelRow = new QHBoxLayout;
    channelRow->setContentsMargins(0, 0, 0, 0);
    channelRow->setSpacing(0);
    channelRow->addSpacing(6);
    auto *channelLabel = new QLabel(getText(1489), this);
    channelLabel->setFixedSize(125, 23);
    channelRow->addWidget(channelLabel);
    channelRow->addSpacing(10);
    channelRow->addWidget(m_pComChannel);
    channelRow->addSpacing(30);
    channelRow->addWidget(m_pCopy);
    channelRow->addStretch();
    auto *gridRow = new QHBoxLayout;
    gridRow->addSpacing(6);
    gridRow->addLayout(grid);
    gridRow->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(0);
    layout->addSpacing(6);
    layout->addWidget(m_pInfo);
    layout->addSpacing(40);
    if (kind == Mobile) {
        m_pChkEnable = new CheckBox(this);
        m_pChkEnable->setText(getText(1494));
        layout->addWidget(m_pChkEnable);
        layout->addSpacing(10);
        connect(m_pChkEnable, &QCheckBox::clicked, this, &NvrStreamPage::OnEnableClicked);
    }
    layout->addLayout(channelRow);
    layout->addSpacing(10);
    layout->addLayout(gridRow);
    layout->addStretch();

    // currentIndexChanged also fires when the code changes a list, so these handlers do the
    // refilling. The activated connections below fire only for the operator's own choice, which is
    // what may be marked as an edit.
    connect(m_pComChannel, &QComboBox::currentIndexChanged, this,
            &NvrStreamPage::OnChannelChanged);
    connect(m_pComResolution, &QComboBox::currentIndexChanged, this,
            &NvrStreamPage::OnResChanged);
    connect(m_pComBitrateMode, &QComboBox::currentIndexChanged, this,
            &NvrStreamPage::OnBitrateModeChanged);
    connect(m_pCopy, &QPushButton::clicked, this, &NvrStreamPage::OnClickBtnCopy);
    connect(m_pComFps, &QComboBox::currentIndexChanged, this, &NvrStreamPage::OnFpsChanged);
    connect(m_pComRateCtrl, &QComboBox::currentIndexChanged, this,
            &NvrStreamPage::OnRateCtrlChanged);
    // What the page fills in after the operator's choice is the operator's change as well.
    connect(m_pComResolution, &QComboBox::activated, this, &NvrStreamPage::markRefills);
    connect(m_pComFps, &QComboBox::activated, this, &NvrStreamPage::markRefills);
    connect(m_pComBitrateMode, &QComboBox::activated, this, &NvrStreamPage::markRefills);

    using Kind = RecordEdits::Kind;
    const quint32 id = quint32(paramIdOf(kind));
    const int shown = RecordEdits::ShownItem;
    edits().addSelector(m_pComChannel);
    bindField(m_pComResolution, id, shown, streamField(BResolution), Kind::List);
    bindField(m_pComFps, id, shown, streamField(BFps), Kind::List);
    bindField(m_pComBitrateMode, id, shown, streamField(BMode), Kind::List);
    // One choice in the bitrate list stands for two record fields, the index and the rate in kbps.
    // storeChannel writes both, so both are bound to it.
    bindField(m_pComBitRate, id, shown,
              QList<RecordEdits::Field>{streamField(BIndex), streamField(BKbps, 2)}, Kind::List);
    // The page starts with the list shown and the entry hidden, so the entry is bound to no field
    // yet.
    bindCustomEdit(false);
    bindField(m_pComSwitch, id, shown, streamField(BSwitch), Kind::List);
    bindNumber(m_pEditQuality, id, shown, streamField(BQuality), 1, 100);
    bindField(m_pComRateCtrl, id, shown, streamField(BRateCtrl), Kind::List);
    bindField(m_pComQualityLevel, id, shown, streamField(BLevel), Kind::List);
    bindField(m_pComVideoEncode, id, shown, streamField(BVideo), Kind::List);
    bindField(m_pComEncodeOption, id, shown, streamField(BOption), Kind::List);
    bindField(m_pComAudioEncode, id, shown, streamField(BAudio), Kind::List);
    if (m_pChkEnable)
        bindField(m_pChkEnable, id, shown, streamField(BEnable), Kind::Flag);
}

void NvrStreamPage::bindCustomEdit(bool custom)
{
    // The entry edits the rate only while it stands in for the list: the list's choice is
    // no typed number to check.
    const quint32 id = quint32(paramIdOf(m_kind));
    QList<RecordEdits::Field> fields;
    if (custom)
        fields << streamField(BKbps, 2);
    edits().bind(m_pEditBitrate, id, RecordEdits::ShownItem, fields, RecordEdits::Kind::Number);
    // The current bounds are passed back in so that the new binding gets its range.
    takeBitrateRange(m_nBitrateMin, m_nBitrateMax);
}

// Runs on activated, which Qt emits after currentIndexChanged, so the handlers have already
// refilled the controls. It marks the fields those handlers may have changed, since a save would
// otherwise send the values as read. Choosing a bitrate mode marks the index and the rate;
// choosing a resolution on another edition marks nothing here.
void NvrStreamPage::markRefills()
{
    const int c = shownChannel();
    if (c < 0)
        return;
    const quint32 id = quint32(paramIdOf(m_kind));
    // The lists a resolution refills keep the record's values. A mode puts its own rate into
    // the entry; on the main page of the Havisk edition a resolution and a frame rate may
    // choose the bitrate and its mode, and a frame rate the entry's rate.
    const bool havisk = this->havisk() && m_deviceType != 4;
    const QObject *from = sender();
    const bool modeRule = havisk && (from == m_pComFps || (from == m_pComResolution
                                                            && m_kind == Main));
    const bool rateRule = modeRule || from == m_pComBitrateMode
        || (from == m_pComFps && havisk);
    if (rateRule) {
        edits().markEdited(id, c, streamField(BIndex));
        edits().markEdited(id, c, streamField(BKbps, 2));
    }
    if (modeRule)
        edits().markEdited(id, c, streamField(BMode));
}

// With text id 0 no label is created and the slot in m_pRowLabels stays null, so code that walks
// the labels has to check for it.
void NvrStreamPage::addRow(QGridLayout *grid, int row, int textId, QWidget *field)
{
    if (textId) {
        m_pRowLabels[row] = new QLabel(getText(textId), this);
        m_pRowLabels[row]->setFixedSize(125, 23);
        grid->addWidget(m_pRowLabels[row], row, 0);
    }
    field->setFixedSize(185, 23);
    grid->addWidget(field, row, 1);
}

int NvrStreamPage::catalogueIndexOf(Kind kind)
{
    static const int indexes[3] = {5, 8, 9};
    return indexes[kind];
}

// The kind's numeric value is part of the parameter id: the three kinds give 570, 571 and 572.
// Reordering the enum would make a page read and write another kind's parameter.
int NvrStreamPage::paramIdOf(Kind kind)
{
    return 570 + int(kind);
}

bool NvrStreamPage::havisk() const
{
    const KVConfig *c = Model_ServiceLocator::getConfig();
    return c && c->isHavisk();
}

bool NvrStreamPage::hybrid() const
{
    // Network recorders may carry the nibble too; only a recorder of the DVR class is hybrid.
    return m_pDeviceInfo && m_pDeviceInfo->facts().frameType() == 0
        && m_pDeviceInfo->facts().hybridKind == 1;
}

// Analog channels come first in the channel numbering, so this is also the number of the first
// network channel. Zero on a recorder that is not hybrid.
int NvrStreamPage::analogCount() const
{
    return hybrid() ? m_pDeviceInfo->info.analogCount : 0;
}

// Null is an ordinary result here, so callers test it before use. The pointer leads into the
// shared table and is meant for use at once, not for keeping.
const KVChannelStatus *NvrStreamPage::status(int channel) const
{
    // Cameras report no channel states worth reading.
    if (m_deviceType == 4 || !m_channelStatusTable || channel < 0
        || channel >= m_channelStatusTable->size())
        return nullptr;
    return &m_channelStatusTable->at(channel);
}

// Turns the remembered row into a channel number through the item data, as the two differ once
// channels are left out: if only channels 0 and 3 are listed, row 1 is channel 3. It reads
// m_nCurChannelRow and not the box's current row, so in OnChannelChanged it still names the
// channel being left.
int NvrStreamPage::shownChannel() const
{
    if (m_nCurChannelRow < 0)
        return -1;
    return m_pComChannel->itemData(m_nCurChannelRow).toInt();
}

// Must run before query, which relies on the record cap and the channel items set here. In the
// lists filled below the row number is the value kept in the record, so the order of the text ids
// must not change.
void NvrStreamPage::initControls()
{
    m_recordCap = PageChannels::cappedCount(m_channelCount, "stream");
    {
        const QSignalBlocker blocker(m_pComChannel);
        m_pComChannel->clear();
        for (int c = 0; c < m_channelCount; ++c)
            m_pComChannel->addItem(PageChannels::channelText(c), c);
        m_pComChannel->setCurrentIndex(0);
    }
    // Row 0 is mode 0, the rate from the list; row 1 is mode 1, a typed rate. showChannel adds a
    // third row for the channels that have mode 2.
    fill(m_pComBitrateMode, texts({262, 261}));
    m_lstBitrateValue = bitrateValues(m_kind);
    m_lstMode2Bitrate = mode2Bitrates(m_kind);
    fill(m_pComSwitch, texts({1493, 1494}));
    fill(m_pComRateCtrl, texts({1959, 263}));
    fill(m_pComQualityLevel, texts({1960, 1961, 1962, 280, 281, 282}));
    fill(m_pComVideoEncode, {QStringLiteral("H.264"), QStringLiteral("H.265")});
    fill(m_pComEncodeOption, texts({1963, 1964, 1965}));
    fill(m_pComAudioEncode, {QStringLiteral("G711A"), QStringLiteral("G711U"),
                             QStringLiteral("G726"), QStringLiteral("ADPCM")});
    // On device type 4 the quality and rate control rows are shown for good, while on other
    // devices showChannel decides on rate control for each channel.
    if (m_deviceType == 4) {
        m_pCopy->hide();
        for (QWidget *w : {static_cast<QWidget *>(m_pRowLabels[QualityRow]),
                           static_cast<QWidget *>(m_pEditQuality),
                           static_cast<QWidget *>(m_pQualityHint),
                           static_cast<QWidget *>(m_pRowLabels[RateRow]),
                           static_cast<QWidget *>(m_pComRateCtrl)})
            w->show();
        if (isMakerCamera()) {
            for (int row : {VideoRow, OptionRow, AudioRow})
                m_pRowLabels[row]->show();
            m_pComVideoEncode->show();
            m_pComEncodeOption->show();
            m_pComAudioEncode->show();
        }
    }
}

// Called once per record during the query, with the page as user. The bytes are copied because the
// page keeps them beyond the call. Records past the cap are dropped, but one is accepted even when
// the cap is 0.
void NvrStreamPage::appendStreamItem(const void *item, void *user)
{
    if (!item || !user)
        return;
    auto *page = static_cast<NvrStreamPage *>(user);
    if (page->m_records.size() >= qMax(1, page->m_recordCap))
        return;
    page->m_records.append(
        ByteRecord::fromBytes(QByteArray(static_cast<const char *>(item), RecordSize)));
}

// The records are complete when the query call returns, so they are used right after it. A failure
// leaves the page disabled until a later query succeeds.
int NvrStreamPage::query(bool defaults)
{
    m_records.clear();
    ParamSelector selector;
    selector.size = sizeof(ParamSelector);
    for (quint32 &word : selector.mask)
        word = 0xFFFFFFFFu;
    ParamQueryRequest request;
    request.paramId = quint32(paramIdOf(m_kind));
    request.selector = &selector;
    request.itemSize = RecordSize;
    request.itemCallback = &NvrStreamPage::appendStreamItem;
    request.user = this;
    const int result = defaults ? QKVAdapterQueryDefaultParam(m_loginHandle, &request)
                                : QKVAdapterQueryParam(m_loginHandle, &request);
    if (result != 0) {
        setEnabled(false);
        return result;
    }
    // The baseline is taken before any control is filled, so it holds the records exactly as read.
    edits().setReadItems(quint32(paramIdOf(m_kind)), PageChannels::joined(m_records),
                         RecordSize);
    rebuildChannelList(defaults);
    // rebuildChannelList changes the box with signals blocked, or leaves it on the same row, so
    // OnChannelChanged cannot be relied on to show the channel.
    showChannel();
    RemoteConfig::setPageReady(true);
    setEnabled(true);
    return 0;
}

// Lists only the channels that can be shown and keeps the selected channel where possible. Where
// no such list applies (type 4, and for defaults everything but type 3), the items from
// initControls stay and the mask accepts each channel below 64.
void NvrStreamPage::rebuildChannelList(bool defaults)
{
    const bool listed = defaults ? m_deviceType == 3 : m_deviceType != 4;
    if (!listed) {
        m_channelMask = ~quint64(0);
        if (m_nCurChannelRow < 0)
            m_pComChannel->setCurrentIndex(0);
        return;
    }
    const QSignalBlocker blocker(m_pComChannel);
    // The channel number is remembered, not the row, since rows shift when channels come or go. It
    // has to be read before clear(), which drops the item data.
    const int remembered = m_nCurChannelRow >= 0 ? shownChannel() : 0;
    m_pComChannel->clear();
    m_channelMask = 0;
    const int analog = defaults ? 0 : analogCount();
    // One ability bit per kind: the three kinds test bits 1, 2 and 4.
    const quint8 abilityBit = quint8(1u << int(m_kind));
    int firstCandidate = -1;
    int rememberedRow = -1;
    for (int c = 0; c < m_channelCount; ++c) {
        if (c < analog) {
            if (m_kind == Mobile)
                continue;
            m_pComChannel->addItem(PageChannels::channelText(c), c);
            if (firstCandidate < 0)
                firstCandidate = m_pComChannel->count() - 1;
            if (c == remembered)
                rememberedRow = m_pComChannel->count() - 1;
            continue;
        }
        const KVChannelStatus *s = status(c);
        if (!s || s->state != 2)
            continue;
        // Network channels on a hybrid recorder are numbered after the analog ones: with 4 analog
        // channels, channel 5 gets the number 5 - 4 + 1 = 2.
        const QString name = analog > 0 || hybrid()
            ? getText(527) + QLatin1Char(' ') + getText(1487) + QString::number(c - analog + 1)
            : PageChannels::channelText(c);
        m_pComChannel->addItem(name, c);
        const quint32 ability = s->ability;
        // A connected channel without this kind's ability bit stays in the list but is neither
        // preselected nor put in the mask. The limit of 64 keeps the shift within the 64-bit mask.
        if ((ability & abilityBit) && c < 64) {
            m_channelMask |= quint64(1) << c;
            if (firstCandidate < 0)
                firstCandidate = m_pComChannel->count() - 1;
            if (c == remembered)
                rememberedRow = m_pComChannel->count() - 1;
        }
    }
    // The remembered channel wins, then the first usable one. With neither, the row becomes -1 and
    // showChannel returns without filling anything.
    m_pComChannel->setCurrentIndex(rememberedRow >= 0 ? rememberedRow : firstCandidate);
}

// Lists each rate from the entry's lowest to its highest, so a row is the rate minus the lowest:
// for 5 to 25, a record rate of 15 is row 10. OnFpsChanged relies on that spacing. An entry of -1
// lists nothing. Signals are blocked so that a refill does not trigger the default bitrate rule.
void NvrStreamPage::fillFps(const ByteRecord &r, int entry)
{
    const QSignalBlocker blocker(m_pComFps);
    m_pComFps->clear();
    int selected = -1;
    if (entry >= 0) {
        const int low = r.u8(entryAt(entry));
        const int high = r.u8(entryAt(entry) + 1);
        for (int fps = low; fps <= high; ++fps) {
            if (fps == r.u8(BFps))
                selected = m_pComFps->count();
            m_pComFps->addItem(QString::number(fps));
        }
    }
    // The record's rate stays what the list shows, listed or not: a refill after the
    // operator's choice of a resolution chooses no rate for the operator.
    if (selected < 0)
        FormKit::showOther(m_pComFps, r.u8(BFps));
    else
        m_pComFps->setCurrentIndex(selected);
}

// Zero means no rate seen yet, so the first one sets the lowest bound. Offers of 512, 256 and 1024
// give 256 to 1024. With no entry or no offers both bounds stay 0.
void NvrStreamPage::takeBitrateRange(const ByteRecord &r, int entry)
{
    int lowest = 0;
    int highest = 0;
    const quint32 mask = entry >= 0 ? r.u32(entryAt(entry) + 8) : 0;
    for (const QPair<int, int> &o : offeredBitrates(m_kind, mask)) {
        lowest = lowest ? qMin(lowest, o.first) : o.first;
        highest = qMax(highest, o.first);
    }
    takeBitrateRange(lowest, highest);
}

void NvrStreamPage::takeBitrateRange(int lowest, int highest)
{
    // The members keep the bounds as given, even 0 and 0, for the range label and the default
    // rule; only the entry's check falls back to 1 to 16384.
    m_nBitrateMin = lowest;
    m_nBitrateMax = highest;
    // A typed rate is refused outside the channel's range; a channel that offers none takes
    // what the entry allows.
    if (highest > 0)
        edits().setRange(m_pEditBitrate, lowest, highest);
    else
        edits().setRange(m_pEditBitrate, 1, 16384);
}

// Each row shows the rate in kbps and carries the device's index as data, which need not equal the
// row. Qt selects row 0 as soon as an item is added, so callers that want the record's rate follow
// with selectBitrateIndex.
void NvrStreamPage::fillBitrates(const ByteRecord &r, int entry)
{
    const QSignalBlocker blocker(m_pComBitRate);
    m_pComBitRate->clear();
    const quint32 mask = entry >= 0 ? r.u32(entryAt(entry) + 8) : 0;
    for (const QPair<int, int> &o : offeredBitrates(m_kind, mask))
        m_pComBitRate->addItem(QString::number(o.first), o.second);
    takeBitrateRange(r, entry);
}

void NvrStreamPage::selectBitrateIndex(int index)
{
    const QSignalBlocker blocker(m_pComBitRate);
    const int row = m_pComBitRate->findData(index);
    if (row < 0)
        FormKit::showOther(m_pComBitRate, index);
    else
        m_pComBitRate->setCurrentIndex(row);
}

// Fills the controls from the record of the box's current row. The row is stored first because
// shownChannel reads it. Without a record for the channel the controls are left as they were.
void NvrStreamPage::showChannel()
{
    m_nCurChannelRow = m_pComChannel->currentIndex();
    const int c = shownChannel();
    if (m_nCurChannelRow < 0 || c < 0 || c >= m_records.size())
        return;
    edits().showItem(quint32(paramIdOf(m_kind)), c);
    const ByteRecord &r = m_records.at(c);
    const KVChannelStatus *s = status(c);
    // The third mode exists only for channels whose status has value190 equal to 5, so the list is
    // rebuilt for each channel. The row set here is provisional: the record's own mode is put in
    // further down.
    if (havisk() && m_deviceType != 4) {
        {
            const QSignalBlocker blocker(m_pComBitrateMode);
            QStringList modes = texts({262, 261});
            if (s && s->value190 == 5)
                modes << getText(2003);
            m_pComBitrateMode->clear();
            m_pComBitrateMode->addItems(modes);
        }
        m_pComBitrateMode->setCurrentIndex(m_pComBitrateMode->count() == 3 ? 2 : 0);
    }
    if (m_deviceType != 4) {
        // Option 1 shows rate control, 4 shows the video encoding and 2 shows both. A channel
        // without a status shows neither.
        const int b38 = s ? s->encodeOptions : 0;
        m_pRowLabels[RateRow]->setVisible(b38 == 1 || b38 == 2);
        m_pComRateCtrl->setVisible(b38 == 1 || b38 == 2);
        m_pRowLabels[VideoRow]->setVisible(b38 == 4 || b38 == 2);
        m_pComVideoEncode->setVisible(b38 == 4 || b38 == 2);
    }
    {
        const QSignalBlocker blocker(m_pComResolution);
        m_pComResolution->clear();
        int shown = -1;
        // Unused entries are skipped, so each row carries its entry number as data. If only
        // entries 0 and 3 are valid, a record naming entry 3 selects row 1.
        for (int k = 0; k < 8; ++k) {
            if (!entryValid(r, k))
                continue;
            m_pComResolution->addItem(QStringLiteral("%1x%2")
                                          .arg(r.u16(entryAt(k) + 4))
                                          .arg(r.u16(entryAt(k) + 6)),
                                      k);
            if (k == r.u8(BResolution))
                shown = m_pComResolution->count() - 1;
        }
        // An entry the record names but does not describe is shown as it is, and so are the
        // rates: no entry describes what they offer.
        if (shown < 0 && m_pComResolution->count())
            FormKit::showOther(m_pComResolution, r.u8(BResolution));
        else
            m_pComResolution->setCurrentIndex(shown);
        const int entry = shown < 0 ? -1 : int(r.u8(BResolution));
        // The frame rates and bitrates come from the selected entry. This also sets the bitrate
        // bounds, which the range label below needs, so it has to come before the mode is
        // evaluated.
        fillFps(r, entry);
        fillBitrates(r, entry);
        selectBitrateIndex(r.u8(BIndex));
        if (entry >= 0) {
            m_width = r.u16(entryAt(entry) + 4);
            m_height = r.u16(entryAt(entry) + 6);
        }
    }
    FormKit::showValue(m_pComBitrateMode, r.u8(BMode));
    // The rate shows as the record's mode has it, whatever the channel shown before showed:
    // the device's own rate in the entry, even one outside the channel's range, or the list.
    const int mode = positionOf(m_pComBitrateMode);
    const bool custom = mode == 1 || mode == 2;
    // The list must be hidden exactly when the entry is in use, so the two are swapped only if the
    // state differs. isHidden() is used because it reports the widget's own setting, whereas
    // isVisible() is false for everything on a page that is not on screen.
    if (custom != m_pComBitRate->isHidden())
        setCustomShown(custom);
    if (mode == 1)
        m_pLabBitrateRange->setText(rangeText(m_nBitrateMin, m_nBitrateMax));
    else if (mode == 2)
        m_pLabBitrateRange->setText(rangeText(mode2Bounds(m_kind).first,
                                              mode2Bounds(m_kind).second));
    // Set after the mode handling, since OnBitrateModeChanged may have put a limited or tabulated
    // rate into the entry; the record's own rate must be what remains.
    if (custom)
        m_pEditBitrate->setText(QString::number(r.u16(BKbps)));
    // The switch field counts only when the record's flag is 1. storeChannel applies the same
    // test, so a record without it keeps its byte.
    const bool hasSwitch = r.u8(BHasSwitch) == 1;
    if (hasSwitch)
        FormKit::showValue(m_pComSwitch, r.u8(BSwitch));
    m_pRowLabels[SwitchRow]->setVisible(hasSwitch);
    m_pComSwitch->setVisible(hasSwitch);
    if (m_pChkEnable) {
        // setChecked emits no clicked signal, so the handler is called directly to enable or
        // disable the controls.
        m_pChkEnable->setChecked(r.u8(BEnable) != 0);
        OnEnableClicked();
    }
    m_pEditQuality->setText(QString::number(r.u8(BQuality)));
    FormKit::showValue(m_pComRateCtrl, r.u8(BRateCtrl));
    FormKit::showValue(m_pComQualityLevel, r.u8(BLevel));
    FormKit::showValue(m_pComVideoEncode, r.u8(BVideo));
    FormKit::showValue(m_pComEncodeOption, r.u8(BOption));
    FormKit::showValue(m_pComAudioEncode, r.u8(BAudio));
}

// Copies the controls into the record of the channel named by m_nCurChannelRow, so it must run
// before that row moves on. It marks nothing as edited; what a save sends is decided by the marks.
void NvrStreamPage::storeChannel()
{
    const int c = shownChannel();
    if (c < 0 || c >= m_records.size())
        return;
    ByteRecord &r = m_records[c];
    // A list showing a value it has no entry for leaves the record's value as it is.
    if (positionOf(m_pComResolution) >= 0)
        r.setU8(BResolution, quint8(m_pComResolution->currentData().toInt()));
    if (positionOf(m_pComFps) >= 0)
        r.setU8(BFps, quint8(m_pComFps->currentText().toInt()));
    const int mode = positionOf(m_pComBitrateMode);
    if (mode >= 0)
        r.setU8(BMode, quint8(mode));
    if (m_pEditBitrate->isHidden()) {
        // The list stands for the rate (in mode 0, and under a mode the list lacks).
        if (positionOf(m_pComBitRate) >= 0) {
            r.setU8(BIndex, quint8(m_pComBitRate->currentData().toInt()));
            r.setU16(BKbps, quint16(m_pComBitRate->currentText().toInt()));
        }
    } else if (edits().isEdited(quint32(paramIdOf(m_kind)), c, streamField(BKbps, 2))) {
        // What is stored is what the entry shows: an empty or out-of-range entry is put on
        // the nearest bound of what the entry takes. The device's own rate, untouched, stays
        // as it is.
        const RecordEdits::Binding *b = edits().bindingOf(m_pEditBitrate);
        bool number = false;
        const qint64 typed = m_pEditBitrate->text().trimmed().toInt(&number);
        // With a range of 256 to 4096, a typed 9000 becomes 4096, 100 becomes 256, and an empty or
        // unreadable text becomes 256. The entry is rewritten too, so the page shows what is
        // stored.
        const int v = int(qBound(b->minimum, number ? typed : b->minimum, b->maximum));
        m_pEditBitrate->setText(QString::number(v));
        r.setU16(BKbps, quint16(v));
    }
    if (r.u8(BHasSwitch) == 1 && m_pComSwitch->currentIndex() >= 0)
        r.setU8(BSwitch, quint8(FormKit::valueOf(m_pComSwitch)));
    // showChannel filled this entry from the same byte, also where the row is hidden, so an
    // untouched entry writes back the value it came from.
    r.setU8(BQuality, quint8(m_pEditQuality->text().toInt()));
    // A box with no current row (-1) writes nothing, so the record's byte stays.
    auto position = [](QComboBox *combo, ByteRecord &rec, int at) {
        if (combo->currentIndex() >= 0)
            rec.setU8(at, quint8(FormKit::valueOf(combo)));
    };
    position(m_pComRateCtrl, r, BRateCtrl);
    position(m_pComQualityLevel, r, BLevel);
    position(m_pComVideoEncode, r, BVideo);
    position(m_pComEncodeOption, r, BOption);
    position(m_pComAudioEncode, r, BAudio);
    if (m_pChkEnable)
        r.setU8(BEnable, m_pChkEnable->isChecked() ? 1 : 0);
}

int NvrStreamPage::setParam()
{
    // A save needs one record per channel, up to the maximum. After a read that returned fewer,
    // nothing is sent and 1 is returned.
    if (m_records.size() != qMin(m_channelCount, int(PageChannels::MaxChannels)))
        return 1;
    // The check comes before storeChannel, which moves an out-of-range rate onto a bound and
    // rewrites the entry; in the other order a bad rate would never be refused.
    if (!checkEdits())
        return SaveRefused;
    storeChannel();
    return PageChannels::saveRecords(this, quint32(paramIdOf(m_kind)), nullptr, m_records);
}

void NvrStreamPage::OnChannelChanged(int nCurrentIndex)
{
    if (nCurrentIndex < 0)
        return;
    const int c = m_pComChannel->itemData(nCurrentIndex).toInt();
    // On device type 3 a channel missing from the mask is refused. With channels 0 and 2 in the
    // mask, picking channel 1 restores the old row and names channel 2 in the message, as the text
    // counts from 1. The test for 64 comes first to keep the shift valid.
    if (m_deviceType == 3 && (c >= 64 || !(m_channelMask & (quint64(1) << c)))) {
        {
            // Blocked so that restoring the row does not call this handler again.
            const QSignalBlocker blocker(m_pComChannel);
            m_pComChannel->setCurrentIndex(m_nCurChannelRow);
        }
        if (RemoteConfigPages *pages = Model_ServiceLocator::getRemoteConfigPages())
            pages->showToast(getText(1487) + QString::number(c + 1) + QLatin1Char(' ')
                             + getText(1752));
        return;
    }
    // The record of the channel shown so far takes its edits before the new one is shown.
    storeChannel();
    showChannel();
}

// Follows a new resolution by refilling the lists that depend on its entry. showChannel blocks
// this signal and does the same work itself. The record is only read here; the choice reaches it
// through storeChannel.
void NvrStreamPage::OnResChanged(int nCurrentIndex)
{
    const int c = shownChannel();
    if (nCurrentIndex < 0 || c < 0 || c >= m_records.size())
        return;
    if (showsOtherValue(m_pComResolution))
        return;
    const ByteRecord &r = m_records.at(c);
    const int k = m_pComResolution->itemData(nCurrentIndex).toInt();
    fillFps(r, k);
    if (m_kind != Mobile) {
        fillBitrates(r, k);
        selectBitrateIndex(r.u8(BIndex));
    }
    if (m_kind == Main) {
        m_width = r.u16(entryAt(k) + 4);
        m_height = r.u16(entryAt(k) + 6);
        const KVChannelStatus *s = status(c);
        // The rule gets the record's frame rate because fillFps has just put that rate back into
        // the list. Channels with value190 equal to 5 are left out of the rule.
        if (havisk() && m_deviceType != 4 && !(s && s->value190 == 5))
            applyDefaultBitrate(m_width, m_height, r.u8(BFps));
    }
}

// Applies the default rate for a picture size and frame rate; -1 means there is none and nothing
// changes. With rates of 256 to 4096, a default of 6000 picks the last row and 200 the first, both
// leaving the mode alone. An offered 2048 sets mode 0 and its row; 3000, if not offered, sets mode
// 1 and is typed into the entry.
void NvrStreamPage::applyDefaultBitrate(int width, int height, int frameRate)
{
    const int d = defaultBitrate(quint16(width), quint16(height), quint8(frameRate));
    if (d == -1)
        return;
    // The rule picks one of the rates offered, not the record's unlisted one.
    FormKit::dropOther(m_pComBitRate);
    if (d >= m_nBitrateMax) {
        m_pComBitRate->setCurrentIndex(m_pComBitRate->count() - 1);
    } else if (d <= m_nBitrateMin) {
        m_pComBitRate->setCurrentIndex(m_pComBitRate->count() ? 0 : -1);
    } else {
        const int row = m_pComBitRate->findText(QString::number(d));
        if (row >= 0) {
            m_pComBitrateMode->setCurrentIndex(0);
            m_pComBitRate->setCurrentIndex(row);
        } else {
            // The mode goes first: its handler shows the entry and fills it with the record's
            // rate, which the next line then replaces.
            m_pComBitrateMode->setCurrentIndex(1);
            m_pEditBitrate->setText(QString::number(d));
        }
    }
}

// The list and the entry share the first place in the row, so one is taken out of the layout
// before the other goes in. Removing a widget from a layout neither hides nor deletes it, so
// visibility is set separately. The entry is bound anew first, so it already edits the rate when
// callers set its text.
void NvrStreamPage::setCustomShown(bool custom)
{
    bindCustomEdit(custom);
    m_pComBitRate->setVisible(!custom);
    m_pEditBitrate->setVisible(custom);
    m_pLabBitrateRange->setVisible(custom);
    m_pBitrateRow->removeWidget(custom ? static_cast<QWidget *>(m_pComBitRate)
                                       : static_cast<QWidget *>(m_pEditBitrate));
    m_pBitrateRow->insertWidget(0, custom ? static_cast<QWidget *>(m_pEditBitrate)
                                          : static_cast<QWidget *>(m_pComBitRate));
}

void NvrStreamPage::OnBitrateModeChanged(int nCurrentIndex)
{
    // A mode the list has no entry for (the device's, chosen again) shows the rate as the
    // channel was loaded: in the list.
    if (showsOtherValue(m_pComBitrateMode))
        nCurrentIndex = 0;
    const int c = shownChannel();
    const bool listShown = !m_pComBitRate->isHidden();
    if (nCurrentIndex == 0) {
        if (!listShown)
            setCustomShown(false);
    } else if ((nCurrentIndex == 1 || nCurrentIndex == 2) && listShown) {
        setCustomShown(true);
        // A record of 124 bytes takes the place when no channel has one, which keeps the reads
        // below within bounds.
        const ByteRecord r = c >= 0 && c < m_records.size() ? m_records.at(c) : ByteRecord(124);
        if (nCurrentIndex == 1) {
            m_pLabBitrateRange->setText(rangeText(m_nBitrateMin, m_nBitrateMax));
            // The record's rate, within what the entry takes.
            const RecordEdits::Binding *b = edits().bindingOf(m_pEditBitrate);
            m_pEditBitrate->setText(
                QString::number(qBound(b->minimum, qint64(r.u16(BKbps)), b->maximum)));
        } else {
            const QPair<int, int> b = mode2Bounds(m_kind);
            m_pLabBitrateRange->setText(rangeText(b.first, b.second));
            // The table holds one rate per frame rate. Rates beyond its end use the last element:
            // with 31 elements, 60 frames per second reads element 30.
            const int fps = qMin(int(r.u8(BFps)), int(m_lstMode2Bitrate.size()) - 1);
            m_pEditBitrate->setText(QString::number(m_lstMode2Bitrate.at(fps)));
        }
    }
}

// Does something only on recorders of the Havisk edition. Channels with value190 equal to 5 take
// their rate from the mode 2 table, and only while mode 2 is selected; for the others the main
// stream's default rule is applied.
void NvrStreamPage::OnFpsChanged(int index)
{
    if (!havisk() || m_deviceType == 4)
        return;
    const int c = shownChannel();
    const KVChannelStatus *s = status(c);
    if (s && s->value190 == 5) {
        if (m_pComBitrateMode->currentIndex() != 2)
            return;
        if (index < 0) {
            if (m_kind == Main)
                m_pEditBitrate->clear();
            return;
        }
        const int row = qMin(index, int(m_lstMode2Bitrate.size()) - 1);
        m_pEditBitrate->setText(QString::number(m_lstMode2Bitrate.at(row)));
        return;
    }
    if (m_kind != Main || c < 0 || c >= m_records.size() || index < 0
        || showsOtherValue(m_pComFps) || showsOtherValue(m_pComResolution))
        return;
    const ByteRecord &r = m_records.at(c);
    const int k = m_pComResolution->currentData().toInt();
    // The rows are consecutive rates, so the row plus the entry's lowest rate gives the rate: row
    // 3 with a lowest rate of 5 is 8. This holds only without an extra row for an unlisted value,
    // which is why such lists were turned away above.
    const int fps = index + r.u8(entryAt(k));
    m_width = r.u16(entryAt(k) + 4);
    m_height = r.u16(entryAt(k) + 6);
    // The bitrate the operator chose stays chosen: only the default rule may change it.
    takeBitrateRange(r, k);
    applyDefaultBitrate(m_width, m_height, fps);
}

// The level applies only when rate control is on a row after the first. On recorders the level box
// is touched only while rate control itself is shown.
void NvrStreamPage::OnRateCtrlChanged(int nCurrentIndex)
{
    if (m_deviceType == 4 || !m_pComRateCtrl->isHidden())
        m_pComQualityLevel->setVisible(nCurrentIndex > 0);
}

// Called from showChannel as well as from the checkbox, so the enabled state follows each
// channel's record and not just the operator's clicks.
void NvrStreamPage::OnEnableClicked()
{
    const bool on = m_pChkEnable && m_pChkEnable->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(m_pComChannel),
                       static_cast<QWidget *>(m_pComResolution),
                       static_cast<QWidget *>(m_pComFps),
                       static_cast<QWidget *>(m_pComBitrateMode),
                       static_cast<QWidget *>(m_pComBitRate),
                       static_cast<QWidget *>(m_pComSwitch),
                       static_cast<QWidget *>(m_pEditBitrate)})
        w->setEnabled(on);
}

void NvrStreamPage::OnClickBtnCopy()
{
    if (m_channelCount <= 0)
        return;
    const int channels = qMin(m_channelCount, int(CopyWidget::MaxChannels));
    openCopyWindow(channels, shownChannel());
    for (int c = 0; c < channels; ++c) {
        const KVChannelStatus *s = status(c);
        // Channels known to be in a state other than 2 cannot be picked as targets. One without a
        // status stays selectable, as nothing is known against it.
        if (s && s->state != 2 && m_pCopyWindow->channelBoxes[c]) {
            m_pCopyWindow->channelBoxes[c]->setEnabled(false);
            m_pCopyWindow->channelBoxes[c]->setCheckable(false);
        }
    }
}

// Copies the shown channel's settings to the ticked channels, fitted to what each target offers.
// The shown channel is never a target, so the controls need no refresh afterwards.
void NvrStreamPage::clickCopyButtonOk()
{
    CopyWidget *w = m_pCopyWindow;
    if (!w)
        return;
    const int source = shownChannel();
    w->collectResult();
    QList<int> targets;
    for (int t = 0; t < qMin(w->channelCount, int(m_records.size())); ++t) {
        // The result is a bit mask of 32 channels per word: channel 37 is bit 5 of word 1.
        if (t != source && (w->resultMask[t / 32] & (1u << (t % 32))))
            targets << t;
    }
    if (!targets.isEmpty())
        PageChannels::postModified(this);
    // The source record must take what the controls show before it is composed, or changes just
    // made would not be copied.
    storeChannel();
    const quint32 id = quint32(paramIdOf(m_kind));
    if (source >= 0 && source < m_records.size()) {
        // The shown channel as a Save would send it.
        const ByteRecord s =
            ByteRecord::fromBytes(edits().compose(id, source, m_records.at(source).bytes()));
        const int sk = s.u8(BResolution);
        const int width = s.u16(entryAt(sk) + 4);
        const int height = s.u16(entryAt(sk) + 6);
        for (int t : std::as_const(targets)) {
            ByteRecord &r = m_records[t];
            int j = -1;
            // Entries are matched by picture size, not number, since each channel has its own
            // table: 1920x1080 may be entry 2 in the source and entry 0 in the target.
            for (int k = 0; k < 8 && j < 0; ++k) {
                if (entryValid(r, k) && r.u16(entryAt(k) + 4) == width
                    && r.u16(entryAt(k) + 6) == height)
                    j = k;
            }
            // A target that does not offer the size keeps all its settings, as there is no entry
            // to fit the rates to.
            if (j < 0)
                continue;
            r.setU8(BResolution, quint8(j));
            r.setU8(BMode, s.u8(BMode));
            r.setU8(BLevel, s.u8(BLevel));
            // Frame rate and bitrate are kept within what the target's entry offers.
            const int low = r.u8(entryAt(j));
            // qBound needs its lower limit not to exceed the upper one, so a highest rate below
            // the lowest is raised to it. With 1 to 15 in the target, a source rate of 25 becomes
            // 15.
            const int high = qMax(low, int(r.u8(entryAt(j) + 1)));
            r.setU8(BFps, quint8(qBound(low, int(s.u8(BFps)), high)));
            const QList<QPair<int, int>> offered = offeredBitrates(m_kind,
                                                                   r.u32(entryAt(j) + 8));
            int kbps = s.u16(BKbps);
            int index = s.u8(BIndex);
            if (!offered.isEmpty()) {
                // In mode 0 the rate must be one of the target's own, so the nearest is taken
                // together with its index: 2000 among 1024, 2048 and 4096 gives 2048. On a tie the
                // earlier offer stays, because only a strictly smaller distance replaces it.
                if (s.u8(BMode) == 0) {
                    QPair<int, int> best = offered.first();
                    for (const QPair<int, int> &o : offered) {
                        if (qAbs(o.first - kbps) < qAbs(best.first - kbps))
                            best = o;
                    }
                    kbps = best.first;
                    index = best.second;
                } else {
                    // A typed rate need not be in the list and is only kept between the target's
                    // lowest and highest offers: 6000 becomes 4096 if that is the highest. The
                    // index is copied unchanged.
                    int lo = offered.first().first, hi = lo;
                    for (const QPair<int, int> &o : offered) {
                        lo = qMin(lo, o.first);
                        hi = qMax(hi, o.first);
                    }
                    kbps = qBound(lo, kbps, hi);
                }
            }
            r.setU8(BIndex, quint8(index));
            r.setU16(BKbps, quint16(kbps));
            // Each field written above is marked for the target, which is not on screen and so has
            // no control whose edit would mark it.
            for (const RecordEdits::Field f :
                 {streamField(BResolution), streamField(BMode), streamField(BLevel),
                  streamField(BFps), streamField(BIndex), streamField(BKbps, 2)})
                edits().markEdited(id, t, f);
            // The switch is copied only if both records carry the same flag, so a channel with the
            // field never takes a value from one without it.
            if (r.u8(BHasSwitch) == s.u8(BHasSwitch)) {
                r.setU8(BSwitch, s.u8(BSwitch));
                edits().markEdited(id, t, streamField(BSwitch));
            }
        }
    }
    w->close();
}
