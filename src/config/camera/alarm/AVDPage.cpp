/*
 * Edits detection settings as raw bytes: m_array holds 64 records of 40 bytes, and one set of
 * widgets shows the record numbered m_shown. initControls fits the lists to the device, queryParam
 * fills m_array and shows the current channel, and setParam sends the edits. A channel change
 * stores the widgets into the old record before it loads the new one. Copying also works inside
 * m_array, so copies reach the device with the next setParam. The byte offsets in the
 * constructor's bindings, in loadChannelRecord and in storeChannelRecord have to agree.
 */
#include "AVDPage.h"

#include "CheckBox.h"
#include "ComboBox.h"
#include "CopyWidget.h"
#include "DragPushButton.h"
#include "FormKit.h"
#include "GroupBox.h"
#include "LanguageTable.h"
#include "PageChannels.h"
#include "PageProtocol.h"
#include "QKVAdapter.h"
#include "RecScheduleBox.h"
#include "Slider.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtEndian>

#include <cstring>

namespace {

// Text of detection bit n, and its place in the 2 x 4 grid.
const int kDetectTexts[8] = {1415, 1416, 1408, 1409, 1410, 1411, 1412, 1413};

RecScheduleBox *makeStrip(QWidget *parent, int count, QSize button)
{
    auto *box = new RecScheduleBox(parent, qMax(1, count), false);
    box->setFirstNumber(1);
    box->setButtonSize(button.width(), button.height());
    box->hideCheckAll();
    box->setButtonsStyleSheet(RecScheduleBox::checkedBlueSheet());
    return box;
}

using FormKit::fillTexts;

} // namespace

// Builds the widgets and binds each input to its bytes in the record; what depends on the device
// waits for initControls. m_array has its full size from the start because the first channel entry
// loads a record before a query has run.
AVDPage::AVDPage(QWidget *parent)
    : ParamDlg(parent)
    , m_array(MaxChannels * RecordSize, '\0')
{
    setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    m_pInfo->setText(getText(1405));

    m_pChannel = new ComboBox(this);
    m_pChannel->setFixedSize(135, 23);
    m_pCopy = new QPushButton(getText(1490), this);
    m_pCopy->setFixedSize(120, 23);
    auto *channelRow = new QHBoxLayout;
    channelRow->addWidget(FormKit::fixedLabel(1489, 115, this));
    channelRow->addWidget(m_pChannel);
    channelRow->addSpacing(50);
    channelRow->addWidget(m_pCopy);
    channelRow->addStretch();

    auto *numbers = new QHBoxLayout;
    numbers->addSpacing(130);
    for (int n = 1; n <= 5; ++n) {
        auto *label = new QLabel(QString::number(n), this);
        label->setFixedSize(40, 23);
        numbers->addWidget(label);
        if (n < 5)
            numbers->addSpacing(25);
    }
    numbers->addStretch();
    m_pSensitivity = new Slider(Qt::Horizontal, this);
    m_pSensitivity->setRange(1, 5);
    m_pSensitivity->setValue(1);
    m_pSensitivity->setFixedWidth(280);
    auto *sensitivityRow = new QHBoxLayout;
    auto *sensitivityLabel = new QLabel(getText(348), this);
    sensitivityLabel->setFixedWidth(120);
    sensitivityRow->addWidget(sensitivityLabel);
    sensitivityRow->addWidget(m_pSensitivity);
    sensitivityRow->addStretch();

    auto *detectGroup = new QGroupBox(getText(1407), this);
    m_pDetectGrid = new QGridLayout(detectGroup);
    m_pDetectGrid->setContentsMargins(15, 15, 15, 15);
    m_pDetectGrid->setHorizontalSpacing(30);
    m_pDetectGrid->setVerticalSpacing(8);
    // Bits fill the grid column by column: bit 5 goes to row 5 % 2 = 1, column 5 / 2 = 2. Bits 4
    // to 7 thus take the two right columns, which initControls may empty.
    for (int bit = 0; bit < 8; ++bit) {
        m_pDetect[bit] = new CheckBox(detectGroup);
        m_pDetect[bit]->setText(getText(kDetectTexts[bit]));
        m_pDetectGrid->addWidget(m_pDetect[bit], bit % 2, bit / 2);
    }

    m_pEnable = new GroupBox(this);
    m_pEnable->setTitle(getText(1494));
    m_pEnable->setCheckable(true);
    m_pEnable->setChecked(false);
    auto *enableColumn = new QVBoxLayout(m_pEnable);
    m_pEnableGrid = new QGridLayout;
    m_pCombo1477 = new ComboBox(m_pEnable);
    m_pCombo1478 = new ComboBox(m_pEnable);
    m_pCombo1470 = new ComboBox(m_pEnable);
    m_pFlag1472 = new CheckBox(m_pEnable);
    m_pFlag1475 = new CheckBox(m_pEnable);
    m_pFlag1476 = new CheckBox(m_pEnable);
    // The record offsets don't follow the rows: the lists sit at 10, 11 and 25, the flags beside
    // them at 28, 26 and 27.
    const std::tuple<int, ComboBox *, CheckBox *, int> rows[] = {
        {1477, m_pCombo1477, m_pFlag1472, 1472},
        {1478, m_pCombo1478, m_pFlag1475, 1475},
        {1470, m_pCombo1470, m_pFlag1476, 1476}};
    int r = 0;
    for (const auto &row : rows) {
        std::get<1>(row)->setFixedSize(180, 23);
        std::get<2>(row)->setText(getText(std::get<3>(row)));
        m_pEnableGrid->addWidget(FormKit::fixedLabel(std::get<0>(row), 120, m_pEnable), r, 0);
        m_pEnableGrid->addWidget(std::get<1>(row), r, 1);
        m_pEnableGrid->addWidget(std::get<2>(row), r, 2);
        ++r;
    }
    enableColumn->addLayout(m_pEnableGrid);
    auto *outputRow = new QHBoxLayout;
    outputRow->addWidget(FormKit::fixedLabel(1473, 120, m_pEnable));
    outputRow->addSpacing(30);
    m_pAlarmOutCombo = new ComboBox(m_pEnable);
    m_pAlarmOutCombo->setFixedSize(180, 23);
    m_pAlarmOutStrip = makeStrip(m_pEnable, 1, QSize(30, 20));
    outputRow->addWidget(m_pAlarmOutCombo);
    outputRow->addWidget(m_pAlarmOutStrip);
    outputRow->addStretch();
    enableColumn->addLayout(outputRow);
    m_pFlag1469 = new CheckBox(m_pEnable);
    m_pFlag1469->setText(getText(1469));
    enableColumn->addWidget(m_pFlag1469);
    m_pChannelStrip = makeStrip(m_pEnable, 1, QSize(24, 24));
    enableColumn->addWidget(m_pChannelStrip);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(15);
    layout->addSpacing(6);
    layout->addWidget(m_pInfo);
    layout->addLayout(channelRow);
    layout->addLayout(numbers);
    layout->addLayout(sensitivityRow);
    layout->addWidget(detectGroup);
    layout->addWidget(m_pEnable);
    layout->addStretch();

    connect(m_pChannel, &QComboBox::currentIndexChanged, this, &AVDPage::OnComboChannelChanged);
    connect(m_pCopy, &QPushButton::clicked, this, &AVDPage::OnClickBtnCopy);
    edits().addSelector(m_pChannel);
    const auto bind = [this](QWidget *input, int offset, int width, RecordEdits::Kind kind) {
        bindField(input, ParamId, RecordEdits::ShownItem, {offset, width}, kind);
    };
    bind(m_pEnable, 8, 1, RecordEdits::Kind::Flag);
    bind(m_pSensitivity, 9, 1, RecordEdits::Kind::Level);
    bind(m_pCombo1477, 10, 1, RecordEdits::Kind::List);
    bind(m_pCombo1478, 11, 1, RecordEdits::Kind::List);
    // The eight detections are the low byte of a word of bits.
    for (CheckBox *box : m_pDetect)
        bind(box, 12, 1, RecordEdits::Kind::Flag);
    // The list and the strip share offset 16 because initControls shows one or the other: the list
    // covers the first output byte, the strip all four.
    bind(m_pAlarmOutCombo, 16, 1, RecordEdits::Kind::List);
    bind(m_pAlarmOutStrip, 16, MaxAlarmOutputs, RecordEdits::Kind::Area);
    bind(m_pChannelStrip, 20, 4, RecordEdits::Kind::Area);
    bind(m_pFlag1469, 24, 1, RecordEdits::Kind::Flag);
    bind(m_pCombo1470, 25, 1, RecordEdits::Kind::List);
    bind(m_pFlag1475, 26, 1, RecordEdits::Kind::Flag);
    bind(m_pFlag1476, 27, 1, RecordEdits::Kind::Flag);
    bind(m_pFlag1472, 28, 1, RecordEdits::Kind::Flag);
    // clicked is not emitted by setChecked, so loadChannelRecord has to call this slot itself.
    connect(m_pFlag1469, &QCheckBox::clicked, this, &AVDPage::OnChkRecordStatusChange);
}

QComboBox *AVDPage::channelCombo() const
{
    return m_pChannel;
}

// This count sizes both the query into m_array and the edits sent, so it must not exceed the 64
// records there.
int AVDPage::recordCount() const
{
    return PageChannels::cappedCount(m_channelCount, "AVDPage");
}

// Copies from m_array; a channel outside 0-63 gives an empty array. Changes still in the widgets
// appear here after the next storeChannelRecord.
QByteArray AVDPage::channelRecord(int channel) const
{
    return channel >= 0 && channel < MaxChannels ? m_array.mid(channel * RecordSize, RecordSize)
                                                 : QByteArray();
}

void AVDPage::initControls()
{
    const int outputs = m_pDeviceInfo ? m_pDeviceInfo->byte(177) : 0;
    // The record holds four output bytes: a device with more offers the first four.
    m_alarmOutputs = qMin(outputs, int(MaxAlarmOutputs));
    // One output or none is offered as a two-entry list, more as a strip: 6 reported outputs give
    // m_alarmOutputs = 4 and four buttons. Load and store test m_alarmOutputs > 1 and so use the
    // widget made visible here.
    const bool strip = outputs > 1;
    fillTexts(m_pAlarmOutCombo, {1493, 1494});
    m_pAlarmOutCombo->setVisible(!strip);
    m_pAlarmOutStrip->setVisible(strip);
    if (strip)
        m_pAlarmOutStrip->setButtonCount(m_alarmOutputs);
    const int channels = recordCount();
    m_pChannelStrip->setButtonCount(qMax(1, channels));
    // The mask holds channels 1-32.
    for (int i = 32; i < channels; ++i)
        m_pChannelStrip->button(i)->setEnabled(false);

    // One entry is offered per `divisor` channels: 32 channels and a divisor of 4 give 8 entries,
    // and a remainder is dropped. Zero counts as 1 to avoid dividing by it.
    int divisor = m_pDeviceInfo ? m_pDeviceInfo->byte(243) : 1;
    if (divisor == 0)
        divisor = 1;
    m_pChannel->clear();
    // The first item loads channel 0's (still zero) record.
    for (int n = 0; n < channels / divisor; ++n)
        m_pChannel->addItem(getText(1487) + QString::number(n + 1));
    fillTexts(m_pCombo1477, {1492, 1507, 1508, 1510, 1511});
    fillTexts(m_pCombo1478, {1507, 1508, 1510, 1511});
    fillTexts(m_pCombo1470, {1509, 1512, 1513, 1515});
    const int type = m_pDeviceInfo ? m_pDeviceInfo->facts().frameType() : m_deviceType;
    // The hidden boxes still take part in load and store, so bits 4 to 7 survive a save.
    if (type == 0) {
        for (int bit = 4; bit < 8; ++bit) {
            m_pDetectGrid->removeWidget(m_pDetect[bit]);
            m_pDetect[bit]->hide();
        }
    }
}

int AVDPage::queryParam()
{
    if (!m_loginHandle)
        return 1;
    m_array.fill('\0');
    const ParamSelector selector = PageChannels::selectorFor();
    ParamQueryExRequest request;
    request.paramId = ParamId;
    request.selector = &selector;
    request.items = m_array.data();
    request.itemSize = RecordSize;
    request.itemCount = quint32(recordCount());
    const int result = QKVAdapterQueryParamEx(m_loginHandle, &request);
    if (result != 0) {
        // m_array was zeroed before the request; with m_queryOk false, setParam refuses to send
        // those zeros.
        m_queryOk = false;
        setEnabled(false);
        return result;
    }
    edits().setReadItems(ParamId, m_array.left(recordCount() * RecordSize), RecordSize);
    if (m_shown < 0 && m_pChannel->count() > 0) {
        const QSignalBlocker blocker(m_pChannel);
        m_pChannel->setCurrentIndex(0);
        m_shown = 0;
    }
    // Called directly, since OnComboChannelChanged would first store the old widget values over
    // the bytes just read.
    loadChannelRecord();
    m_queryOk = true;
    RemoteConfig::setPageReady(true);
    setEnabled(true);
    return 0;
}

// Shows the record of the list's current entry and makes it m_shown. An index of -1, from an empty
// list, changes nothing. Bytes 0 to 7 are neither shown here nor written by storeChannelRecord.
void AVDPage::loadChannelRecord()
{
    const int channel = m_pChannel->currentIndex();
    if (channel < 0 || channel >= MaxChannels)
        return;
    const char *r = recordData(channel);
    const auto u8 = [r](int offset) { return quint8(r[offset]); };
    edits().showItem(ParamId, channel);
    m_pEnable->setChecked(u8(8) != 0);
    FormKit::showValue(m_pCombo1477, u8(10));
    FormKit::showValue(m_pCombo1478, u8(11));
    const quint32 bits = qFromLittleEndian<quint32>(r + 12);
    for (int bit = 0; bit < 8; ++bit)
        m_pDetect[bit]->setChecked((bits >> bit) & 1);
    // A sensitivity below the scale shows (and is saved) as its lowest step.
    m_pSensitivity->setValue(u8(9));
    // The record has a byte per output, the strip a bit per button: bytes 1, 0, 1, 0 become 1 | 4
    // = 5.
    if (m_alarmOutputs > 1) {
        quint32 mask = 0;
        for (int k = 0; k < m_alarmOutputs; ++k)
            mask |= quint32(u8(16 + k)) << k;
        m_pAlarmOutStrip->setCheckedMask32(mask);
    } else {
        FormKit::showValue(m_pAlarmOutCombo, u8(16));
    }
    m_pChannelStrip->setCheckedMask32(qFromLittleEndian<quint32>(r + 20));
    m_pFlag1469->setChecked(u8(24) != 0);
    FormKit::showValue(m_pCombo1470, u8(25));
    m_pFlag1475->setChecked(u8(26) != 0);
    m_pFlag1476->setChecked(u8(27) != 0);
    m_pFlag1472->setChecked(u8(28) != 0);
    OnChkRecordStatusChange();
    m_shown = channel;
}

// Writes to the record of m_shown, not of the list's current index, which already names the new
// channel when the operator switches. Before a first record is shown it does nothing.
void AVDPage::storeChannelRecord()
{
    if (m_shown < 0 || m_shown >= MaxChannels)
        return;
    char *r = recordData(m_shown);
    // A negative value is skipped, which leaves the record's byte as it was.
    auto put = [r](int offset, int value) {
        if (value >= 0)
            r[offset] = char(value);
    };
    put(8, m_pEnable->isChecked() ? 1 : 0);
    put(10, FormKit::valueOf(m_pCombo1477));
    put(11, FormKit::valueOf(m_pCombo1478));
    // Bits past the eight detections are the device's.
    quint32 bits = qFromLittleEndian<quint32>(r + 12) & ~0xFFu;
    // The low byte starts out cleared, so unticked boxes end as 0: a word of 0x1FF with just box 1
    // ticked becomes 0x102.
    for (int bit = 0; bit < 8; ++bit) {
        if (m_pDetect[bit]->isChecked())
            bits |= 1u << bit;
    }
    qToLittleEndian<quint32>(bits, r + 12);
    put(9, m_pSensitivity->value());
    // Reverses the packing in loadChannelRecord: mask 5 gives bytes 1, 0, 1. With two outputs,
    // bytes 18 and 19 are not written and keep their values.
    if (m_alarmOutputs > 1) {
        const quint32 mask = m_pAlarmOutStrip->checkedMask()[0];
        for (int k = 0; k < m_alarmOutputs; ++k)
            r[16 + k] = char((mask >> k) & 1);
    } else {
        put(16, FormKit::valueOf(m_pAlarmOutCombo));
    }
    qToLittleEndian<quint32>(m_pChannelStrip->checkedMask()[0], r + 20);
    put(24, m_pFlag1469->isChecked() ? 1 : 0);
    put(25, FormKit::valueOf(m_pCombo1470));
    put(26, m_pFlag1475->isChecked() ? 1 : 0);
    put(27, m_pFlag1476->isChecked() ? 1 : 0);
    put(28, m_pFlag1472->isChecked() ? 1 : 0);
}

// Storing comes first, while the widgets and m_shown still belong to the old channel; loading
// first would lose its changes. Clearing the list reports -1, which is ignored.
void AVDPage::OnComboChannelChanged(int index)
{
    if (index < 0)
        return;
    storeChannelRecord();
    loadChannelRecord();
}

int AVDPage::setParam()
{
    if (!m_loginHandle || !m_queryOk)
        return 1;
    storeChannelRecord();
    return sendItemEdits(ParamId, &m_array, RecordSize, recordCount());
}

void AVDPage::OnChkRecordStatusChange()
{
    m_pAlarmOutStrip->setEnabled(m_pFlag1469->isChecked());
}

void AVDPage::OnClickBtnCopy()
{
    if (m_channelCount == 0 || m_shown < 0)
        return;
    if (m_pCopyWindow)
        m_pCopyWindow->close();
    const int channels = m_pChannel->count();
    // The last argument has one bit per listed channel: 4 channels give (1 << 4) - 1 = 15.
    // Shifting a 64-bit value by 64 is undefined, so 64 and up take the all-ones value instead.
    auto *window = new CopyWidget(nullptr, channels, CopyWidget::Channels,
                                  channels >= 64 ? ~quint64(0) : (quint64(1) << channels) - 1);
    // The window has no parent and deletes itself on closing; the QPointer m_pCopyWindow then
    // turns null.
    window->setAttribute(Qt::WA_DeleteOnClose);
    m_pCopyWindow = window;
    connect(window->okButton, &QPushButton::clicked, this, &AVDPage::OnClickCopyButtonOk);
    window->popBeside(m_pCopy, m_shown);
}

void AVDPage::OnClickCopyButtonOk()
{
    if (!m_pCopyWindow)
        return;
    QList<int> targets;
    for (int n = 0; n < qMin(m_pChannel->count(), int(CopyWidget::MaxChannels)); ++n) {
        if (n != m_shown && m_pCopyWindow->isChannelChecked(n))
            targets << n;
    }
    if (!targets.isEmpty())
        PageChannels::postModified(this);
    // The widgets may hold changes m_array lacks; storing them first makes the copies match what
    // is on screen.
    storeChannelRecord();
    const char *source = recordData(m_shown);
    for (int n : std::as_const(targets)) {
        // Each channel keeps which channels its detections set off.
        char *target = recordData(n);
        char mask[4];
        std::memcpy(mask, target + 20, 4);
        std::memcpy(target + 8, source + 8, RecordSize - 8);
        std::memcpy(target + 20, mask, 4);
        // The marks leave out the four bytes put back above: {8, 12} covers bytes 8 to 19 and {24,
        // 16} covers 24 to 39. The target's first 8 bytes are neither copied nor marked.
        edits().markEdited(ParamId, n, {8, 12});
        edits().markEdited(ParamId, n, {24, RecordSize - 24});
    }
    m_pCopyWindow->close();
}
