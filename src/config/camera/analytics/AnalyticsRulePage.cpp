/*
 * Builds the page shared by the analytics rule pages and moves channel records between m_array and
 * the controls. For a new device, initControls fits the controls to its channels and outputs;
 * queryParam then fetches the records, hands a copy to edits() as the state read, and loads one
 * channel. Switching channels stores the controls into the old record before the new one is
 * loaded, and setParam stores once more and sends. The derived page fills in its own bytes through
 * loadChannel and storeChannel, paints the overlay and handles the mouse events forwarded by
 * eventFilter.
 */
#include "AnalyticsRulePage.h"

#include "EnterKey.h"
#include "CheckBox.h"
#include "ComboBox.h"
#include "FormKit.h"
#include "DragPushButton.h"
#include "GroupBox.h"
#include "KvComboBox.h"
#include "LanguageTable.h"
#include "PageChannels.h"
#include "PageProtocol.h"
#include "QKVAdapter.h"
#include "RecScheduleBox.h"
#include "RuleGeometry.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtEndian>

#include <cstring>

ComboBox *AnalyticsRulePage::textCombo(QWidget *parent, std::initializer_list<int> ids)
{
    auto *combo = new ComboBox(parent);
    combo->setObjectName(QStringLiteral("specialCombox"));
    combo->setFixedSize(128, 23);
    for (int id : ids)
        combo->addItem(getText(id));
    return combo;
}

// The entries start at 1 but the index starts at 0, so rule "3" is index 2 and bit 2 of the rule
// masks.
ComboBox *AnalyticsRulePage::numberCombo(QWidget *parent)
{
    ComboBox *combo = textCombo(parent, {});
    combo->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                     QStringLiteral("4")});
    return combo;
}

QLabel *AnalyticsRulePage::label(int id, QWidget *parent)
{
    auto *l = new QLabel(getText(id), parent);
    l->setFixedHeight(23);
    return l;
}

// Buttons are numbered from 1, while the masks read from the strip count from bit 0. The default
// of one button only holds the place until initControls knows the device's counts.
RecScheduleBox *AnalyticsRulePage::strip(QWidget *parent, int count, bool grid)
{
    auto *box = new RecScheduleBox(parent, count, grid);
    box->setFirstNumber(1);
    box->setButtonSize(24, 20);
    box->hideCheckAll();
    box->setButtonsStyleSheet(QStringLiteral(":checked {background-color: rgb(0, 147, 220);}"));
    return box;
}

// m_array gets room for MaxChannels records whatever the device has, so the offset of a channel
// from 0 to 63 lies inside it even before the first query.
AnalyticsRulePage::AnalyticsRulePage(const Layout &layout, QWidget *parent)
    : ParamDlg(parent)
    , m_paramId(layout.paramId)
    , m_recordSize(layout.recordSize)
    , m_name(layout.name)
    , m_array(MaxChannels * layout.recordSize, '\0')
    , m_preview(this)
{
    setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    m_pInfo->setText(getText(layout.infoText));

    m_pChannel = new KvComboBox(this);
    m_pChannel->setObjectName(QStringLiteral("specialCombox"));
    m_pChannel->setFixedSize(135, 23);
    m_pCopy = new QPushButton(getText(1490), this);
    m_pCopy->setFixedSize(180, 23);
    m_pChannelLabel = label(1489, this);
    m_pChannelLabel->setFixedWidth(115);
    auto *channelRow = new QHBoxLayout;
    channelRow->addWidget(m_pChannelLabel);
    channelRow->addWidget(m_pChannel);
    channelRow->addSpacing(20);
    channelRow->addWidget(m_pCopy);
    channelRow->addStretch();

    m_pEnable = new GroupBox(this);
    m_pEnable->setTitle(getText(1494));
    m_pEnable->setCheckable(true);
    m_pAlarmSet = new QPushButton(getText(1480), m_pEnable);
    m_pRuleSet = new QPushButton(getText(1481), m_pEnable);
    m_pAlarmSet->setFixedSize(100, 23);
    m_pRuleSet->setFixedSize(100, 23);

    m_pAlarmPanel = new QGroupBox(getText(1480), m_pEnable);
    m_pAlarmGrid = new QGridLayout(m_pAlarmPanel);
    m_pChoice10 = textCombo(m_pAlarmPanel, {1505, 1507, 1508, 1509, 1507, 1508, 1510, 1511});
    m_pChoice9 = textCombo(m_pAlarmPanel, {1492, 1507, 1508, 1510, 1511});
    m_pChoice11 = textCombo(m_pAlarmPanel, {1505, 1507, 1508, 1509, 1509, 1512, 1513, 1515});
    m_pAlarmOutCombo = textCombo(m_pAlarmPanel, {1493, 1494});
    m_pAlarmOutStrip = strip(m_pAlarmPanel);
    m_pAlarmGrid->addWidget(label(1478, m_pAlarmPanel), 0, 0);
    m_pAlarmGrid->addWidget(m_pChoice10, 0, 1);
    m_pAlarmGrid->addWidget(label(1477, m_pAlarmPanel), 1, 0);
    m_pAlarmGrid->addWidget(m_pChoice9, 1, 1);
    m_pAlarmGrid->addWidget(label(1470, m_pAlarmPanel), 2, 0);
    m_pAlarmGrid->addWidget(m_pChoice11, 2, 1);
    m_pAlarmGrid->addWidget(label(1473, m_pAlarmPanel), 3, 0);
    m_pAlarmGrid->addWidget(m_pAlarmOutCombo, 3, 1);
    m_pAlarmGrid->addWidget(m_pAlarmOutStrip, 4, 0, 1, 2);
    // k follows the record, flag k being byte 20 + k. The grid places the boxes in a different
    // order, so a change of layout must leave these indexes alone.
    static const int flagIds[4] = {1469, 1475, 1476, 1472};
    for (int k = 0; k < 4; ++k) {
        m_pFlags[k] = new CheckBox(m_pAlarmPanel);
        m_pFlags[k]->setText(getText(flagIds[k]));
    }
    m_pAlarmGrid->addWidget(m_pFlags[1], 5, 0);
    m_pAlarmGrid->addWidget(m_pFlags[2], 5, 1);
    m_pAlarmGrid->addWidget(m_pFlags[3], 6, 0);
    m_pAlarmGrid->addWidget(m_pFlags[0], 6, 1);

    m_pRulePanel = new QGroupBox(getText(1481), m_pEnable);
    m_pRuleGrid = new QGridLayout(m_pRulePanel);
    m_pRuleNumber = numberCombo(m_pRulePanel);
    m_pRuleSwitch = textCombo(m_pRulePanel, {1493, 1494});
    m_pRuleType = textCombo(m_pRulePanel, {layout.typeItems[0], layout.typeItems[1]});
    m_pRuleGrid->addWidget(label(layout.ruleLabels[0], m_pRulePanel), 0, 0);
    m_pRuleGrid->addWidget(m_pRuleNumber, 0, 1);
    m_pRuleGrid->addWidget(label(layout.ruleLabels[1], m_pRulePanel), 1, 0);
    m_pRuleGrid->addWidget(m_pRuleSwitch, 1, 1);
    m_pRuleGrid->addWidget(label(layout.ruleLabels[2], m_pRulePanel), 2, 0);
    m_pRuleGrid->addWidget(m_pRuleType, 2, 1);
    m_pClear = new QPushButton(getText(427), m_pRulePanel);
    EnterKey::keepOff(m_pClear);
    m_pClear->setFixedSize(128, 23);
    // The two panels share one column and the page opens on the alarm panel. The two buttons above
    // swap them.
    m_pRulePanel->hide();

    m_pVideo = new QWidget(this);
    m_pVideo->setFixedSize(RuleGeometry::PanelWidth, RuleGeometry::PanelHeight);
    m_pVideo->setAutoFillBackground(true);
    QPalette palette = m_pVideo->palette();
    palette.setColor(QPalette::Window, QColor(100, 100, 100));
    palette.setColor(QPalette::WindowText, Qt::black);
    m_pVideo->setPalette(palette);
    // The panel is a plain widget, so its mouse events reach the page through eventFilter. Mouse
    // tracking stays off, which means moves arrive only while a button is held.
    m_pVideo->installEventFilter(this);
    m_preview.setPanel(m_pVideo);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_pAlarmSet);
    buttons->addWidget(m_pRuleSet);
    buttons->addStretch();
    auto *panels = new QVBoxLayout;
    panels->addLayout(buttons);
    panels->addWidget(m_pAlarmPanel);
    panels->addWidget(m_pRulePanel);
    panels->addStretch();
    auto *inside = new QHBoxLayout(m_pEnable);
    inside->addLayout(panels);
    inside->addSpacing(10);
    inside->addWidget(m_pVideo, 0, Qt::AlignTop);
    auto *page = new QVBoxLayout(this);
    page->addWidget(m_pInfo);
    page->addLayout(channelRow);
    page->addWidget(m_pEnable);
    page->addStretch();

    connect(m_pChannel, &QComboBox::currentIndexChanged, this,
            &AnalyticsRulePage::OnComboChannelChanged);
    connect(m_pCopy, &QPushButton::clicked, this, &AnalyticsRulePage::OnClickBtnCopy);
    connect(m_pAlarmSet, &QPushButton::clicked, this, &AnalyticsRulePage::OnClickBtnAlarmSet);
    connect(m_pRuleSet, &QPushButton::clicked, this, &AnalyticsRulePage::OnClickBtnRuleSet);
    connect(m_pFlags[0], &QCheckBox::clicked, this, &AnalyticsRulePage::OnChkRecordStatusChange);

    // The channel and rule lists choose what is shown and hold no byte of the record, so they are
    // registered as selectors and not bound to a field.
    edits().addSelector(m_pChannel);
    edits().addSelector(m_pRuleNumber);
    bindChannelField(m_pEnable, 8, 1, RecordEdits::Kind::Flag);
    bindChannelField(m_pChoice9, 9, 1, RecordEdits::Kind::List);
    bindChannelField(m_pChoice10, 10, 1, RecordEdits::Kind::List);
    bindChannelField(m_pChoice11, 11, 1, RecordEdits::Kind::List);
    // The list and the strip both cover byte 12: the list as one value for a single output, the
    // strip as one byte for each of up to four outputs. initControls shows one of the two.
    bindChannelField(m_pAlarmOutCombo, 12, 1, RecordEdits::Kind::List);
    bindChannelField(m_pAlarmOutStrip, 12, 4, RecordEdits::Kind::Area);
    for (int k = 0; k < 4; ++k)
        bindChannelField(m_pFlags[k], 20 + k, 1, RecordEdits::Kind::Flag);
    // The rule's switch and type are its bits of two bytes of masks.
    bindChannelField(m_pRuleSwitch, 24, 1, RecordEdits::Kind::List);
    bindChannelField(m_pRuleType, 25, 1, RecordEdits::Kind::List);
}

// Fields are bound to the shown item and not to a channel number, so one binding serves every
// channel. edits().showItem has to be called whenever the shown channel changes.
void AnalyticsRulePage::bindChannelField(QWidget *input, int offset, int width,
                                         RecordEdits::Kind kind)
{
    bindField(input, quint32(m_paramId), RecordEdits::ShownItem, {offset, width}, kind);
}

// The span is kept as well as bound, so that markRulesEdited marks the same bytes the video panel
// stands for.
void AnalyticsRulePage::bindRuleArea(int offset, int width)
{
    m_ruleArea = {offset, width};
    bindChannelField(m_pVideo, offset, width, RecordEdits::Kind::Area);
}

// Drawing changes m_areas-like page state and no input widget, so the edit has to be reported by
// hand. Before a channel is loaded there is nothing to mark.
void AnalyticsRulePage::markRulesEdited()
{
    if (m_current >= 0)
        edits().markEdited(quint32(m_paramId), m_current, m_ruleArea);
}

// True only if the box is ticked, its byte was edited and it differs from what was read. A channel
// read as off and now ticked gives true; one that was already on, or is being switched off, gives
// false.
bool AnalyticsRulePage::saveClearsOthers() const
{
    // Set back to what it showed as read, the box changes nothing, on no channel.
    return m_current >= 0 && m_pEnable->isChecked()
        && edits().isEdited(quint32(m_paramId), m_current, {8, 1})
        && !edits().showsAsRead(m_pEnable);
}

// The copy window has no parent, so it would outlive the page. Closing it also deletes it, through
// WA_DeleteOnClose.
AnalyticsRulePage::~AnalyticsRulePage()
{
    if (m_pCopyWindow)
        m_pCopyWindow->close();
}

int AnalyticsRulePage::recordCount() const
{
    return PageChannels::cappedCount(m_channelCount, m_name);
}

// c is not checked and must lie in 0 to MaxChannels - 1. The pointer goes straight into m_array,
// so it must not be kept across anything that resizes or detaches the array.
char *AnalyticsRulePage::recordData(int c)
{
    return m_array.data() + c * m_recordSize;
}

// Returns a copy, which later edits do not change, or an empty array for a channel out of range.
QByteArray AnalyticsRulePage::channelRecord(int channel) const
{
    return channel >= 0 && channel < MaxChannels
               ? m_array.mid(channel * m_recordSize, m_recordSize)
               : QByteArray();
}

void AnalyticsRulePage::initControls()
{
    // The record has four output bytes, 12 to 15. A count of 0 or 1 shows the list, 3 shows a
    // strip of three buttons, and 6 shows a strip of four.
    m_alarmOutCount = m_pDeviceInfo ? m_pDeviceInfo->byte(177) : 0;
    const bool stripShown = m_alarmOutCount > 1;
    m_pAlarmOutCombo->setVisible(!stripShown);
    m_pAlarmOutStrip->setVisible(stripShown);
    if (stripShown)
        m_pAlarmOutStrip->setButtonCount(qMin(m_alarmOutCount, 4));
    const int channels = recordCount();
    {
        // One button per channel, eight a row beyond eight; the record keeps 32 channels,
        // so buttons beyond them are shown disabled.
        RecScheduleBox *old = m_pRecordStrip;
        // The strip is rebuilt on every call, so a pointer to it must not be kept from one device
        // to the next. With no channels it still gets one button.
        m_pRecordStrip = strip(m_pAlarmPanel, qMax(1, channels), channels > 8);
        // The layout hands back the old strip's item: it is ours to free.
        delete m_pAlarmPanel->layout()->replaceWidget(old, m_pRecordStrip);
        delete old;
        // A binding belongs to one widget, so the new strip needs its own.
        bindChannelField(m_pRecordStrip, 16, 4, RecordEdits::Kind::Area);
        for (int i = 32; i < channels; ++i)
            m_pRecordStrip->button(i)->setEnabled(false);
    }
    m_panelWidth = m_pVideo->width();
    m_panelHeight = m_pVideo->height();
    // The channel list may be shorter than the record count: 16 channels with a divisor of 2 give
    // 8 entries. Zero is replaced by 1 to keep the division below valid. The record strip above
    // uses the undivided count.
    int divisor = m_pDeviceInfo ? m_pDeviceInfo->byte(243) : 1;
    if (divisor == 0)
        divisor = 1;
    {
        // Filling the list changes its index, which would otherwise run OnComboChannelChanged and
        // store and load channels before the new device's records are fetched.
        const QSignalBlocker blocker(m_pChannel);
        m_pChannel->clear();
        for (int n = 1; n <= channels / divisor; ++n)
            m_pChannel->addItem(getText(1487) + QString::number(n));
        m_pChannel->setCurrentIndex(0);
    }
    const QList<ComboBox *> combos = resetCombos();
    for (ComboBox *c : combos)
        c->setCurrentIndex(0);
    m_pRulePanel->hide();
    // Type 4 works without the channel row, the record strip and some of the alarm inputs. They
    // are only hidden: loadAlarm and storeAlarm still carry their bytes, so they must stay valid.
    if (m_deviceType == 4) {
        for (QWidget *w : std::initializer_list<QWidget *>{
                 m_pChannelLabel, m_pChannel, m_pCopy, m_pChoice9, m_pFlags[3], m_pFlags[1],
                 m_pRecordStrip})
            w->hide();
    }
    // Called last, so a page can override the visibility set above and find the panel size already
    // known.
    initPageControls();
}

// Returns 0 on success, 1 without a login, or else the adapter's error. A failed query disables
// the page and clears m_queryOk, which keeps setParam from sending the emptied records.
int AnalyticsRulePage::queryParam()
{
    if (!m_loginHandle)
        return 1;
    // Cleared first, so that no values of an earlier query remain in records the reply leaves
    // unfilled.
    m_array.fill('\0');
    const ParamSelector selector = PageChannels::selectorFor();
    ParamQueryExRequest request;
    request.paramId = m_paramId;
    request.selector = &selector;
    request.items = m_array.data();
    request.itemSize = m_recordSize;
    request.itemCount = quint32(recordCount());
    const int result = QKVAdapterQueryParamEx(m_loginHandle, &request);
    if (result != 0) {
        m_queryOk = false;
        setEnabled(false);
        return result;
    }
    m_queryOk = true;
    // Only the records asked for are handed over, not all 64. This comes before showItem and
    // loadChannel so that the controls are loaded against the new state as read.
    edits().setReadItems(quint32(m_paramId), m_array.left(recordCount() * m_recordSize),
                         m_recordSize);
    // The first query starts at channel 0, while later ones stay on the channel being shown. The
    // signal is blocked because its slot would load the channel and start the preview ahead of the
    // steps below.
    if (m_current == -1) {
        const QSignalBlocker blocker(m_pChannel);
        m_pChannel->setCurrentIndex(0);
        m_current = 0;
    }
    edits().showItem(quint32(m_paramId), m_current);
    loadChannel(m_current);
    startPreview();
    // From here on eventFilter passes mouse events to the page; before this they would act on
    // areas not yet loaded.
    RemoteConfig::setPageReady(true);
    setEnabled(true);
    return 0;
}

int AnalyticsRulePage::setParam()
{
    if (!m_loginHandle || !m_queryOk)
        return 1;
    // The argument is worked out before storeChannel runs, so the decision rests on the edits as
    // the operator left them.
    storeChannel(saveClearsOthers());
    return sendRecords();
}

int AnalyticsRulePage::sendRecords()
{
    return sendItemEdits(quint32(m_paramId), &m_array, m_recordSize, recordCount());
}

void AnalyticsRulePage::loadAlarm(const char *r)
{
    // The box edits the shown channel's byte, so it shows that byte: showing any channel's
    // made a box set back on a channel that was off look unchanged, and a box cleared on one
    // channel of several read back ticked.
    m_pEnable->setChecked(r[8] != 0);
    FormKit::showValue(m_pChoice9, quint8(r[9]));
    FormKit::showValue(m_pChoice10, quint8(r[10]));
    FormKit::showValue(m_pChoice11, quint8(r[11]));
    FormKit::showValue(m_pChoice27, quint8(r[27]));
    // One byte per output becomes one bit per button: with three outputs, bytes 1, 0, 1 give mask
    // 5.
    if (m_alarmOutCount > 1) {
        quint32 mask = 0;
        for (int i = 0; i < qMin(m_alarmOutCount, 4); ++i)
            mask |= quint32(r[12 + i] != 0) << i;
        m_pAlarmOutStrip->setCheckedMask32(mask);
    } else {
        FormKit::showValue(m_pAlarmOutCombo, quint8(r[12]));
    }
    {
        // Bytes 16 to 19 hold 32 channel bits, lowest byte first. Further words of the array are
        // zero, which leaves the buttons beyond 32 unchecked.
        const quint32 words[RecScheduleBox::MaskWords] = {qFromLittleEndian<quint32>(r + 16)};
        m_pRecordStrip->setCheckedMask(words);
    }
    for (int k = 0; k < 4; ++k)
        m_pFlags[k]->setChecked(r[20 + k] != 0);
    // setChecked does not emit clicked, so OnChkRecordStatusChange does not run here and the strip
    // must be updated directly.
    m_pAlarmOutStrip->setEnabled(m_pFlags[0]->isChecked());
    // One bit per rule. The controls show a single rule, so the masks are kept in members and the
    // derived page picks the bit to show.
    m_switchMask = quint8(r[24]);
    m_typeMask = quint8(r[25]);
}

// Writes the bytes loadAlarm reads except 24 and 25. Those masks also need the shown rule's state,
// so the derived page adds them through the returned pointer.
char *AnalyticsRulePage::storeAlarm(bool clearOthers)
{
    if (m_current < 0)
        return nullptr;
    if (clearOthers) {
        for (int n = 0; n < MaxChannels; ++n) {
            if (n == m_current)
                continue;
            m_array[n * m_recordSize + 8] = 0;
            // No input was touched for these channels, so each cleared byte is marked by hand to
            // count as an edit.
            edits().markEdited(quint32(m_paramId), n, {8, 1});
        }
    }
    // Taken after the loop, because writing through m_array can detach its buffer and leave an
    // earlier pointer on the old one.
    char *r = recordData(m_current);
    r[8] = m_pEnable->isChecked() ? 1 : 0;
    r[9] = char(FormKit::valueOf(m_pChoice9));
    r[10] = char(FormKit::valueOf(m_pChoice10));
    r[11] = char(FormKit::valueOf(m_pChoice11));
    r[27] = char(FormKit::valueOf(m_pChoice27));
    if (m_alarmOutCount > 1) {
        const quint32 mask = m_pAlarmOutStrip->checkedMask()[0];
        // The reverse of loadAlarm: mask 5 with three outputs writes 1, 0, 1. Bytes of outputs the
        // device lacks keep their values.
        for (int i = 0; i < qMin(m_alarmOutCount, 4); ++i)
            r[12 + i] = char((mask >> i) & 1);
    } else {
        r[12] = char(FormKit::valueOf(m_pAlarmOutCombo));
    }
    qToLittleEndian<quint32>(m_pRecordStrip->checkedMask()[0], r + 16);
    for (int k = 0; k < 4; ++k)
        r[20 + k] = m_pFlags[k]->isChecked() ? 1 : 0;
    return r;
}

// The stream is chosen from the device type, its hybrid kind and the channel's status, so the
// preview has to be restarted for each channel.
bool AnalyticsRulePage::startRulePreview()
{
    const int channel = m_pChannel->currentIndex();
    const int hybrid = m_pDeviceInfo ? m_pDeviceInfo->facts().hybridKind : 0;
    return m_preview.start(m_loginHandle, channel,
                           PagePreview::analyticsStream(m_deviceType, hybrid,
                                                        m_channelStatusTable, channel),
                           &AnalyticsRulePage::drawCallback);
}

void AnalyticsRulePage::startPreview()
{
    startRulePreview();
}

void AnalyticsRulePage::stopPreview()
{
    m_preview.stop(m_loginHandle);
}

// Static, so that it can be passed as a plain function; the page arrives as user. The pointer is
// taken back as a QObject first and then cast down, because the page has several base classes.
int AnalyticsRulePage::drawCallback(QPainter *dc, int, int, void *user, int, int)
{
    static_cast<AnalyticsRulePage *>(static_cast<QObject *>(user))->paintOverlay(dc);
    return 0;
}

// The order matters. While storeChannel runs, m_current is still the old channel, so going from 0
// to 2 stores the controls into record 0. Only then does showItem move the bindings and
// loadChannel overwrite the controls. The other channels are left on, since clearing them belongs
// to saving. An index of -1 means the list is empty.
void AnalyticsRulePage::OnComboChannelChanged(int index)
{
    if (index < 0)
        return;
    stopPreview();
    storeChannel(false);
    edits().showItem(quint32(m_paramId), index);
    loadChannel(index);
    startPreview();
}

void AnalyticsRulePage::OnClickBtnAlarmSet()
{
    m_pRulePanel->hide();
    m_pAlarmPanel->show();
}

void AnalyticsRulePage::OnClickBtnRuleSet()
{
    m_pAlarmPanel->hide();
    m_pRulePanel->show();
}

void AnalyticsRulePage::OnChkRecordStatusChange()
{
    m_pAlarmOutStrip->setEnabled(m_pFlags[0]->isChecked());
}

void AnalyticsRulePage::OnClickBtnCopy()
{
    if (m_channelCount == 0 || m_current < 0)
        return;
    if (m_pCopyWindow)
        m_pCopyWindow->close();
    const int channels = m_pChannel->count();
    // Bit n stands for channel n, so 4 channels give 15. Shifting a 64-bit value by 64 is
    // undefined, hence the separate case for a full mask.
    auto *window = new CopyWidget(nullptr, channels, CopyWidget::Channels,
                                  channels >= 64 ? ~quint64(0) : (quint64(1) << channels) - 1);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // A QPointer, which becomes null once the window has deleted itself. The checks for an open
    // copy window rely on that.
    m_pCopyWindow = window;
    connect(window->okButton, &QPushButton::clicked, this,
            &AnalyticsRulePage::OnClickCopyButtonOk);
    window->popBeside(m_pCopy, m_current);
}

void AnalyticsRulePage::OnClickCopyButtonOk()
{
    if (!m_pCopyWindow)
        return;
    QList<int> targets;
    for (int n = 0; n < qMin(m_pChannel->count(), int(CopyWidget::MaxChannels)); ++n) {
        if (n != m_current && m_pCopyWindow->isChannelChecked(n))
            targets << n;
    }
    if (!targets.isEmpty())
        PageChannels::postModified(this);
    // The controls may hold edits not yet in the record, so they are stored before it serves as
    // the source.
    storeChannel(false);
    const char *source = recordData(m_current);
    for (int n : std::as_const(targets)) {
        // Each channel keeps which channels its alarm records.
        char *target = recordData(n);
        char recording[4];
        std::memcpy(recording, target + 16, 4);
        // Copies from byte 8 to the end, rule areas included. The first 8 bytes of the target stay
        // its own, and bytes 16 to 19 are put back afterwards.
        std::memcpy(target + 8, source + 8, m_recordSize - 8);
        std::memcpy(target + 16, recording, 4);
        // The two spans, 8 to 15 and 20 to the end, leave out the four bytes that were kept.
        edits().markEdited(quint32(m_paramId), n, {8, 8});
        edits().markEdited(quint32(m_paramId), n, {20, m_recordSize - 20});
    }
    m_pCopyWindow->close();
}

// Mouse events count only when the records are loaded and analytics is ticked. False is returned
// in each case, so the panel still gets the event itself. Positions are in panel pixels, the unit
// the rule areas are kept in.
bool AnalyticsRulePage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_pVideo || !RemoteConfig::pageReady() || !m_pEnable->isChecked())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        press(static_cast<QMouseEvent *>(event)->position().toPoint());
        break;
    case QEvent::MouseMove:
        move(static_cast<QMouseEvent *>(event)->position().toPoint());
        break;
    case QEvent::MouseButtonRelease:
        release();
        break;
    default:
        break;
    }
    return false;
}
