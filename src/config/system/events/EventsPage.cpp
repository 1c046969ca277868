/*
 * Edits the device's event records, one at a time, through a single set of inputs. A query reads
 * the records into one buffer, and switchEvent moves values between the inputs and the record
 * numbered m_shown. Choosing another event first stores the inputs into the record being left,
 * then loads the new one; saving stores the shown record and sends the edits of them all.
 * initControls must fill the lists and read the output count before records are shown, because
 * both decide how bytes map to inputs.
 */
#include "EventsPage.h"

#include "CheckBox.h"
#include "ComboBox.h"
#include "FormKit.h"
#include "GroupBox.h"
#include "KVConfig.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "PageProtocol.h"
#include "QKVAdapter.h"
#include "RecScheduleBox.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel *fixedLabel(int textId, int width, QWidget *parent)
{
    auto *label = new QLabel(getText(textId), parent);
    label->setFixedSize(width, 23);
    return label;
}

} // namespace

// Builds the widgets with empty lists; their entries depend on the device and are filled by
// initControls.
EventsPage::EventsPage(QWidget *parent)
    : ParamDlg(parent)
{
    setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    m_pInfo->setText(getText(69));

    auto *selectorLabel = fixedLabel(70, 150, this);
    m_pEvent = new KvComboBox(this);
    m_pEvent->setFixedSize(200, 23);
    m_pCopy = new QPushButton(getText(1490), this);
    m_pCopy->setFixedSize(160, 23);
    m_pCopy->hide();
    auto *selectorRow = new QHBoxLayout;
    selectorRow->setContentsMargins(0, 0, 0, 0);
    selectorRow->addSpacing(23);
    selectorRow->addWidget(selectorLabel);
    selectorRow->addWidget(m_pEvent);
    selectorRow->addSpacing(20);
    selectorRow->addWidget(m_pCopy);
    selectorRow->addStretch();

    m_pAlarm = new GroupBox(this);
    m_pAlarm->setTitle(getText(1494));
    m_pAlarm->setCheckable(true);
    m_pAlarm->setChecked(false);
    m_pOutputLabel = fixedLabel(1473, 115, m_pAlarm);
    m_pOutput = new ComboBox(m_pAlarm);
    m_pOutput->setFixedSize(135, 23);
    m_pRowTwoLabel = fixedLabel(1478, 150, m_pAlarm);
    m_pRowTwo = new ComboBox(m_pAlarm);
    m_pRowTwo->setFixedSize(200, 23);
    m_pRowThreeLabel = fixedLabel(1477, 150, m_pAlarm);
    m_pRowThree = new ComboBox(m_pAlarm);
    m_pRowThree->setFixedSize(200, 23);
    m_pCheck1475 = new CheckBox(m_pAlarm);
    m_pCheck1475->setText(getText(1475));
    m_pCheck1476 = new CheckBox(m_pAlarm);
    m_pCheck1476->setText(getText(1476));
    // The strip stays hidden and outside the grid until initControls finds more than one output.
    m_pStrip = new RecScheduleBox(m_pAlarm, 1, false);
    m_pStrip->setFirstNumber(1);
    m_pStrip->setButtonSize(30, 20);
    m_pStrip->hideCheckAll();
    m_pStrip->setButtonsStyleSheet(tr(":checked {background-color: rgb(0, 147, 220);}"));
    m_pStrip->hide();

    m_pGrid = new QGridLayout;
    m_pGrid->setContentsMargins(10, 10, 10, 10);
    m_pGrid->setVerticalSpacing(8);
    m_pGrid->setHorizontalSpacing(0);
    m_pGrid->addWidget(m_pOutputLabel, 0, 0);
    m_pGrid->addWidget(m_pOutput, 0, 1, Qt::AlignLeft);
    m_pGrid->addWidget(m_pRowTwoLabel, 1, 0);
    m_pGrid->addWidget(m_pRowTwo, 1, 1, Qt::AlignLeft);
    m_pGrid->addWidget(m_pRowThreeLabel, 2, 0);
    m_pGrid->addWidget(m_pRowThree, 2, 1, Qt::AlignLeft);
    m_pGrid->addWidget(m_pCheck1475, 3, 0, 1, 2);
    m_pGrid->addWidget(m_pCheck1476, 4, 0, 1, 2);
    auto *groupRow = new QHBoxLayout(m_pAlarm);
    groupRow->addSpacing(10);
    groupRow->addLayout(m_pGrid);
    groupRow->addStretch();

    m_pCheck1472 = new CheckBox(this);
    m_pCheck1472->setText(getText(1472));
    m_pCheck1472->hide();
    auto *checkRow = new QHBoxLayout;
    checkRow->addSpacing(6);
    checkRow->addWidget(m_pCheck1472);
    checkRow->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(0);
    layout->addSpacing(6);
    layout->addWidget(m_pInfo);
    layout->addSpacing(10);
    layout->addLayout(selectorRow);
    layout->addSpacing(16);
    layout->addWidget(m_pAlarm);
    layout->addSpacing(6);
    layout->addLayout(checkRow);
    layout->addStretch();

    // The inputs show the record of the event the list shows.
    using Kind = RecordEdits::Kind;
    const int shown = RecordEdits::ShownItem;
    // One switch stands for the output flag and the first output.
    bindField(m_pOutput, ParamId, shown, {{12, 1}, {16, 1}}, Kind::List);
    // Each pair is a byte offset and a length within the record; the offsets must match those
    // switchEvent reads and writes.
    bindField(m_pRowTwo, ParamId, shown, {13, 1}, Kind::List);
    bindField(m_pRowThree, ParamId, shown, {9, 1}, Kind::List);
    bindField(m_pAlarm, ParamId, shown, {8, 1}, Kind::Flag);
    bindField(m_pCheck1475, ParamId, shown, {10, 1}, Kind::Flag);
    bindField(m_pCheck1476, ParamId, shown, {11, 1}, Kind::Flag);
    edits().addSelector(m_pEvent);
}

// Tells whether row two's stored values skip 1 to 3. It depends on the client's configuration and
// the device type, and a missing configuration means no shift.
bool EventsPage::shiftedValues() const
{
    KVConfig *config = Model_ServiceLocator::getConfig();
    return config && config->isHavisk() && m_deviceType != 3;
}

// The list runs opposite to the records: with three of them, entry 0 is record 2 and entry 2 is
// record 0. An entry of -1, as an empty list reports, gives -1.
int EventsPage::recordOfEntry(int entry)
{
    return entry >= 0 && entry < RecordCount ? RecordCount - 1 - entry : -1;
}

// With the shift, indexes 0, 1, 2, 3 are stored as 0, 4, 5, 6.
int EventsPage::rowTwoValue(int index, bool shifted)
{
    return shifted && index > 0 ? index + 3 : index;
}

// Reverses rowTwoValue: a shifted 5 becomes index 2, while a shifted 2 has no entry and gives -1.
int EventsPage::rowTwoIndex(int value, bool shifted)
{
    if (shifted)
        return value == 0 ? 0 : (value >= 4 && value <= 6 ? value - 3 : -1);
    return value <= 3 ? value : -1;
}

void EventsPage::initControls()
{
    {
        // When initControls runs again the list is already connected, and refilling it unblocked
        // would make switchEvent store half-prepared inputs.
        const QSignalBlocker blocker(m_pEvent);
        m_pEvent->clear();
        m_pEvent->addItems({getText(71), getText(72), getText(73)});
        m_pEvent->setCurrentIndex(0);
    }
    // Record 2 belongs to entry 0, which was just selected, so the first query loads the event the
    // list names.
    m_afterQuery = 2;
    m_pRowTwo->clear();
    KVConfig *config = Model_ServiceLocator::getConfig();
    const bool havisk = config && config->isHavisk();
    if (havisk && m_deviceType == 0) {
        for (int id : {1507, 1509, 1512, 1513})
            m_pRowTwo->addItem(getText(id));
    } else {
        for (int id : {1507, 1508, 1510, 1511})
            m_pRowTwo->addItem(getText(id));
    }
    // Each entry carries the value the record stores for it.
    for (int k = 0; k < m_pRowTwo->count(); ++k)
        m_pRowTwo->setItemData(k, rowTwoValue(k, shiftedValues()));
    m_pRowTwo->setCurrentIndex(0);
    m_pRowThree->clear();
    for (int id : {1492, 1507, 1508, 1510, 1511})
        m_pRowThree->addItem(getText(id));
    m_pRowThree->setCurrentIndex(0);

    // Byte 169 of the device information holds the number of alarm outputs. It selects the input:
    // none, one on/off switch, or a strip with a button per output.
    m_outputs = m_pDeviceInfo ? m_pDeviceInfo->byte(169) : 0;
    if (m_outputs == 0) {
        for (QWidget *w : {static_cast<QWidget *>(m_pOutputLabel),
                           static_cast<QWidget *>(m_pOutput), static_cast<QWidget *>(m_pRowTwoLabel),
                           static_cast<QWidget *>(m_pRowTwo), static_cast<QWidget *>(m_pStrip)})
            w->hide();
    } else if (m_outputs == 1) {
        m_pOutput->clear();
        m_pOutput->addItems({getText(1492), getText(1491)});
        m_pOutput->setCurrentIndex(0);
        m_pOutput->show();
    } else {
        // Outputs past the record's room have no byte to live in.
        m_pStrip->setButtonCount(qMin(m_outputs, int(MaxOutputs)));
        // The switch gives up its grid cell so that the strip can take the same place beside the
        // label.
        m_pGrid->removeWidget(m_pOutput);
        m_pGrid->addWidget(m_pStrip, 0, 1, Qt::AlignLeft);
        m_pOutput->hide();
        m_pStrip->show();
    }
    const DeviceFacts facts = m_pDeviceInfo ? m_pDeviceInfo->facts() : DeviceFacts();
    // Must follow the branches above, which may have shown the switch or strip. The widgets are
    // merely hidden: m_outputs keeps its count, so switchEvent still loads and stores the output
    // bytes.
    if (facts.modelHalf == 0x4B560003u
        && (facts.classLow == 0x60100 || facts.classLow == 0x60200)) {
        for (QWidget *w : {static_cast<QWidget *>(m_pOutputLabel),
                           static_cast<QWidget *>(m_pOutput), static_cast<QWidget *>(m_pStrip),
                           static_cast<QWidget *>(m_pRowTwoLabel),
                           static_cast<QWidget *>(m_pRowTwo)})
            w->hide();
    }
    OnBnClickedCheckAlarm();
    applyRowTwoEnabled();
    // Connecting again on a later call would run each slot twice per signal.
    if (!m_connected) {
        m_connected = true;
        connect(m_pEvent, qOverload<int>(&QComboBox::currentIndexChanged), this,
                &EventsPage::doChannelComboBoxChanged);
        connect(m_pOutput, qOverload<int>(&QComboBox::currentIndexChanged), this,
                &EventsPage::OnBnClickedCheckOutput);
        connect(m_pAlarm, &QGroupBox::clicked, this, &EventsPage::OnBnClickedCheckAlarm);
    }
}

void EventsPage::applyRowTwoEnabled()
{
    // With an output strip the switch stays empty (index -1): the row follows only a switch
    // that is shown and off.
    const bool on = m_pOutput->currentIndex() != 0;
    m_pRowTwoLabel->setEnabled(on);
    m_pRowTwo->setEnabled(on);
}

void EventsPage::OnBnClickedCheckOutput()
{
    applyRowTwoEnabled();
}

// Row three follows the alarm box directly, but row two also depends on the output switch, so it
// is evaluated again instead of simply being enabled.
void EventsPage::OnBnClickedCheckAlarm()
{
    const bool on = m_pAlarm->isChecked();
    m_pRowThreeLabel->setEnabled(on);
    m_pRowThree->setEnabled(on);
    if (on)
        applyRowTwoEnabled();
    update();
}

void EventsPage::doChannelComboBoxChanged()
{
    const int r = recordOfEntry(m_pEvent->currentIndex());
    if (r < 0)
        return;
    // Remembered so that a later query comes back to this event. m_shown must not be set here,
    // since switchEvent still needs it to know which record the inputs belong to.
    m_afterQuery = r;
    switchEvent(r, true);
}

// Works in two steps: with store set, the inputs go into the record m_shown, then the requested
// record becomes the shown one and fills the inputs. After a query store must be false, or the old
// inputs would overwrite the bytes just read.
void EventsPage::switchEvent(int record, bool store)
{
    if (record < 0 || record >= RecordCount)
        return;
    const int outputs = qMin(m_outputs, int(MaxOutputs));
    if (store) {
        quint8 *b = recordBytes(m_shown);
        if (m_outputs == 1) {
            b[12] = quint8(FormKit::valueOf(m_pOutput));
            // With a single output the flag in byte 12 and the first output's byte 16 are kept
            // equal.
            b[16] = b[12];
        } else if (m_outputs > 1) {
            // Bit i belongs to byte 16 + i: with three outputs, mask 5 turns on bytes 16 and 18
            // and turns off 17.
            const quint32 mask = m_pStrip->checkedMask()[0];
            for (int i = 0; i < outputs; ++i)
                storeFlagByte(ParamId, m_shown, b, 16 + i, (mask >> i) & 1u);
        }
        // Row two's stored value can differ from its list index, so it uses codeOf here and
        // showCode on loading, unlike the other lists.
        b[13] = quint8(FormKit::codeOf(m_pRowTwo));
        b[9] = quint8(FormKit::valueOf(m_pRowThree));
        b[8] = m_pAlarm->isChecked() ? 1 : 0;
        b[11] = m_pCheck1476->isChecked() ? 1 : 0;
        b[10] = m_pCheck1475->isChecked() ? 1 : 0;
    }
    // From here on m_shown names the new record, so storing has to be finished. showItem moves the
    // field bindings to the same record.
    m_shown = record;
    edits().showItem(ParamId, record);
    const quint8 *b = recordBytes(record);
    {
        // Values the lists lack (another edition's, a newer device's) show as such.
        const QSignalBlocker blocker(m_pOutput);
        // The switch has entries just for single-output devices; elsewhere it stays empty at index
        // -1.
        if (m_pOutput->count() > 0)
            FormKit::showValue(m_pOutput, b[12]);
    }
    FormKit::showCode(m_pRowTwo, b[13]);
    FormKit::showValue(m_pRowThree, b[9]);
    if (m_outputs > 1) {
        quint32 mask = 0;
        for (int i = 0; i < outputs; ++i) {
            // Any non-zero byte counts as an output that is on.
            if (b[16 + i])
                mask |= 1u << i;
        }
        m_pStrip->setCheckedMask32(mask);
    }
    m_pAlarm->setChecked(b[8] != 0);
    m_pCheck1475->setChecked(b[10] != 0);
    m_pCheck1476->setChecked(b[11] != 0);
    // Called by hand because the switch's signal was blocked and QGroupBox emits clicked for user
    // actions, not for setChecked.
    applyRowTwoEnabled();
    OnBnClickedCheckAlarm();
}

int EventsPage::query(bool defaults)
{
    // Clearing first keeps bytes of an earlier read from surviving where the adapter fills nothing
    // in.
    m_buffer.fill('\0');
    ParamQueryExRequest request;
    request.paramId = ParamId;
    request.items = m_buffer.data();
    request.itemSize = RecordSize;
    request.itemCount = RecordCount;
    const int result = defaults ? QKVAdapterQueryDefaultParamEx(m_loginHandle, &request)
                                : QKVAdapterQueryParamEx(m_loginHandle, &request);
    if (result != 0) {
        // A failed read leaves the page disabled until a later query succeeds, and m_shown does
        // not change.
        setEnabled(false);
        return result;
    }
    // The records are handed over as the read state before switchEvent selects one of them.
    edits().setReadItems(ParamId, m_buffer, RecordSize);
    switchEvent(m_afterQuery, false);
    RemoteConfig::setPageReady(true);
    setEnabled(true);
    return 0;
}

int EventsPage::queryParam()
{
    return query(false);
}

// Loads the defaults into the page without saving them; the device keeps its settings until
// setParam. The modified event is posted, so it arrives after this call, once the event loop runs.
int EventsPage::queryDefaultParam()
{
    const int result = query(true);
    if (result == 0) {
        QCoreApplication::postEvent(this,
                                    new QEvent(QEvent::Type(RemoteConfig::PageModifiedEventType)));
    }
    return result;
}

int EventsPage::setParam()
{
    // Inputs reach the buffer when the event changes, so edits to the event still on show must be
    // stored here before sending.
    switchEvent(m_shown, true);
    // Each event's record as read, with the fields changed on it.
    return sendItemEdits(ParamId, &m_buffer, RecordSize, RecordCount);
}
