/*
 * Edits the per-input alarm records of a device, held back to back in one byte block, through a
 * single set of controls. A query fills the block and show() spreads one record over the controls;
 * storeShown() writes them back before another input is shown, before a copy and before sending.
 * initControls() has to run first with the device information, since it fixes the layout, the
 * value coding and the input and output counts that the other methods rely on. The controls are
 * also bound to their record bytes, so that setParam() can send the changed fields on top of the
 * records as read.
 */
#include "AlarmPage.h"

#include "CheckBox.h"
#include "ComboBox.h"
#include "CopyWidget.h"
#include "FormKit.h"
#include "KVConfig.h"
#include "KvComboBox.h"
#include "LanguageTable.h"
#include "PageChannels.h"
#include "PageProtocol.h"
#include "QKVAdapter.h"
#include "RecordFields.h"
#include "RecScheduleBox.h"
#include "VexaLog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QtEndian>

#include <cstring>

namespace {

using RecordFields::fill;
using RecordFields::setWord;
using RecordFields::word;

// Byte offsets within one record. kChannels and kChannelsHigh are 32-bit words for channels 0 to
// 31 and 32 upwards; kOutputs begins one byte per output, at most 16, so it covers 20 to 35 and
// ends just before kRecordEnable.
constexpr int kType = 8, kOutputFlag = 9, kOption1478 = 10, kOption1477 = 11;
constexpr int kChannels = 12, kRecordChoice = 16, kOption1475 = 17, kOption1476 = 18;
constexpr int kOption1472 = 19, kOutputs = 20, kRecordEnable = 36, kChannelsHigh = 40;

void setBoxChecked(QAbstractButton *box, bool on)
{
    // With signals blocked, nothing connected to the box takes a change made by the page for one
    // made by the operator.
    const QSignalBlocker blocker(box);
    box->setChecked(on);
}

ComboBox *sizedCombo(QWidget *parent)
{
    // At least 120 pixels, and as wide as its longest entry: at a fixed 120 the style sheet's
    // padding and arrow left "Normally Open" 89 pixels.
    auto *combo = new ComboBox(parent);
    combo->setFixedHeight(23);
    combo->setMinimumWidth(120);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return combo;
}

CheckBox *textBox(int id, QWidget *parent)
{
    auto *box = new CheckBox(parent);
    box->setText(getText(id));
    return box;
}

} // namespace

// The block has its full size from the start, so record() can hand out pointers before any query.
// Controls for both layouts are created here; initControls() later places and shows the ones the
// device needs.
AlarmPage::AlarmPage(QWidget *parent)
    : ParamDlg(parent)
    , m_block(MaxRecords * RecordSize, '\0')
{
    setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    m_pInfo->setText(getText(2));
    m_pCopy = new QPushButton(getText(1490), this);
    m_pCopy->setFixedSize(160, 23);
    m_pInput = new KvComboBox(this);
    m_pInput->setFixedSize(120, 23);
    m_pType = sizedCombo(this);
    m_pLabel1478 = new QLabel(getText(1478), this);
    m_pOption1478 = sizedCombo(this);
    m_pLabel1477 = new QLabel(getText(1477), this);
    m_pOption1477 = sizedCombo(this);
    m_pBox1475 = textBox(1475, this);
    m_pBox1476 = textBox(1476, this);
    m_pBuzzer = textBox(1472, this);
    m_pBuzzerLabel = new QLabel(getText(1472), this);
    m_pBuzzerTime = sizedCombo(this);
    m_pBuzzerTime->setObjectName(QStringLiteral("specialCombox"));
    m_pBuzzerLabel->hide();
    m_pBuzzerTime->hide();
    m_pOutputBox = textBox(1473, this);
    m_pOutputLabel = new QLabel(getText(1473), this);
    m_pStrip = new RecScheduleBox(this, 1, false);
    m_pStrip->setFirstNumber(1);
    m_pStrip->setButtonSize(30, 20);
    m_pStrip->hideCheckAll();
    m_pStrip->setButtonsStyleSheet(
        QStringLiteral(":checked {background-color: rgb(0, 147, 220);}"));
    m_pOutputLabel->hide();
    m_pStrip->hide();

    m_pGrid = new QGridLayout;
    m_pGrid->setContentsMargins(15, 0, 0, 0);
    m_pGrid->setHorizontalSpacing(60);
    m_pGrid->setVerticalSpacing(8);
    m_pGrid->addWidget(new QLabel(getText(4), this), 1, 0);
    m_pGrid->addWidget(m_pInput, 1, 1);
    m_pGrid->addWidget(m_pBox1475, 1, 2);
    m_pGrid->addWidget(new QLabel(getText(5), this), 2, 0);
    m_pGrid->addWidget(m_pType, 2, 1);
    m_pGrid->addWidget(m_pBox1476, 2, 2);
    m_pGrid->addWidget(m_pLabel1478, 3, 0);
    m_pGrid->addWidget(m_pOption1478, 3, 1);
    m_pGrid->addWidget(m_pLabel1477, 4, 0);
    m_pGrid->addWidget(m_pOption1477, 4, 1);

    m_pRecordGroup = new QGroupBox(this);
    m_pRecordGroup->setFixedSize(550, 250);
    auto *recordLayout = new QVBoxLayout(m_pRecordGroup);
    auto *recordRow = new QHBoxLayout;
    m_pRecordBox = textBox(6, m_pRecordGroup);
    m_pRecordList = sizedCombo(m_pRecordGroup);
    recordRow->addWidget(m_pRecordBox);
    recordRow->addSpacing(80);
    recordRow->addWidget(new QLabel(getText(1470), m_pRecordGroup));
    recordRow->addSpacing(55);
    recordRow->addWidget(m_pRecordList);
    recordRow->addStretch();
    recordLayout->addLayout(recordRow);
    m_pAll = textBox(1471, m_pRecordGroup);
    recordLayout->addWidget(m_pAll);
    // As wide as the record group leaves it: a fixed 548 pixels inside the 550-pixel group
    // and its margins reached past the group's edge, where the eighth column was cut.
    m_pChannelGroup = new QGroupBox(m_pRecordGroup);
    auto *boxes = new QGridLayout(m_pChannelGroup);
    boxes->setContentsMargins(7, 7, 7, 7);
    boxes->setSpacing(3);
    for (int i = 0; i < MaxRecords; ++i) {
        m_pChannels[i] = new CheckBox(m_pChannelGroup);
        m_pChannels[i]->setText(PageChannels::channelText(i));
        boxes->addWidget(m_pChannels[i], i / 8, i % 8);
    }
    recordLayout->addWidget(m_pChannelGroup);

    auto *copyRow = new QHBoxLayout;
    copyRow->addSpacing(320);
    copyRow->addWidget(m_pCopy);
    copyRow->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(m_pInfo);
    layout->addSpacing(30);
    layout->addLayout(copyRow);
    layout->addLayout(m_pGrid);
    layout->addSpacing(20);
    layout->addWidget(m_pRecordGroup);
    layout->addStretch();

    // The inputs show the record of the alarm input the list shows.
    using Kind = RecordEdits::Kind;
    const int shown = RecordEdits::ShownItem;
    bindField(m_pType, ParamId, shown, {kType, 1}, Kind::List);
    bindField(m_pOption1478, ParamId, shown, {kOption1478, 1}, Kind::List);
    bindField(m_pOption1477, ParamId, shown, {kOption1477, 1}, Kind::List);
    bindField(m_pRecordList, ParamId, shown, {kRecordChoice, 1}, Kind::List);
    // The time list and the plain box share one byte, as the page shows just one of them,
    // depending on the layout.
    bindField(m_pBuzzerTime, ParamId, shown, {kOption1472, 1}, Kind::List);
    bindField(m_pBuzzer, ParamId, shown, {kOption1472, 1}, Kind::Flag);
    bindField(m_pBox1475, ParamId, shown, {kOption1475, 1}, Kind::Flag);
    bindField(m_pBox1476, ParamId, shown, {kOption1476, 1}, Kind::Flag);
    bindField(m_pRecordBox, ParamId, shown, {kRecordEnable, 1}, Kind::Flag);
    // One switch stands for the first output and the output flag.
    bindField(m_pOutputBox, ParamId, shown, {{kOutputs, 1}, {kOutputFlag, 1}}, Kind::Flag);
    // The check-all box is bound to both words because one click can change channels in either.
    const RecordEdits::Field low = {kChannels, 4}, high = {kChannelsHigh, 4};
    bindField(m_pAll, ParamId, shown, {low, high}, Kind::Flag);
    for (int i = 0; i < MaxRecords; ++i)
        bindField(m_pChannels[i], ParamId, shown, i < 32 ? low : high, Kind::Flag);
    edits().addSelector(m_pInput);
}

AlarmPage::~AlarmPage()
{
    // The copy window is created without a parent, so Qt does not delete it along with the page.
    delete m_pCopyWindow.data();
}

bool AlarmPage::extendedLayout(int type, bool jorn, bool havisk)
{
    return type == 0 && (jorn || havisk);
}

// This is separate from extendedLayout() because the two can differ: type 3 with jorn set has this
// coding but the plain layout.
bool AlarmPage::extendedCoding(int type, bool jorn, bool havisk)
{
    return jorn || (havisk && type != 3);
}

// The number of channel boxes in use. The loops over it shift by i - 32 for the upper word, so it
// must not exceed 64.
int AlarmPage::cappedCount() const
{
    return qBound(0, m_channelCount, int(MaxRecords));
}

int AlarmPage::recordCount() const
{
    // Every input the list offers has its record: a recorder with more alarm inputs than
    // channels would otherwise lose the edits of its last inputs.
    return qBound(0, qMax(m_channelCount, m_inputs), int(MaxRecords));
}

quint8 *AlarmPage::record(int index)
{
    // A negative index is normal here: m_shown is below zero until the first successful query, and
    // the null result makes storeShown() do nothing.
    if (index < 0 || index >= MaxRecords)
        return nullptr;
    return reinterpret_cast<quint8 *>(m_block.data()) + index * RecordSize;
}

void AlarmPage::initControls()
{
    // Without device information the call returns before setting the flag, so a later call can
    // still do the work. Once done it must not run again, or the signals below would be connected
    // twice.
    if (m_initialised || !m_pDeviceInfo)
        return;
    m_initialised = true;
    m_type = m_deviceType == 6 ? 0 : m_deviceType;
    const KVConfig *config = KVConfig::instance();
    m_layout = extendedLayout(m_type, config->isJorn(), config->isHavisk());
    m_coding = extendedCoding(m_type, config->isJorn(), config->isHavisk());
    const int count = cappedCount();
    for (int i = 0; i < MaxRecords; ++i)
        m_pChannels[i]->setVisible(i < count);
    // Byte 168 gives the number of alarm inputs, capped because each needs a record in the block;
    // byte 169 gives the number of outputs.
    m_inputs = qMin(int(m_pDeviceInfo->byte(168)), int(MaxRecords));
    m_outputs = m_pDeviceInfo->byte(169);
    // Two or more outputs get a strip with a button each, otherwise a single box serves. A device
    // with 20 outputs shows 16 buttons, as many as the record has bytes for.
    if (m_outputs >= 2) {
        m_pOutputBox->hide();
        m_pStrip->setButtonCount(qMin(m_outputs, 16));
        m_pGrid->addWidget(m_pOutputLabel, 5, 0);
        m_pGrid->addWidget(m_pStrip, 5, 1, 1, 2);
        m_pOutputLabel->show();
        m_pStrip->show();
    } else {
        m_pOutputBox->show();
        m_pStrip->hide();
    }
    {
        // The list is already registered as a selector, so clearing and filling it must not pass
        // for a choice of another input.
        const QSignalBlocker blocker(m_pInput);
        m_pInput->clear();
        for (int i = 0; i < m_inputs; ++i)
            m_pInput->addItem(getText(1488) + QString::number(i + 1));
        m_pInput->setCurrentIndex(m_inputs > 0 ? 0 : -1);
    }
    fill(m_pType, {7, 8, 1492});
    if (m_layout) {
        fill(m_pOption1478, {1507, 1509, 1512, 1513});
        fill(m_pRecordList, {1507, 1509, 1512, 1513, 1515});
    } else {
        fill(m_pOption1478, {1507, 1508, 1510, 1511});
        fill(m_pRecordList, {1509, 1512, 1513, 1515});
    }
    // Each entry carries the value the record stores for it (k + 3 past the first in the
    // editions that code it so).
    for (int k = 0; k < m_pOption1478->count(); ++k)
        m_pOption1478->setItemData(k, m_coding && k > 0 ? k + 3 : k);
    fill(m_pOption1477, {1492, 1507, 1508, 1510, 1511});
    fill(m_pBuzzerTime, {1492, 1502, 1503, 1504, 1505, 1506, 1507, 1508, 1509});
    if (m_layout) {
        m_pBuzzer->hide();
        m_pGrid->addWidget(m_pOutputBox, 3, 2);
        // With an output strip the buzzer time takes the row below it.
        const int row = m_outputs >= 2 ? 6 : 5;
        m_pGrid->addWidget(m_pBuzzerLabel, row, 0);
        m_pGrid->addWidget(m_pBuzzerTime, row, 1);
        m_pBuzzerLabel->show();
        m_pBuzzerTime->show();
    } else {
        m_pGrid->addWidget(m_pBuzzer, 3, 2);
        m_pGrid->addWidget(m_pOutputBox, 4, 2);
    }
    if (m_outputs >= 2)
        m_pOutputBox->hide();

    // Connected only now that the lists are filled, so filling them does not run the handlers.
    connect(m_pInput, &QComboBox::currentIndexChanged, this,
            &AlarmPage::OnCbnSelchangeComboCh);
    connect(m_pAll, &QAbstractButton::clicked, this, &AlarmPage::OnBnClickedCheckAll);
    connect(m_pCopy, &QPushButton::clicked, this, &AlarmPage::OnBnClickedButtonCopy);
    connect(m_pRecordBox, &QAbstractButton::clicked, this, &AlarmPage::OnBnClickedCheckRec);
    for (int i = 0; i < count; ++i) {
        connect(m_pChannels[i], &QAbstractButton::clicked, this,
                &AlarmPage::OnBnClickedCheckCh1);
    }
}

// Writes the controls into the record of the input on display. Call it before reading that record
// from the block or showing another input, or the latest changes are missed.
void AlarmPage::storeShown()
{
    quint8 *r = record(m_shown);
    if (!r)
        return;
    r[kType] = quint8(FormKit::valueOf(m_pType));
    r[kOption1477] = quint8(FormKit::valueOf(m_pOption1477));
    r[kRecordChoice] = quint8(FormKit::valueOf(m_pRecordList));
    r[kOption1478] = quint8(FormKit::codeOf(m_pOption1478));
    // In the extended coding this byte holds a value from the time list, otherwise 0 or 1. show()
    // reads it by the same flag, so the two must change together.
    r[kOption1472] = m_coding ? quint8(FormKit::valueOf(m_pBuzzerTime))
                              : (m_pBuzzer->isChecked() ? 1 : 0);
    // The boxes show the channels the page lists; bits past them stay as they are.
    quint32 low = 0, high = 0;
    // Channel 33 becomes bit 1 of the high word. The split is needed because shifting a 32-bit
    // value by 32 or more is undefined.
    for (int i = 0; i < cappedCount(); ++i) {
        if (!m_pChannels[i]->isChecked())
            continue;
        if (i < 32)
            low |= 1u << i;
        else
            high |= 1u << (i - 32);
    }
    storeBoardWord(ParamId, m_shown, r, kChannels, boardBits(cappedCount(), 0), low);
    storeBoardWord(ParamId, m_shown, r, kChannelsHigh, boardBits(cappedCount(), 1), high);
    r[kOption1475] = m_pBox1475->isChecked() ? 1 : 0;
    r[kOption1476] = m_pBox1476->isChecked() ? 1 : 0;
    r[kRecordEnable] = m_pRecordBox->isChecked() ? 1 : 0;
    if (m_outputs >= 2) {
        // Button i of the strip maps to byte kOutputs + i, so bit 2 of the mask goes to byte 22.
        // The output flag byte is not written in this case.
        const quint32 mask = m_pStrip->checkedMask()[0];
        for (int i = 0; i < qMin(m_outputs, 16); ++i)
            storeFlagByte(ParamId, m_shown, r, kOutputs + i, (mask >> i) & 1u);
    } else {
        // Both bytes take the state of the box because show() reads one or the other, depending on
        // the type.
        const quint8 on = m_pOutputBox->isChecked() ? 1 : 0;
        r[kOutputs] = on;
        r[kOutputFlag] = on;
    }
}

// Storing has to come first, while m_shown still names the record the controls belong to. Pass
// false after a query, when the controls hold old values that would overwrite the fresh record. An
// index out of range leaves the display as it is.
void AlarmPage::show(int index, bool storeFirst)
{
    if (storeFirst)
        storeShown();
    const quint8 *r = record(index);
    if (!r)
        return;
    m_shown = index;
    // The bound fields refer to whichever item is shown, so the edits have to follow m_shown.
    edits().showItem(ParamId, index);
    // Values the lists lack (another edition's, a newer device's) show as such.
    FormKit::showCode(m_pOption1478, r[kOption1478]);
    FormKit::showValue(m_pType, r[kType]);
    FormKit::showValue(m_pOption1477, r[kOption1477]);
    FormKit::showValue(m_pRecordList, r[kRecordChoice]);
    if (m_coding)
        FormKit::showValue(m_pBuzzerTime, r[kOption1472]);
    else
        setBoxChecked(m_pBuzzer, r[kOption1472] != 0);
    const quint32 low = word(r, kChannels), high = word(r, kChannelsHigh);
    int checked = 0;
    for (int i = 0; i < cappedCount(); ++i) {
        const bool on = i < 32 ? (low & (1u << i)) : (high & (1u << (i - 32)));
        setBoxChecked(m_pChannels[i], on);
        checked += on;
    }
    // With no channels 0 equals 0 and the box is ticked, the same result OnBnClickedCheckCh1()
    // gives.
    setBoxChecked(m_pAll, checked == cappedCount());
    setBoxChecked(m_pBox1475, r[kOption1475] != 0);
    setBoxChecked(m_pBox1476, r[kOption1476] != 0);
    m_pBox1476->setEnabled(true);
    setBoxChecked(m_pRecordBox, r[kRecordEnable] != 0);
    if (m_outputs >= 2) {
        quint32 mask = 0;
        for (int i = 0; i < qMin(m_outputs, 16); ++i) {
            if (r[kOutputs + i] != 0)
                mask |= 1u << i;
        }
        m_pStrip->setCheckedMask32(mask);
    } else {
        setBoxChecked(m_pOutputBox, (m_type == 3 ? r[kOutputs] : r[kOutputFlag]) != 0);
    }
    // Setting the record box does not emit clicked(), so the handler is called directly to enable
    // or disable the channel controls.
    OnBnClickedCheckRec();
}

// Reads all records in one request, either the current settings or the defaults, and returns the
// adapter's result, where 0 means success.
int AlarmPage::query(bool defaults)
{
    // The old records are gone from here on, even if the request fails; the page is then disabled.
    m_block.fill('\0');
    ParamSelector selector = PageChannels::selectorFor();
    ParamQueryExRequest request;
    request.paramId = ParamId;
    request.selector = &selector;
    request.items = m_block.data();
    request.itemSize = RecordSize;
    request.itemCount = quint32(recordCount());
    const int result = defaults ? QKVAdapterQueryDefaultParamEx(m_loginHandle, &request)
                                : QKVAdapterQueryParamEx(m_loginHandle, &request);
    if (result == 0) {
        // The records are handed over as read, before show() or the operator can change the block.
        edits().setReadItems(ParamId, m_block.left(recordCount() * RecordSize), RecordSize);
        // The first successful read shows input 0; later ones stay on the input already shown.
        if (m_shown < 0) {
            const QSignalBlocker blocker(m_pInput);
            m_pInput->setCurrentIndex(m_inputs > 0 ? 0 : -1);
            show(0, false);
        } else {
            show(m_shown, false);
        }
        RemoteConfig::setPageReady(true);
        setEnabled(true);
        // Loading defaults changes the page but not the device, so it is reported as a
        // modification.
        if (defaults)
            PageChannels::postModified(this);
    } else {
        setEnabled(false);
    }
    OnBnClickedCheckCh1();
    return result;
}

int AlarmPage::queryParam()
{
    return query(false);
}

int AlarmPage::queryDefaultParam()
{
    return query(true);
}

// The shown input is stored by show() before sending, because its latest changes may exist only in
// the controls. The other inputs were stored when the operator moved away from them.
int AlarmPage::setParam()
{
    const int count = recordCount();
    for (int i = 0; i < count; ++i)
        writeSizeWord(ParamId, i, record(i), RecordSize);
    if (m_shown >= 0)
        show(m_shown, true);
    // Each input's record as read, with the fields changed on it.
    return sendItemEdits(ParamId, &m_block, RecordSize, count);
}

void AlarmPage::OnCbnSelchangeComboCh()
{
    const int index = m_pInput->currentIndex();
    // An empty list gives index -1, and before the first successful query there is no record to
    // store or show.
    if (index >= 0 && m_shown >= 0)
        show(index, true);
}

void AlarmPage::OnBnClickedCheckAll()
{
    // Only the boxes change here; the channel words follow at the next storeShown().
    for (int i = 0; i < cappedCount(); ++i)
        setBoxChecked(m_pChannels[i], m_pAll->isChecked());
}

void AlarmPage::OnBnClickedCheckRec()
{
    // The channel boxes are only disabled and keep their ticks, so storeShown() still writes them
    // while recording is off.
    const bool on = m_pRecordBox->isChecked();
    m_pAll->setEnabled(on);
    m_pChannelGroup->setEnabled(on);
}

void AlarmPage::OnBnClickedCheckCh1()
{
    bool every = true;
    for (int i = 0; i < cappedCount(); ++i)
        every = every && m_pChannels[i]->isChecked();
    setBoxChecked(m_pAll, every);
}

void AlarmPage::OnBnClickedButtonCopy()
{
    // A copy window left open is replaced, so there is one at most.
    delete m_pCopyWindow.data();
    m_pCopyWindow = new CopyWidget(nullptr, m_inputs, CopyWidget::Channels, ~quint64(0));
    m_pCopyWindow->setAttribute(Qt::WA_DeleteOnClose);
    m_pCopyWindow->popUnder(m_pCopy, m_shown);
    connect(m_pCopyWindow->okButton, &QPushButton::clicked, this,
            &AlarmPage::clickCopyButtonOk);
}

void AlarmPage::clickCopyButtonOk()
{
    CopyWidget *w = m_pCopyWindow;
    if (!w)
        return;
    if (cappedCount() == 0) {
        w->close();
        return;
    }
    for (int i = 0; i < m_inputs; ++i) {
        if (i != m_shown && w->isChannelChecked(i))
            PageChannels::postModified(this);
    }
    w->collectResult();
    // Stored first so that the copy carries what the controls show now, not what was last loaded
    // into the record.
    storeShown();
    const quint8 *source = record(m_shown);
    for (int i = 0; source && i < m_inputs; ++i) {
        // Input index 35 is looked up as bit 3 of word 1. The source itself is skipped.
        if (i == m_shown || !(w->resultMask[i / 32] & (1u << (i % 32))))
            continue;
        quint8 *target = record(i);
        // Each input keeps the channels it records.
        const quint32 low = word(target, kChannels), high = word(target, kChannelsHigh);
        // The first eight bytes stay the target's own. The copy overwrites both channel words,
        // which is why they are saved above and put back below.
        std::memcpy(target + 8, source + 8, RecordSize - 8);
        setWord(target, kChannels, low);
        setWord(target, kChannelsHigh, high);
        // The bytes were changed in the block and not through a bound control, so the edits have
        // to be told about them.
        edits().markEdited(ParamId, i, {8, RecordSize - 8});
    }
    w->close();
}
