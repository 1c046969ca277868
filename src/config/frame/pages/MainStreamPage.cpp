#include "MainStreamPage.h"

#include "VexaLog.h"

#include "ComboBox.h"
#include "CopyWidget.h"
#include "FormKit.h"
#include "LanguageTable.h"
#include "PageChannels.h"
#include "PageProtocol.h"
#include "PageQuestion.h"
#include "QKVAdapter.h"

#include <QDebug>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

using FormKit::rowLabel;
using FormKit::rowList;
using FormKit::selectIn;
using FormKit::showsOtherValue;

bool modeFamily(int family)
{
    return family == 1 || family == 5 || family == 6 || family == 7;
}

const RecordEdits::Field kMainBitRate = {8, 4};
const RecordEdits::Field kMainResolution = {12, 1};
const RecordEdits::Field kMainFrameRate = {13, 1};
const RecordEdits::Field kMainSwitch = {14, 1};
const RecordEdits::Field kMainModeResolution = {15, 1};
const RecordEdits::Field kMainLevel = {17, 1};
const RecordEdits::Field kMainMode = {4, 1};

// An entry the page added for a value its rules have no entry for: no entry of the rules.
int ruleIndex(const QComboBox *combo)
{
    return showsOtherValue(combo) ? -1 : combo->currentIndex();
}

} // namespace

MainStreamPage::MainStreamPage(QWidget *parent)
    : QueriedPage(parent)
{
    setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    m_pInfo->setText(getText(253));

    m_pModeLabel = rowLabel(265, this);
    m_pMode = rowList(this);
    m_pChannel = new KvComboBox(this);
    m_pChannel->setFixedSize(140, 23);
    m_pCopy = new QPushButton(getText(1490), this);
    m_pCopy->setFixedSize(140, 23);
    m_pGroup = new QGroupBox(getText(254), this);
    m_pResolution = rowList(m_pGroup);
    m_pFrameRate = rowList(m_pGroup);
    m_pBitRateLabel = rowLabel(258, m_pGroup);
    m_pBitRate = rowList(m_pGroup);
    m_pLevelLabel = rowLabel(255, m_pGroup);
    m_pLevel = rowList(m_pGroup);
    m_pSwitchLabel = rowLabel(264, m_pGroup);
    m_pSwitch = rowList(m_pGroup);

    m_pForm = new QFormLayout(m_pGroup);
    m_pForm->setVerticalSpacing(10);
    m_pForm->addRow(rowLabel(255, m_pGroup), m_pResolution);
    m_pForm->addRow(rowLabel(257, m_pGroup), m_pFrameRate);
    m_pForm->addRow(m_pBitRateLabel, m_pBitRate);
    m_pForm->addRow(m_pLevelLabel, m_pLevel);
    m_pForm->addRow(m_pSwitchLabel, m_pSwitch);

    auto *modeRow = new QHBoxLayout;
    modeRow->addWidget(m_pModeLabel);
    modeRow->addWidget(m_pMode);
    modeRow->addStretch();
    auto *channelRow = new QHBoxLayout;
    channelRow->addWidget(rowLabel(1489, this));
    channelRow->addWidget(m_pChannel);
    channelRow->addSpacing(40);
    channelRow->addWidget(m_pCopy);
    channelRow->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(m_pInfo);
    layout->addLayout(modeRow);
    layout->addLayout(channelRow);
    layout->addWidget(m_pGroup);
    layout->addStretch();
}

MainStreamPage::~MainStreamPage()
{
    delete m_pCopyWindow.data();
}

MainStreamRules::Selection MainStreamPage::selection() const
{
    MainStreamRules::Selection s;
    s.resolutions = m_resEntries;
    s.r = ruleIndex(m_pResolution);
    const int k = ruleIndex(m_pMode);
    if (k >= 0 && k < m_modeEntries.size()) {
        s.modePosition = k;
        s.mode = m_modeEntries[k].code;
    }
    s.frameRates = m_fpsValues;
    s.frameRateIndex = ruleIndex(m_pFrameRate);
    s.specialFrameRates = m_special;
    s.bitRates = m_bitEntries;
    s.q = ruleIndex(m_pBitRate);
    s.hasRecords = !m_records.isEmpty();
    return s;
}

int MainStreamPage::chosenMode() const
{
    const int k = ruleIndex(m_pMode);
    return k >= 0 && k < m_modeEntries.size() ? m_modeEntries[k].code : -1;
}

namespace {
// The bytes of a record the encoding rules read.
MainStreamRules::Codes codesIn(const ByteRecord &r)
{
    MainStreamRules::Codes c;
    c.b8 = r.u32(8);
    c.b12 = r.u8(12);
    c.b13 = r.u8(13);
    c.b15 = r.u8(15);
    return c;
}
} // namespace

MainStreamRules::Codes MainStreamPage::codesOf(int channel) const
{
    if (channel < 0 || channel >= m_records.size())
        return MainStreamRules::Codes();
    return codesIn(m_records[channel]);
}

void MainStreamPage::fillResolutions(const QVector<MainStreamRules::Entry> &entries)
{
    m_resEntries = entries;
    m_pResolution->clear();
    for (const MainStreamRules::Entry &e : entries)
        m_pResolution->addItem(e.text(), e.code);
}

void MainStreamPage::fillFrameRates(const QVector<int> &values)
{
    m_fpsValues = values;
    m_pFrameRate->clear();
    for (int v : values)
        m_pFrameRate->addItem(QString::number(v), v);
}

void MainStreamPage::fillBitRates(const QVector<MainStreamRules::Entry> &entries)
{
    m_bitEntries = entries;
    m_pBitRate->clear();
    for (const MainStreamRules::Entry &e : entries)
        m_pBitRate->addItem(e.text(), e.code);
}

void MainStreamPage::applyFrameRateRefill(const MainStreamRules::FrameRateRefill &refill)
{
    if (!refill.refill)
        return;
    if (refill.blocked) {
        const QSignalBlocker blocker(m_pFrameRate);
        fillFrameRates(refill.values);
    } else {
        fillFrameRates(refill.values);
    }
    selectIn(m_pFrameRate, refill.select);
}

void MainStreamPage::initControls()
{
    if (!m_pDeviceInfo)
        return;
    m_facts = MainStreamRules::Facts::fromBlock(m_pDeviceInfo->info,
                                                MainStreamRules::Editions::current());
    m_recordCap = PageChannels::cappedCount(channelCount(), "main stream");
    qCDebug(lcConfig) << "m_nLoginRspResolution" << m_facts.family;

    m_pBitRateLabel->setText(getText(m_facts.ed.quality() ? 266 : 258));

    m_pChannel->clear();
    for (int n = 0; n < m_recordCap; ++n) {
        if (m_facts.hybridKind != 0 && n >= m_facts.analogCount)
            break;
        m_pChannel->addItem(PageChannels::channelText(n));
    }
    m_pChannel->setCurrentIndex(0);

    m_pModeLabel->hide();
    m_pMode->hide();
    fillResolutions(MainStreamRules::resolutionList(m_facts));
    m_pResolution->setCurrentIndex(0);
    const MainStreamRules::ModeList modes = MainStreamRules::modeList(m_facts);
    m_modeEntries = modes.entries;
    m_pMode->clear();
    for (const MainStreamRules::Entry &e : modes.entries)
        m_pMode->addItem(e.text(), e.code);
    m_pMode->setCurrentIndex(modes.entries.isEmpty() ? -1 : 0);
    m_pModeLabel->setText(getText(modes.labelId));
    m_pModeLabel->setVisible(modes.shown);
    m_pMode->setVisible(modes.shown);

    m_pLevel->clear();
    for (int n = 1; n <= 6; ++n)
        m_pLevel->addItem(QString::number(n));
    m_pLevel->addItem(getText(1492));
    m_pLevel->setCurrentIndex(0);
    if (!m_facts.levelShown) {
        // Out of the form but still loaded and stored, so the device's value survives.
        // The form hands the row's items back: they are ours to free.
        const QFormLayout::TakeRowResult row = m_pForm->takeRow(m_pLevel);
        delete row.labelItem;
        delete row.fieldItem;
        m_pLevelLabel->hide();
        m_pLevel->hide();
    }
    m_pSwitch->clear();
    m_pSwitch->addItem(getText(1493));
    m_pSwitch->addItem(getText(1494));
    m_pSwitch->setCurrentIndex(0);

    fillBitRates(MainStreamRules::setupBitRates(m_facts));
    m_pBitRate->setCurrentIndex(m_bitEntries.isEmpty() ? -1 : 0);
    const MainStreamRules::FrameRateList rates = MainStreamRules::setupFrameRates(m_facts);
    m_special = rates.special;
    fillFrameRates(rates.values);
    m_pFrameRate->setCurrentIndex(rates.values.isEmpty() ? -1 : 0);

    doChannelComboBoxMainresolution();
    updateSwitchVisibility();
    if (m_facts.type == 3)
        m_pInfo->hide();

    connect(m_pChannel, &QComboBox::currentIndexChanged, this,
            &MainStreamPage::doChannelComboBoxChanged, Qt::UniqueConnection);
    connect(m_pCopy, &QPushButton::clicked, this, &MainStreamPage::copyWindows,
            Qt::UniqueConnection);
    connect(m_pFrameRate, &QComboBox::currentIndexChanged, this,
            &MainStreamPage::doChannelComboBoxMianfps, Qt::UniqueConnection);
    connect(m_pResolution, &QComboBox::currentIndexChanged, this,
            &MainStreamPage::doChannelComboBoxMainresolution, Qt::UniqueConnection);
    connect(m_pMode, &QComboBox::currentIndexChanged, this,
            &MainStreamPage::doChannelComboBoxMode, Qt::UniqueConnection);
    // What the rules refill after the operator's choice is the operator's change as well.
    connect(m_pResolution, &QComboBox::activated, this, &MainStreamPage::markRefills,
            Qt::UniqueConnection);
    connect(m_pFrameRate, &QComboBox::activated, this, &MainStreamPage::markRefills,
            Qt::UniqueConnection);
    connect(m_pMode, &QComboBox::activated, this, &MainStreamPage::markRefills,
            Qt::UniqueConnection);

    using Kind = RecordEdits::Kind;
    const int shown = RecordEdits::ShownItem;
    edits().addSelector(m_pChannel);
    bindField(m_pMode, ParamId, RecordEdits::Header, kMainMode, Kind::List);
    // The resolution goes into byte 12, or 15 under the second mode.
    bindField(m_pResolution, ParamId, shown,
              QList<RecordEdits::Field>{kMainResolution, kMainModeResolution}, Kind::List);
    bindField(m_pFrameRate, ParamId, shown, kMainFrameRate, Kind::List);
    bindField(m_pBitRate, ParamId, shown, kMainBitRate, Kind::List);
    bindField(m_pLevel, ParamId, shown, kMainLevel, Kind::List);
    bindField(m_pSwitch, ParamId, shown, kMainSwitch, Kind::List);
}

void MainStreamPage::keepLoadedLists()
{
    m_loaded.valid = true;
    m_loaded.mode = FormKit::listState(m_pMode);
    m_loaded.resolution = FormKit::listState(m_pResolution);
    m_loaded.frameRate = FormKit::listState(m_pFrameRate);
    m_loaded.bitRate = FormKit::listState(m_pBitRate);
    m_loaded.fpsValues = m_fpsValues;
    m_loaded.bitEntries = m_bitEntries;
}

void MainStreamPage::restoreLoadedLists()
{
    if (!m_loaded.valid || !FormKit::sameChoice(m_pMode, m_loaded.mode)
        || !FormKit::sameChoice(m_pResolution, m_loaded.resolution))
        return;
    // The mode and resolution are back as loaded: the lists they refilled show what was
    // loaded, so the set-back choice writes nothing.
    if (sender() != m_pFrameRate) {
        FormKit::restoreList(m_pFrameRate, m_loaded.frameRate);
        m_fpsValues = m_loaded.fpsValues;
    }
    if (FormKit::sameChoice(m_pFrameRate, m_loaded.frameRate)) {
        FormKit::restoreList(m_pBitRate, m_loaded.bitRate);
        m_bitEntries = m_loaded.bitEntries;
    }
}

void MainStreamPage::markRefills()
{
    if (m_shown < 0 || m_shown >= m_records.size())
        return;
    restoreLoadedLists();
    const QObject *from = sender();
    if (from == m_pMode || from == m_pResolution) {
        edits().markEdited(ParamId, m_shown, kMainResolution);
        edits().markEdited(ParamId, m_shown, kMainModeResolution);
        edits().markEdited(ParamId, m_shown, kMainFrameRate);
    }
    edits().markEdited(ParamId, m_shown, kMainBitRate);
}


void MainStreamPage::onHeader(const void *data, void *user)
{
    auto *page = static_cast<MainStreamPage *>(user);
    if (page && data)
        page->m_header.assign(QByteArray(static_cast<const char *>(data), HeaderSize));
}

void MainStreamPage::onChannelRecord(const void *data, void *user)
{
    auto *page = static_cast<MainStreamPage *>(user);
    if (!page || !data || page->m_records.size() >= page->m_recordCap)
        return;
    page->m_records.append(
        ByteRecord::fromBytes(QByteArray(static_cast<const char *>(data), RecordSize)));
}

int MainStreamPage::query(bool defaults)
{
    m_header.clear();
    m_records.clear();
    ParamSelector selector = PageChannels::selectorFor();
    ParamQueryRequest request;
    request.paramId = ParamId;
    request.selector = &selector;
    request.headerSize = HeaderSize;
    request.headerCallback = &MainStreamPage::onHeader;
    request.itemSize = RecordSize;
    request.itemCallback = &MainStreamPage::onChannelRecord;
    request.user = this;
    const int result = defaults ? QKVAdapterQueryDefaultParam(m_loginHandle, &request)
                                : QKVAdapterQueryParam(m_loginHandle, &request);
    qCDebug(lcConfig) << "Query 111111111 m_960ResoMode.ResolutionMode" << m_header.u8(4)
                      << (m_records.isEmpty() ? 0 : m_records.first().u8(12));
    if (result != 0) {
        setEnabled(false);
        return result;
    }
    edits().setRead(ParamId, RecordEdits::Header, m_header.bytes());
    edits().setReadItems(ParamId, PageChannels::joined(m_records), RecordSize);
    if (modeFamily(m_facts.family))
        FormKit::showCode(m_pMode, m_header.u8(4));
    const int c = m_shown == 0 ? 0 : m_pChannel->currentIndex();
    syncChannel(c, false, true);
    RemoteConfig::setPageReady(true);
    setEnabled(true);
    return 0;
}

int MainStreamPage::setParam()
{
    if (!checkEdits())
        return SaveRefused;
    // A capacity refusal reloads the device's values and sends nothing.
    if (!syncChannel(m_shown, true, true))
        return 1;
    const int m = chosenMode();
    if (modeFamily(m_facts.family) && m >= 0 && m != m_header.u8(4)
        && edits().isEdited(ParamId, RecordEdits::Header, kMainMode)) {
        // A new encoding mode converts every channel's record: all of it is the page's, what
        // the old mode held included.
        const int n = int(m_records.size());
        m_converting = true;
        for (int i = 0; i < n; ++i) {
            if (!syncChannel(i, true, true)) {
                m_converting = false;
                return 1;
            }
        }
        const bool passed = n == 0 || syncChannel(n - 1, true, true);
        m_converting = false;
        if (!passed)
            return 1;
        syncChannel(qMax(0, m_pChannel->currentIndex()), false, true);
        m_header.setU8(4, quint8(m));
        for (int i = 0; i < n; ++i)
            edits().markAllEdited(ParamId, i);
    }
    return PageChannels::saveRecords(this, ParamId, &m_header, m_records);
}

void MainStreamPage::storeShown()
{
    if (m_shown < 0 || m_shown >= m_records.size())
        return;
    encodeShown(m_records[m_shown]);
}

void MainStreamPage::encodeShown(ByteRecord &rec) const
{
    // A list showing a value its rules have no entry for leaves the record's value as it is.
    const MainStreamRules::Selection s = selection();
    const int fps = MainStreamRules::storeFrameRate(m_facts, s);
    if (fps > 0 && !showsOtherValue(m_pFrameRate))
        rec.setU8(13, quint8(fps));
    quint32 code = rec.u32(8);
    if (!showsOtherValue(m_pBitRate) && MainStreamRules::storeBitRate(m_facts, s, &code))
        rec.setU32(8, code);
    if (m_pLevel->currentIndex() >= 0)
        rec.setU8(17, quint8(FormKit::valueOf(m_pLevel)));
    if (m_pSwitch->currentIndex() >= 0)
        rec.setU8(14, quint8(FormKit::valueOf(m_pSwitch)));
    const MainStreamRules::ResolutionStore res = MainStreamRules::storeResolution(m_facts, s);
    if (res.offset >= 0 && !showsOtherValue(m_pResolution))
        rec.setU8(res.offset, quint8(res.value));
}

bool MainStreamPage::modeDecidesResolution() const
{
    // Every entry stores the same code: the mode's own resolution (modes 2 and 3).
    MainStreamRules::Selection s = selection();
    for (int r = 1; r < s.resolutions.size(); ++r) {
        s.r = r;
        const MainStreamRules::ResolutionStore a = MainStreamRules::storeResolution(m_facts, s);
        s.r = 0;
        const MainStreamRules::ResolutionStore b = MainStreamRules::storeResolution(m_facts, s);
        if (a.offset != b.offset || a.value != b.value)
            return false;
    }
    return true;
}

void MainStreamPage::showUnlistedValues(Unlisted which)
{
    // What the rules chose, stored again, must give the record's own values; where it would
    // not, the list has no entry for the value and shows it as such. Under a mode just chosen
    // a resolution the mode decides is the mode's own, not an entry the list lacks.
    const ByteRecord &rec = m_records[m_shown];
    const MainStreamRules::Selection s = selection();
    const MainStreamRules::ResolutionStore res = MainStreamRules::storeResolution(m_facts, s);
    const bool resolutionUnlisted = res.offset >= 0 && rec.u8(res.offset) != res.value
        && !(which.newMode && modeDecidesResolution());
    const int fps = MainStreamRules::storeFrameRate(m_facts, s);
    const bool frameRateUnlisted = which.frameRate && fps > 0 && fps != rec.u8(13);
    quint32 code = rec.u32(8);
    const bool bitRateUnlisted = which.bitRate
        && MainStreamRules::storeBitRate(m_facts, s, &code) && code != rec.u32(8);
    // The rules have run for the entries they chose; the "other" entries change nothing.
    const QSignalBlocker b1(m_pResolution);
    const QSignalBlocker b2(m_pFrameRate);
    const QSignalBlocker b3(m_pBitRate);
    if (resolutionUnlisted)
        FormKit::showOther(m_pResolution, rec.u8(res.offset));
    if (frameRateUnlisted)
        FormKit::showOther(m_pFrameRate, rec.u8(13));
    if (bitRateUnlisted)
        FormKit::showOther(m_pBitRate, int(rec.u32(8)));
}

void MainStreamPage::loadShown()
{
    // The last channel's unlisted values are not this one's.
    for (QComboBox *list : {static_cast<QComboBox *>(m_pResolution),
                            static_cast<QComboBox *>(m_pFrameRate),
                            static_cast<QComboBox *>(m_pBitRate)})
        FormKit::dropOther(list);
    const MainStreamRules::Codes c = codesOf(m_shown);
    if (m_facts.family != 7)
        selectFrameRateOf(c.b13);
    const MainStreamRules::ResolutionLoad res =
        MainStreamRules::loadResolution(m_facts, selection(), c.b12);
    if (res.modeRule) {
        doChannelComboBoxMode();
    } else {
        // A code the list has no entry for: the rules run for the first entry, whatever the
        // list showed before, so that every reading of the same record (the page opened, a
        // Save, a failed Save, a Refresh) offers the same frame and bit rates and a pick
        // shows again as picked. The record's code shows as "Other" once they ran.
        const int entries = m_pResolution->count() - (showsOtherValue(m_pResolution) ? 1 : 0);
        selectIn(m_pResolution, res.entry >= 0 && res.entry < entries ? res.entry : 0);
    }
    // The rules may have refilled the frame rates for the resolution or mode (and lowered the
    // record's rate to the refilled list's).
    selectFrameRateOf(codesOf(m_shown).b13);
    doChannelComboBoxMianfps();
    selectIn(m_pBitRate,
             MainStreamRules::loadBitRateEntry(m_facts, selection(), codesOf(m_shown).b8));
    const ByteRecord &rec = m_records[m_shown];
    FormKit::showValue(m_pLevel, rec.u8(17));
    FormKit::showValue(m_pSwitch, rec.u8(14));
    // A conversion to a new mode keeps the values its lists have no entry for as well.
    showUnlistedValues({m_converting, true, true});
    keepLoadedLists();
}

void MainStreamPage::selectFrameRateOf(int b13)
{
    const int entry = MainStreamRules::loadFrameRateEntry(m_facts, selection(), b13);
    const int entries = m_pFrameRate->count() - (showsOtherValue(m_pFrameRate) ? 1 : 0);
    if (entries <= 0 || (entry >= 0 && entry < entries)) {
        selectIn(m_pFrameRate, entry);
        return;
    }
    // A rate the list has no entry for: the bit rates offered beside it are those of the
    // nearest listed rate, whatever the list showed before, so that every reading of the same
    // record (the page opened, a Save, a Refresh) offers the same entries and a pick shows
    // again as picked. An entry's rate is read as the store rule reads it.
    const auto rateOf = [this](int k) {
        return m_special && k < m_fpsValues.size() ? m_fpsValues[k] : k + 1;
    };
    int nearest = 0;
    for (int k = 1; k < entries; ++k) {
        if (qAbs(rateOf(k) - b13) < qAbs(rateOf(nearest) - b13))
            nearest = k;
    }
    selectIn(m_pFrameRate, nearest);
}

bool MainStreamPage::syncChannel(int channel, bool store, bool check)
{
    bool passed = true;
    if (store) {
        storeShown();
        if (check && !checkEncodingCapacity()) {
            // The operator's edits go: the page shows the device's values again.
            query(false);
            passed = false;
        }
    }
    m_shown = channel;
    edits().showItem(ParamId, qMax(0, channel));
    if (channel >= 0 && channel < m_records.size())
        loadShown();
    return passed;
}

bool MainStreamPage::checkEncodingCapacity()
{
    const int mode = chosenMode();
    if (!MainStreamRules::capacityApplies(m_facts, mode))
        return true;
    // The demand of the records as a Save would send them, and of the records as the device
    // holds them. A frame rate above the highest the device runs counts as that highest.
    const int highest = MainStreamRules::frameRateMaximum(m_facts);
    const auto codesOfBytes = [highest](const QByteArray &bytes) {
        MainStreamRules::Codes c = codesIn(ByteRecord::fromBytes(bytes));
        c.b13 = qMin(c.b13, highest);
        return c;
    };
    QVector<MainStreamRules::Codes> codes;
    QVector<MainStreamRules::Codes> held;
    for (int ch = 0; ch < m_records.size(); ++ch) {
        const QByteArray sent = edits().compose(ParamId, ch, m_records[ch].bytes());
        const QByteArray read = edits().readBytes(ParamId, ch);
        codes.append(codesOfBytes(sent));
        held.append(codesOfBytes(read.size() == sent.size() ? read : sent));
    }
    const int capacity = MainStreamRules::capacityFor(m_facts, mode);
    const int demand = MainStreamRules::encodingDemand(codes, m_recordCap, mode);
    // Only a demand the operator's edits raise is refused: a device that holds more than its
    // capacity still takes an edit that asks no more of it (a level, a lower frame rate).
    if (demand <= capacity
        || demand <= MainStreamRules::encodingDemand(held, m_recordCap, mode))
        return true;
    PageQuestion::ask(1631,
                      getText(283) + QString::number(capacity) + QLatin1Char('\n')
                          + getText(284) + QString::number(capacity - demand),
                      this);
    return false;
}

void MainStreamPage::updateSwitchVisibility()
{
    bool shown = false;
    if (m_facts.type != 3 && m_facts.type != 4)
        shown = m_facts.switchCount == 0 || m_pChannel->currentIndex() < m_facts.switchCount;
    if (!shown)
        FormKit::showValue(m_pSwitch, 0);
    m_pSwitch->setVisible(shown);
    m_pSwitchLabel->setVisible(shown);
}

void MainStreamPage::doChannelComboBoxChanged()
{
    const int index = m_pChannel->currentIndex();
    if (index == m_shown || index < 0)
        return;
    syncChannel(index, true, true);
    updateSwitchVisibility();
}

bool MainStreamPage::doChannelComboBoxMianfps()
{
    const MainStreamRules::BitRateFill fill =
        MainStreamRules::bitRates(m_facts, selection(), codesOf(m_shown).b8);
    if (!fill.keep)
        fillBitRates(fill.entries);
    selectIn(m_pBitRate, fill.select);
    return !fill.keep;
}

void MainStreamPage::doChannelComboBoxMainresolution()
{
    const MainStreamRules::FrameRateRefill refill =
        MainStreamRules::resolutionChanged(m_facts, selection(), codesOf(m_shown).b13);
    if (refill.setB13 && m_shown >= 0 && m_shown < m_records.size())
        m_records[m_shown].setU8(13, quint8(refill.b13));
    applyFrameRateRefill(refill);
    selectIn(m_pFrameRate, MainStreamRules::recordFrameRateEntry(selection(), m_pFrameRate->count(),
                                                                 codesOf(m_shown).b13));
    if (MainStreamRules::clearsBitRates(m_facts))
        fillBitRates({});
    doChannelComboBoxMianfps();
}

void MainStreamPage::doChannelComboBoxMode()
{
    const MainStreamRules::ModeChange change =
        MainStreamRules::modeChanged(m_facts, chosenMode(), codesOf(m_shown));
    fillResolutions(change.resolutions);
    selectIn(m_pResolution, change.select);
    applyFrameRateRefill(change.frameRates);
    const bool refilled = doChannelComboBoxMianfps();
    // A mode chosen refills the lists from the shown record: a value they have no entry for
    // stays the record's rather than the first entry's. (A channel loaded does the same
    // when it is loaded.)
    if (sender() == m_pMode && m_shown >= 0 && m_shown < m_records.size())
        showUnlistedValues({true, change.frameRates.refill, refilled});
}

void MainStreamPage::copyWindows()
{
    if (m_recordCap == 0)
        return;
    openCopyWindow(m_recordCap, m_shown);
}

void MainStreamPage::clickCopyButtonOk()
{
    CopyWidget *w = m_pCopyWindow;
    if (!w)
        return;
    syncChannel(qMax(0, m_pChannel->currentIndex()), true, false);
    for (int i = 0; i < w->channelCount; ++i) {
        if (w->isChannelChecked(i))
            PageChannels::postModified(this);
    }
    w->collectResult();
    const int source = m_shown;
    if (source >= 0 && source < m_records.size()) {
        const bool keepSwitch = source + 1 > m_facts.switchCount;
        // The shown channel as a Save would send it goes to the ticked channels.
        const ByteRecord sent =
            ByteRecord::fromBytes(edits().compose(ParamId, source, m_records[source].bytes()));
        for (int i = 0; i < qMin(w->channelCount, int(m_records.size())); ++i) {
            if (i == source || !(w->resultMask[i / 32] & (1u << (i % 32))))
                continue;
            ByteRecord copy = sent;
            copy.setU32(4, m_records[i].u32(4));
            if (keepSwitch)
                copy.setU8(14, m_records[i].u8(14));
            m_records[i] = copy;
            // All of it but the channel word (and the switch it keeps).
            edits().markEdited(ParamId, i, {0, 4});
            edits().markEdited(ParamId, i, {8, keepSwitch ? 6 : RecordSize - 8});
            if (keepSwitch)
                edits().markEdited(ParamId, i, {15, RecordSize - 15});
        }
    }
    if (!checkEncodingCapacity())
        query(false);
    w->close();
}
