/*
 * Edits one motion record per channel, all held in m_block and shown one at a time. query() fills
 * the block, rebuilds the channel list where the device type needs it and loads the chosen record
 * through syncChannel(). That method also writes the inputs back into the block before a channel
 * change, a copy or a save, and setParam() then sends the edited fields. m_current is a list
 * entry, which channelOfEntry() turns into a channel number. initControls() has to run before the
 * first query, because it sets the device type, grid size and lists the rest relies on.
 */
#include "MotionPage.h"

#include "EnterKey.h"
#include "CheckBox.h"
#include "ComboBox.h"
#include "CopyWidget.h"
#include "FormKit.h"
#include "GroupBox.h"
#include "KVConfig.h"
#include "LanguageTable.h"
#include "Model_MsgHelper.h"
#include "Model_ServiceLocator.h"
#include "MotionOverlay.h"
#include "MotionRecord.h"
#include "PageChannels.h"
#include "PageProtocol.h"
#include "PushButton.h"
#include "QKVAdapter.h"
#include "RecordFields.h"
#include "RecScheduleBox.h"
#include "RemoteConfigPages.h"
#include "RubberWidget.h"
#include "VexaLog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QtEndian>

#include <atomic>
#include <cstring>

namespace {

using RecordFields::fill;
using RecordFields::setWord;
using RecordFields::word;

QLabel *fixedLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFixedSize(115, 23);
    return label;
}

void hideAll(std::initializer_list<QWidget *> widgets)
{
    for (QWidget *w : widgets)
        w->hide();
}

ComboBox *fixedCombo(QWidget *parent, int width = 135)
{
    auto *combo = new ComboBox(parent);
    combo->setObjectName(QStringLiteral("specialCombox"));
    combo->setFixedSize(width, 23);
    return combo;
}

} // namespace

// Builds widgets, layouts and bindings without looking at the device. The option lists stay empty
// and m_pTrigger has no rows yet; initControls() fills and places them, since the rows depend on
// the device type.
MotionPage::MotionPage(QWidget *parent)
    : ParamDlg(parent)
    , m_block(MaxChannels * RecordSize, '\0')
    , m_preview(this)
{
    clearMotionPreviewRunning();
    setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    m_pInfo->setText(getText(347));

    m_pChannel = fixedCombo(this);
    m_pCopy = new QPushButton(getText(1490), this);
    m_pCopy->setFixedSize(180, 23);
    auto *channelRow = new QHBoxLayout;
    channelRow->addWidget(fixedLabel(getText(1489), this));
    channelRow->addWidget(m_pChannel);
    channelRow->addSpacing(50);
    channelRow->addWidget(m_pCopy);
    channelRow->addStretch();

    m_pMotionGroup = new GroupBox(this);
    m_pMotionGroup->setTitle(getText(1494));
    m_pMotionGroup->setCheckable(true);
    m_pLeft = new QVBoxLayout;

    m_pSensitivityRow = new QWidget(m_pMotionGroup);
    auto *sensitivityLayout = new QHBoxLayout(m_pSensitivityRow);
    sensitivityLayout->setContentsMargins(0, 0, 0, 0);
    m_pSensitivityLabel = fixedLabel(getText(348), m_pSensitivityRow);
    m_pSensitivity = fixedCombo(m_pSensitivityRow);
    sensitivityLayout->addWidget(m_pSensitivityLabel);
    sensitivityLayout->addWidget(m_pSensitivity);
    sensitivityLayout->addStretch();
    m_pAreaRows = new QWidget(m_pMotionGroup);
    auto *areaLayout = new QGridLayout(m_pAreaRows);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 4; ++i) {
        areaLayout->addWidget(fixedLabel(getText(348) + QString::number(i + 1), m_pAreaRows),
                              i, 0);
        m_pArea[i] = fixedCombo(m_pAreaRows);
        areaLayout->addWidget(m_pArea[i], i, 1);
    }
    // The four area lists start outside m_pLeft. showSensitivityRow() swaps them with the single
    // sensitivity row when the grid turns out to be 200 x 200.
    m_pAreaRows->hide();
    m_pLeft->addWidget(m_pSensitivityRow);

    m_pRecordGroup = new GroupBox(m_pMotionGroup);
    m_pRecordGroup->setTitle(getText(1469));
    m_pRecordGroup->setCheckable(true);
    auto *recordLayout = new QVBoxLayout(m_pRecordGroup);
    auto *recordRow = new QHBoxLayout;
    m_pRecordLabel = fixedLabel(getText(1470), m_pRecordGroup);
    m_pRecordList = fixedCombo(m_pRecordGroup, 128);
    recordRow->addWidget(m_pRecordLabel);
    recordRow->addWidget(m_pRecordList);
    recordRow->addStretch();
    recordLayout->addLayout(recordRow);
    m_pAll = new CheckBox(m_pRecordGroup);
    m_pAll->setText(getText(1471));
    recordLayout->addWidget(m_pAll);
    m_pChannelGroup = new QGroupBox(m_pRecordGroup);
    m_pChannelGroup->setFixedHeight(120);
    auto *boxes = new QGridLayout(m_pChannelGroup);
    boxes->setContentsMargins(1, 1, 1, 1);
    boxes->setSpacing(0);
    // Six a row, not eight: eight boxes beside the 375-pixel video area made the page wider
    // than the dialog's 708 pixels, and the layout squeezed "10" to "1(".
    for (int i = 0; i < MaxChannels; ++i) {
        m_pChannelBoxes[i] = new CheckBox(m_pChannelGroup);
        m_pChannelBoxes[i]->setText(QString::number(i + 1));
        boxes->addWidget(m_pChannelBoxes[i], i / ChannelColumns, i % ChannelColumns);
    }
    recordLayout->addWidget(m_pChannelGroup);
    m_pLeft->addWidget(m_pRecordGroup);

    m_pTrigger = new QGridLayout;
    m_pRow0Label = fixedLabel(getText(1472), m_pMotionGroup);
    m_pRow0 = fixedCombo(m_pMotionGroup);
    m_pRow0Box = new CheckBox(m_pMotionGroup);
    m_pRow0Box->setText(getText(1472));
    m_pRow0Box->hide();
    m_pRow1Label = fixedLabel(getText(1473), m_pMotionGroup);
    m_pRow1 = fixedCombo(m_pMotionGroup);
    m_pStrip = new RecScheduleBox(m_pMotionGroup, 1, false);
    m_pStrip->setFirstNumber(1);
    m_pStrip->setButtonSize(30, 20);
    m_pStrip->hideCheckAll();
    m_pStrip->setButtonsStyleSheet(
        QStringLiteral(":checked {background-color: rgb(0, 147, 220);}"));
    m_pStrip->hide();
    m_pRow2Label = fixedLabel(getText(1474), m_pMotionGroup);
    m_pRow2 = fixedCombo(m_pMotionGroup);
    m_pBox1475 = new CheckBox(m_pMotionGroup);
    m_pBox1475->setText(getText(1475));
    m_pBox1476 = new CheckBox(m_pMotionGroup);
    m_pBox1476->setText(getText(1476));
    m_pRow4Label = fixedLabel(getText(1477), m_pMotionGroup);
    m_pRow4 = fixedCombo(m_pMotionGroup);
    m_pPush = new CheckBox(m_pMotionGroup);
    m_pPush->setText(QStringLiteral("Push"));
    m_pPush->hide();
    m_pLeft->addLayout(m_pTrigger);
    m_pLeft->addStretch();

    m_pVideoColumn = new QWidget(m_pMotionGroup);
    auto *videoLayout = new QVBoxLayout(m_pVideoColumn);
    videoLayout->setContentsMargins(0, 0, 0, 0);
    m_pVideo = new RubberWidget(m_pVideoColumn, 12, 15);
    m_pVideo->setFixedSize(VideoWidth, VideoHeight);
    // Without this the widget would not paint the palette's window colour set below.
    m_pVideo->setAutoFillBackground(true);
    QPalette palette = m_pVideo->palette();
    palette.setColor(QPalette::Window, QColor(100, 100, 100));
    m_pVideo->setPalette(palette);
    videoLayout->addWidget(m_pVideo);
    auto *buttons = new QHBoxLayout;
    m_pSelectAll = new PushButton(m_pVideoColumn);
    EnterKey::keepOff(m_pSelectAll);
    m_pSelectAll->setText(getText(349));
    m_pSelectAll->setFixedSize(150, 23);
    m_pClear = new PushButton(m_pVideoColumn);
    EnterKey::keepOff(m_pClear);
    m_pClear->setText(getText(350));
    m_pClear->setFixedSize(150, 23);
    buttons->addWidget(m_pSelectAll);
    buttons->addWidget(m_pClear);
    buttons->addStretch();
    videoLayout->addLayout(buttons);
    videoLayout->addStretch();
    m_preview.setPanel(m_pVideo);

    m_pMotionRow = new QHBoxLayout(m_pMotionGroup);
    m_pMotionRow->addLayout(m_pLeft);
    m_pMotionRow->addWidget(m_pVideoColumn);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(m_pInfo);
    layout->addLayout(channelRow);
    layout->addWidget(m_pMotionGroup);
    layout->addStretch();

    // query() emits this signal, while a channel change calls doPreview() directly.
    connect(this, &MotionPage::previewRequest, this, &MotionPage::doPreview);
    connect(m_pVideo, &RubberWidget::DragMouseMove, this, &MotionPage::DragMouseMoveProcess);
    // Cells chosen on the picture are an edit of the page as a kit input's change is: the
    // page counts as changed (Save on, and on again after a failed Save) and the picture's
    // fields of the channel shown are noted at once.
    connect(m_pVideo, &RubberWidget::cellsEdited, this, [this] {
        if (RemoteConfig::pageReady())
            RemoteConfig::postPageModified(m_pVideo);
    });
    m_pVideo->installEventFilter(this);
    bindFields();
}

// Ties each input to the record bytes it stands for. The bindings name ShownItem instead of a
// channel, so they outlive a channel change; syncChannel() tells edits() which channel is shown.
void MotionPage::bindFields()
{
    // The inputs show the record of the channel the list shows.
    using Kind = RecordEdits::Kind;
    const int shown = RecordEdits::ShownItem;
    bindField(m_pMotionGroup, ParamId, shown, {MotionRecord::kEnable, 1}, Kind::Flag);
    bindField(m_pSensitivity, ParamId, shown, {MotionRecord::kSensitivity, 1}, Kind::List);
    for (int i = 0; i < 4; ++i)
        bindField(m_pArea[i], ParamId, shown, {MotionRecord::kAreaSensitivity + i, 1}, Kind::List);
    bindField(m_pRecordGroup, ParamId, shown, {MotionRecord::kRecordEnable, 1}, Kind::Flag);
    bindField(m_pRecordList, ParamId, shown, {MotionRecord::kRecordChoice, 1}, Kind::List);
    const RecordEdits::Field low = {MotionRecord::kChannels, 4};
    const RecordEdits::Field high = {MotionRecord::kChannelsHigh, 4};
    // Ticking this box changes every listed channel, so it covers both channel words.
    bindField(m_pAll, ParamId, shown, {low, high}, Kind::Flag);
    for (int i = 0; i < MaxChannels; ++i)
        bindField(m_pChannelBoxes[i], ParamId, shown, i < 32 ? low : high, Kind::Flag);
    // The same byte has two inputs: syncChannel() uses the list for type 0 and the check box for
    // other types.
    bindField(m_pRow0, ParamId, shown, {MotionRecord::kOption1472, 1}, Kind::List);
    bindField(m_pRow0Box, ParamId, shown, {MotionRecord::kOption1472, 1}, Kind::Flag);
    // One list stands for the output choice and the first output.
    bindField(m_pRow1, ParamId, shown,
              {{MotionRecord::kOutputChoice, 1}, {MotionRecord::kOutputs, 1}}, Kind::List);
    bindField(m_pRow2, ParamId, shown, {MotionRecord::kOutputOption, 1}, Kind::List);
    bindField(m_pRow4, ParamId, shown, {MotionRecord::kOption1477, 1}, Kind::List);
    bindField(m_pBox1475, ParamId, shown, {MotionRecord::kOption1475, 1}, Kind::Flag);
    bindField(m_pBox1476, ParamId, shown, {MotionRecord::kOption1476, 1}, Kind::Flag);
    bindField(m_pPush, ParamId, shown, {MotionRecord::kPush, 1}, Kind::Flag);
    bindPicture();
    edits().addSelector(m_pChannel);
}

// Runs from the constructor and again from initControls(), because the bytes the picture covers
// depend on m_gridMode, which is known only once the device information has been read.
void MotionPage::bindPicture()
{
    // The cells, or the areas' switches and rectangles, drawn on the picture. The area lists'
    // bytes (108..111) are left to the lists: a list changed and set back then goes out as
    // read, while the grid's own marks, which may cover them, still go out whole.
    using MotionRecord::kMask;
    constexpr int afterLists = MotionRecord::kAreaSensitivity + 4;
    const QList<RecordEdits::Field> fields = m_gridMode == 0
        ? QList<RecordEdits::Field>{{MotionRecord::kMask0, 32}}
        : QList<RecordEdits::Field>{{kMask, MotionRecord::kAreaSensitivity - kMask},
                                    {afterLists, kMask + 200 - afterLists}};
    bindField(m_pVideo, ParamId, RecordEdits::ShownItem, fields, RecordEdits::Kind::Area);
}

// Brings the record's mask in line with the picture by flipping just the bits that differ. The
// range is marked as edited only if a bit was flipped, so storing an untouched picture leaves no
// edit behind.
void MotionPage::storeCells(int channel, quint8 *r)
{
    // The grid shows its cells' bits; the mask's other bits stay as the device sent them.
    const int at = m_gridMode == 0 ? MotionRecord::kMask0 : MotionRecord::kMask;
    const int bytes = m_gridMode == 0 ? 32 : 200;
    // The cell count is capped at the bits the mask has: 256 for 32 bytes, 1600 for 200.
    const int cells = qMin(m_rows * m_columns, bytes * 8);
    bool changed = false;
    for (int n = 0; n < cells; ++n) {
        // Cell 21 is bit 5 of byte 2, that is 0x20 at offset at + 2.
        const quint8 bit = quint8(1u << (n % 8));
        const bool on = m_pVideo->cellSet(n);
        if (bool(r[at + n / 8] & bit) == on)
            continue;
        // The two states are known to differ here, so XOR sets or clears the bit as needed.
        r[at + n / 8] ^= bit;
        changed = true;
    }
    if (changed)
        edits().markEdited(ParamId, channel, {at, bytes});
}

// The copy window is created without a parent, so nothing else deletes it with the page. If it has
// already closed and deleted itself, the QPointer is null and the delete does nothing. The preview
// is stopped first, while its panel m_pVideo still exists.
MotionPage::~MotionPage()
{
    stopPreview();
    delete m_pCopyWindow.data();
}

// Every loop over channels uses this bound, which keeps indexes inside m_pChannelBoxes and
// m_block. A negative count becomes 0 and one above MaxChannels is cut to it.
int MotionPage::cappedCount() const
{
    return qBound(0, m_channelCount, int(MaxChannels));
}

bool MotionPage::editionLists() const
{
    const KVConfig *config = KVConfig::instance();
    return m_type == 0 && (config->isHavisk() || config->isJorn());
}

// Tells whether the values attached to the option list are moved up by 3. One edition has the rule
// for all device types, the other for all but type 3.
bool MotionPage::shiftRule() const
{
    const KVConfig *config = KVConfig::instance();
    return config->isJorn() || (config->isHavisk() && m_type != 3);
}

// With the shift, index 2 is stored as 5, while index 0 stays 0. Stored values are therefore 0 or
// at least 4, and shownOption() turns them back into the index: 5 gives 2.
int MotionPage::storedOption(int index, bool shift)
{
    return shift && index > 0 ? index + 3 : index;
}

int MotionPage::shownOption(int value, bool shift)
{
    return shift && value > 0 ? value - 3 : value;
}

// Rows and columns of 200 or 201 are markers for rectangle areas, not cell counts: 200 x 200 would
// be 40000 cells, far past the 1600 bits of the mask.
bool MotionPage::rectangleMode() const
{
    return (m_rows == 200 && m_columns == 200) || (m_rows == 201 && m_columns == 201);
}

// An entry's position is not its channel number once a rebuilt list skips channels. With channels
// 0, 2 and 5 listed, entry 1 gives 2. An entry out of range, including the -1 of an empty list,
// gives -1, for which record() returns null.
int MotionPage::channelOfEntry(int entry) const
{
    if (entry < 0 || entry >= m_pChannel->count())
        return -1;
    const QVariant data = m_pChannel->itemData(entry);
    return data.isValid() ? data.toInt() : entry;
}

// The pointer leads straight into m_block, so writing through it changes what will be saved.
// Callers may pass the -1 of channelOfEntry() and test for null.
quint8 *MotionPage::record(int channel)
{
    if (channel < 0 || channel >= MaxChannels)
        return nullptr;
    return reinterpret_cast<quint8 *>(m_block.data()) + channel * RecordSize;
}

quint8 *MotionPage::shownRecord()
{
    return record(channelOfEntry(m_current));
}

// True for a type 3 device when rebuildNvrList() found no listed channel with ability bit 7.
// query() then disables the motion group and the copy button.
bool MotionPage::nvrWithoutChannels() const
{
    return m_type == 3 && m_channelMask == 0;
}

// Fits the page to the device: type, grid size, lists and visible rows. The guard at the top
// matters because a second run would connect the signals again, and each click would then run its
// slot twice.
void MotionPage::initControls()
{
    if (m_initialised)
        return;
    m_initialised = true;
    // Type 6 is handled as type 0 throughout the page.
    m_type = m_deviceType == 6 ? 0 : m_deviceType;
    const quint8 standard = m_pDeviceInfo ? m_pDeviceInfo->byte(167) : 0;
    m_outputs = m_pDeviceInfo ? m_pDeviceInfo->byte(169) : 0;
    // Byte 244 carries two things: the low four bits go here and the top bit decides about the
    // push box further down. A value of 0x81 means m_hybrid is 1 and push is enabled.
    m_hybrid = m_pDeviceInfo ? (m_pDeviceInfo->byte(244) & 0x0F) : 0;
    m_analog = m_pDeviceInfo ? m_pDeviceInfo->byte(245) : 0;
    const bool ipc = m_type == 4;
    const bool ipcAbility = sdCardAbility() > 0;
    {
        // The boxes are cleared silently, and the two calls after this block bring the enabled
        // states and the m_motionOn and m_recordOn flags into line.
        const QSignalBlocker motion(m_pMotionGroup);
        const QSignalBlocker record(m_pRecordGroup);
        m_pMotionGroup->setChecked(false);
        m_pRecordGroup->setChecked(false);
    }
    setAllEnable(false);
    setRecordEnable(false);

    m_gridMode = isMakerCamera() ? 1 : (m_pDeviceInfo ? m_pDeviceInfo->byte(221) : 0);
    bindPicture();
    // The sizes have to fit the mask of their mode. Mode 1 goes up to 44 x 36 = 1584 cells of the
    // 1600 in 200 bytes; mode 0 goes up to 16 x 15 = 240 of the 256 in 32 bytes. In mode 2 a type
    // 3 device replaces these values with the record's own.
    m_rows = 12;
    m_columns = 15;
    if (m_gridMode == 1) {
        m_columns = 44;
        m_rows = standard ? 30 : 36;
    } else if (m_gridMode == 0) {
        if (m_type == 3 || ipc) {
            m_columns = 16;
            m_rows = 15;
        } else {
            m_rows = standard ? 10 : 12;
        }
    } else if (ipc) {
        m_columns = 20;
        m_rows = 15;
    }

    const int count = cappedCount();
    {
        // The list's change signal would otherwise reach whoever listens while it is only half
        // filled.
        const QSignalBlocker blocker(m_pChannel);
        m_pChannel->clear();
        for (int i = 0; i < count; ++i) {
            QString text = PageChannels::channelText(i);
            if (m_hybrid != 0 && i >= m_analog)
                text += QStringLiteral("-IP");
            // The channel number travels as item data; channelOfEntry() reads it back.
            m_pChannel->addItem(text, i);
        }
        m_pChannel->setCurrentIndex(count > 0 ? 0 : -1);
    }
    for (int i = 0; i < MaxChannels; ++i)
        m_pChannelBoxes[i]->setVisible(i < count);

    {
        const QSignalBlocker blocker(m_pSensitivity);
        m_pSensitivity->clear();
        for (int v = 8; v >= 1; --v)
            m_pSensitivity->addItem(QString::number(v));
        m_pSensitivity->setCurrentIndex(0);
    }
    for (ComboBox *area : m_pArea) {
        const QSignalBlocker blocker(area);
        area->clear();
        for (int v = 11; v >= 1; --v)
            area->addItem(QString::number(v));
        area->setCurrentIndex(0);
    }
    if (editionLists())
        fill(m_pRow0, {1492, 1502, 1503, 1504, 1505, 1506, 1507, 1508, 1509});
    else
        fill(m_pRow0, {1492, 1491});
    fill(m_pRow4, {1492, 1507, 1508, 1510, 1511});
    if (ipc)
        fill(m_pRecordList, {1505, 1507, 1508, 1509});
    else if (editionLists())
        fill(m_pRecordList, {1507, 1509, 1512, 1513, 1515});
    else
        fill(m_pRecordList, {1509, 1512, 1513, 1515});

    m_pTrigger->addWidget(m_pRow1Label, 1, 0);
    m_pTrigger->addWidget(m_pRow1, 1, 1);
    m_pTrigger->addWidget(m_pRow2Label, 2, 0);
    m_pTrigger->addWidget(m_pRow2, 2, 1);
    m_pTrigger->addWidget(m_pBox1475, 3, 0);
    m_pTrigger->addWidget(m_pBox1476, 3, 1);
    m_pTrigger->addWidget(m_pRow4Label, 4, 0);
    m_pTrigger->addWidget(m_pRow4, 4, 1);
    // Grid row 0 holds a list for type 0 and a check box for the others. Type 4 places the list
    // too but hides it at once, along with the other rows it does not use.
    if (m_type == 0 || ipc) {
        m_pTrigger->addWidget(m_pRow0Label, 0, 0);
        m_pTrigger->addWidget(m_pRow0, 0, 1);
        m_pRow0Box->hide();
        if (ipc) {
            hideAll({m_pRow0Label, m_pRow0, m_pRow4Label, m_pRow4, m_pBox1475});
        } else {
            m_pTrigger->addWidget(m_pPush, 5, 0);
        }
    } else {
        m_pTrigger->addWidget(m_pRow0Box, 0, 0);
        m_pRow0Box->show();
        m_pRow0Label->hide();
        m_pRow0->hide();
        m_pTrigger->addWidget(m_pPush, 5, 0);
    }

    // Up to one output is served by a plain list; more get a strip of buttons in the same grid
    // cell, so the list has to leave the layout first. The strip stops at 16 buttons, the limit
    // syncChannel() also uses for the output bytes.
    if (m_outputs <= 1) {
        fill(m_pRow1, {1492, 1491});
        m_pRow1->show();
    } else {
        m_pStrip->setButtonCount(qMin(m_outputs, 16));
        m_pTrigger->removeWidget(m_pRow1);
        m_pRow1->hide();
        m_pTrigger->addWidget(m_pStrip, 1, 1);
        m_pStrip->show();
    }
    // Without outputs the output rows disappear, except on type 4, which keeps the list in row 1
    // whatever the output count says.
    if (m_outputs == 0 && !ipc) {
        hideAll({m_pRow1Label, m_pRow1, m_pStrip, m_pRow2Label, m_pRow2});
    } else if (ipc) {
        m_pRow1Label->show();
        m_pRow1->show();
        m_pStrip->hide();
        m_pRow2Label->hide();
        m_pRow2->hide();
    } else {
        m_pRow2Label->setText(getText(1478));
        if (editionLists())
            fill(m_pRow2, {1507, 1509, 1512, 1513});
        else
            fill(m_pRow2, {1507, 1508, 1510, 1511});
    }
    const bool pushEnabled = m_pDeviceInfo && (m_pDeviceInfo->byte(244) & 0x80);
    qCDebug(lcConfig) << "pServerInfo->rsp.PushEnabled = " << pushEnabled;
    m_pPush->setVisible(KVConfig::instance()->isStellwick() && pushEnabled && !ipc);
    if (ipc && !ipcAbility) {
        m_pRow1Label->hide();
        m_pRow1->hide();
        m_pRecordGroup->hide();
        fill(m_pRow2, {1505, 1507, 1508, 1509});
    }
    // This has to follow the type 4 branch above, which hides the row 2 label and list for all
    // type 4 devices; here they come back for this kind of camera.
    if (ipc && isMakerCamera()) {
        m_pRow2Label->setText(getText(1478));
        m_pRow2Label->show();
        m_pRow2->show();
    }
    m_pVideo->setMask(nullptr, m_rows, m_columns);
    // Each entry of the option list carries the value the record stores for it.
    for (int k = 0; k < m_pRow2->count(); ++k)
        m_pRow2->setItemData(k, storedOption(k, shiftRule()));

    connect(m_pClear, &QPushButton::clicked, this, &MotionPage::clearMaskZone);
    connect(m_pSelectAll, &QPushButton::clicked, this, &MotionPage::selectAllZone);
    // The group boxes use clicked, which fires for the user but not for setChecked(), so loading a
    // record does not run these slots. The channel list's currentIndexChanged below fires for code
    // as well, which is why changes to that list elsewhere are wrapped in a QSignalBlocker.
    connect(m_pMotionGroup, &QGroupBox::clicked, this, &MotionPage::setAllEnable);
    connect(m_pRecordGroup, &QGroupBox::clicked, this, &MotionPage::setRecordEnable);
    connect(m_pChannel, &QComboBox::currentIndexChanged, this,
            &MotionPage::OnCbnSelchangeComboCh);
    connect(m_pCopy, &QPushButton::clicked, this, &MotionPage::copyWindows);
    connect(m_pAll, &QAbstractButton::clicked, this, &MotionPage::OnBnClickedCheckAll);
    for (int i = 0; i < count; ++i) {
        connect(m_pChannelBoxes[i], &QAbstractButton::clicked, this,
                &MotionPage::OnBnClickedCheckCh01);
    }
}

// ---- query and save

void MotionPage::rebuildNvrList()
{
    // Lists every channel whose status is 2, but sets a bit in m_channelMask only for those that
    // also have ability bit 7. A channel listed without its bit can be picked, and
    // OnCbnSelchangeComboCh() then turns it down. With no status table the list stays empty.
    const QSignalBlocker blocker(m_pChannel);
    // The channel number is noted rather than the entry, and before clear(), because positions can
    // shift when channels come or go.
    const int noted = qMax(0, channelOfEntry(m_pChannel->currentIndex()));
    m_pChannel->clear();
    m_channelMask = 0;
    int first = -1;
    const QVector<KVChannelStatus> *table = m_channelStatusTable;
    for (int i = 0; i < cappedCount(); ++i) {
        if (!table || i >= table->size() || table->at(i).state != 2)
            continue;
        m_pChannel->addItem(PageChannels::channelText(i), i);
        if (table->at(i).ability & (1u << 7)) {
            m_channelMask |= quint64(1) << i;
            if (first < 0)
                first = m_pChannel->count() - 1;
        }
    }
    // The noted channel stays selected if it still has its bit, otherwise the first one with a bit
    // is taken, otherwise none. With 0, 2 and 5 listed and bits on 2 and 5, the mask is 0x24: a
    // noted 5 selects entry 2, a noted 0 falls back to entry 1.
    int select = -1;
    if (m_channelMask & (quint64(1) << noted))
        select = m_pChannel->findData(noted);
    if (select < 0)
        select = first;
    m_pChannel->setCurrentIndex(select);
}

// Builds the list for a type 0 device with both kinds of channel. The first m_analog channels are
// listed without a status check; those after them need status 2, as in rebuildNvrList().
void MotionPage::rebuildHybridList()
{
    const QSignalBlocker blocker(m_pChannel);
    const int noted = qMax(0, channelOfEntry(m_pChannel->currentIndex()));
    m_pChannel->clear();
    m_channelMask = 0;
    int first = -1;
    const QVector<KVChannelStatus> *table = m_channelStatusTable;
    for (int i = 0; i < cappedCount(); ++i) {
        if (i < m_analog) {
            m_pChannel->addItem(PageChannels::channelText(i), i);
            if (first < 0)
                first = m_pChannel->count() - 1;
            continue;
        }
        if (!table || i >= table->size() || table->at(i).state != 2)
            continue;
        // The numbering starts again after the analog channels: with m_analog at 4, channel 4 gets
        // the text of channel 0 behind the prefix. The item data still holds 4, so the right
        // record is found.
        m_pChannel->addItem(getText(527) + QLatin1Char(' ')
                                + PageChannels::channelText(i - m_analog),
                            i);
        if (table->at(i).ability & (1u << 7)) {
            m_channelMask |= quint64(1) << i;
            if (first < 0)
                first = m_pChannel->count() - 1;
        }
    }
    int select = -1;
    if (m_channelMask & (quint64(1) << noted))
        select = m_pChannel->findData(noted);
    if (select < 0)
        select = first;
    m_pChannel->setCurrentIndex(select);
}

// Reads the current or default records and shows one of them. On failure it returns with the page
// disabled and the list and inputs untouched; a later successful run enables the page again.
int MotionPage::query(bool defaults)
{
    // Clearing first keeps values of an earlier read out of records that this read does not fill.
    m_block.fill('\0');
    ParamSelector selector = PageChannels::selectorFor();
    ParamQueryExRequest request;
    request.paramId = ParamId;
    request.selector = &selector;
    request.items = m_block.data();
    request.itemSize = RecordSize;
    // The block has room for MaxChannels records, so a capped count always fits.
    request.itemCount = quint32(cappedCount());
    const int result = defaults ? QKVAdapterQueryDefaultParamEx(m_loginHandle, &request)
                                : QKVAdapterQueryParamEx(m_loginHandle, &request);
    if (result != 0) {
        setEnabled(false);
        return result;
    }
    // The records are handed over as they came, before the inputs are loaded or stored, since
    // edits are tracked against them.
    edits().setReadItems(ParamId, m_block.left(cappedCount() * RecordSize), RecordSize);
    const bool rebuild = m_type == 3 || (!defaults && m_type == 0 && m_hybrid == 1);
    if (rebuild) {
        if (m_type == 3)
            rebuildNvrList();
        else
            rebuildHybridList();
        // The grid size must be taken from the record before syncChannel() runs, because the load
        // passes m_rows and m_columns to the picture together with the mask.
        if (m_gridMode == 2) {
            if (const quint8 *r = record(channelOfEntry(m_pChannel->currentIndex()))) {
                m_rows = r[MotionRecord::kRows];
                m_columns = r[MotionRecord::kColumns];
            }
        }
    } else {
        // No channel is singled out here, so all bits are set.
        m_channelMask = ~quint64(0);
        if (m_pChannel->currentIndex() < 0 && m_pChannel->count() > 0) {
            const QSignalBlocker blocker(m_pChannel);
            m_pChannel->setCurrentIndex(0);
        }
    }
    // Load only: the inputs still show what was there before the read, and storing them would
    // overwrite the fresh block.
    syncChannel(m_pChannel->currentIndex(), false, true);
    const bool none = nvrWithoutChannels();
    m_pMotionGroup->setEnabled(!none);
    m_pCopy->setEnabled(!none);
    // Cell edits on the picture are posted only while this flag is set, so it follows the first
    // load.
    RemoteConfig::setPageReady(true);
    const int channel = channelOfEntry(m_pChannel->currentIndex());
    const QVector<KVChannelStatus> *table = m_channelStatusTable;
    // On type 3 the picture depends on ability bit 8, a different bit from the one that admits the
    // channel to motion settings. A channel can thus have settings but no picture, and the video
    // column is then taken away.
    if (m_type == 3) {
        const bool picture = !none && table && channel >= 0 && channel < table->size()
            && (table->at(channel).ability & (1u << 8));
        if (picture) {
            setVideoColumnHidden(false);
            emit previewRequest();
        } else {
            setVideoColumnHidden(true);
        }
    } else {
        emit previewRequest();
    }
    setEnabled(true);
    // The defaults have only been loaded into the page, so it counts as changed until it is saved.
    if (defaults)
        PageChannels::postModified(this);
    return 0;
}

int MotionPage::queryParam()
{
    return query(false);
}

int MotionPage::queryDefaultParam()
{
    return query(true);
}

int MotionPage::setParam()
{
    // The block does not yet hold the latest inputs of the shown channel, so they are stored
    // before anything is sent.
    syncChannel(m_current, true, true);
    if (!m_pDeviceInfo)
        return 1;
    // Each channel's record as read, with the fields changed on it.
    return sendItemEdits(ParamId, &m_block, RecordSize, cappedCount());
}

// Store writes the inputs to the channel of m_current; load fills them from listIndex, which then
// becomes m_current. That order keeps one channel's inputs out of another's record. A half whose
// channel has no record is skipped. Callers that only store pass m_current, so the shown entry
// stays the same.
void MotionPage::syncChannel(int listIndex, bool store, bool load)
{
    const int storedChannel = channelOfEntry(m_current);
    quint8 *r = store ? record(storedChannel) : nullptr;
    if (r) {
        update();
        // Button i belongs to the byte kOutputs + i: a mask of 0x5 with four outputs stands for 1,
        // 0, 1, 0. With a single list the value goes into both bytes, because the load half reads
        // kOutputs for type 3 and kOutputChoice for the rest.
        if (m_outputs > 1) {
            const quint32 mask = m_pStrip->checkedMask()[0];
            for (int i = 0; i < qMin(m_outputs, 16); ++i) {
                storeFlagByte(ParamId, storedChannel, r, MotionRecord::kOutputs + i,
                              (mask >> i) & 1u);
            }
        } else {
            r[MotionRecord::kOutputChoice] = quint8(FormKit::valueOf(m_pRow1));
            r[MotionRecord::kOutputs] = r[MotionRecord::kOutputChoice];
        }
        // Without outputs the byte keeps the value that was read.
        if (m_outputs > 0)
            r[MotionRecord::kOutputOption] = quint8(FormKit::codeOf(m_pRow2));
        r[MotionRecord::kOption1477] = quint8(FormKit::valueOf(m_pRow4));
        r[MotionRecord::kEnable] = m_pMotionGroup->isChecked() ? 1 : 0;
        r[MotionRecord::kOption1472] = m_type == 0 ? quint8(FormKit::valueOf(m_pRow0))
                                                   : (m_pRow0Box->isChecked() ? 1 : 0);
        r[MotionRecord::kRecordEnable] = m_recordOn ? 1 : 0;
        // The boxes show the channels the page lists; bits past them stay as they are.
        quint32 low = 0, high = 0;
        // Channels are split over two words: boxes 1, 3 and 40 give low = 0x5 and high = 1 << 7 =
        // 0x80.
        for (int i = 0; i < cappedCount(); ++i) {
            if (!m_pChannelBoxes[i]->isChecked())
                continue;
            if (i < 32)
                low |= 1u << i;
            else
                high |= 1u << (i - 32);
        }
        storeBoardWord(ParamId, storedChannel, r, MotionRecord::kChannels,
                       boardBits(cappedCount(), 0), low);
        storeBoardWord(ParamId, storedChannel, r, MotionRecord::kChannelsHigh,
                       boardBits(cappedCount(), 1), high);
        // The record's own grid size decides which bytes are written: 200 x 200 takes the four
        // area lists, an ordinary grid takes the cells. The rectangles themselves are not written
        // here.
        const int rows = r[MotionRecord::kRows], columns = r[MotionRecord::kColumns];
        if (rows == 200 && columns == 200) {
            for (int i = 0; i < 4; ++i)
                r[MotionRecord::kAreaSensitivity + i] = quint8(FormKit::valueOf(m_pArea[i]));
        } else if (rows != 200 && columns != 200 && rows != 201
                   && RubberWidget::hasGrid(m_rows, m_columns)) {
            storeCells(storedChannel, r);
        }
        r[MotionRecord::kRecordChoice] = quint8(FormKit::valueOf(m_pRecordList));
        r[MotionRecord::kOption1476] = m_pBox1476->isChecked() ? 1 : 0;
        r[MotionRecord::kSensitivity] = quint8(FormKit::valueOf(m_pSensitivity));
        r[MotionRecord::kOption1475] = m_pBox1475->isChecked() ? 1 : 0;
        r[MotionRecord::kPush] = m_pPush->isChecked() ? 1 : 0;
    }
    // Fetched after the store half, so if both halves concern the same channel the inputs show
    // what was just stored.
    const quint8 *l = load ? record(channelOfEntry(listIndex)) : nullptr;
    if (l) {
        // This blocker lasts to the end of the load, so it also covers the later
        // setChecked(every).
        const QSignalBlocker all(m_pAll);
        m_pAll->setChecked(false);
        for (CheckBox *box : m_pChannelBoxes) {
            const QSignalBlocker blocker(box);
            box->setChecked(false);
        }
        // Values the lists lack (another edition's, a newer device's) show as such.
        FormKit::showValue(m_pRow1, m_type == 3 ? l[MotionRecord::kOutputs]
                                                : l[MotionRecord::kOutputChoice]);
        if (m_outputs > 1) {
            quint32 mask = 0;
            for (int i = 0; i < qMin(m_outputs, 16); ++i) {
                if (l[MotionRecord::kOutputs + i] != 0)
                    mask |= 1u << i;
            }
            m_pStrip->setCheckedMask32(mask);
        }
        // Unlike its neighbours this list is handled by code: its entries carry the stored values
        // as item data, set at the end of initControls().
        FormKit::showCode(m_pRow2, l[MotionRecord::kOutputOption]);
        FormKit::showValue(m_pRow4, l[MotionRecord::kOption1477]);
        if (m_type == 0) {
            FormKit::showValue(m_pRow0, l[MotionRecord::kOption1472]);
        } else {
            const QSignalBlocker blocker(m_pRow0Box);
            m_pRow0Box->setChecked(l[MotionRecord::kOption1472] != 0);
        }
        // Kept for the setAllEnable() call near the end of the load and for the sensitivity list
        // below it.
        m_motionOn = l[MotionRecord::kEnable] != 0;
        {
            const QSignalBlocker blocker(m_pMotionGroup);
            m_pMotionGroup->setChecked(m_motionOn);
        }
        {
            const QSignalBlocker blocker(m_pRecordGroup);
            m_pRecordGroup->setChecked(l[MotionRecord::kRecordEnable] != 0);
        }
        setRecordEnable(l[MotionRecord::kRecordEnable] != 0);
        const quint32 low = word(l, MotionRecord::kChannels);
        const quint32 high = word(l, MotionRecord::kChannelsHigh);
        // Starting from the count keeps the box for all channels clear when there are none.
        bool every = cappedCount() > 0;
        for (int i = 0; i < cappedCount(); ++i) {
            const bool on = i < 32 ? (low & (1u << i)) : (high & (1u << (i - 32)));
            const QSignalBlocker blocker(m_pChannelBoxes[i]);
            m_pChannelBoxes[i]->setChecked(on);
            every = every && on;
        }
        m_pAll->setChecked(every);
        // The buffer starts zeroed because mode 0 fills just its first 32 bytes.
        quint8 buffer[RubberWidget::MaskBytes] = {};
        if (m_gridMode == 0)
            std::memcpy(buffer, l + MotionRecord::kMask0, 32);
        else
            std::memcpy(buffer, l + MotionRecord::kMask, 200);
        {
            // No area of the previous channel may stay used or selected once the new mask is in
            // place. Both fields are changed under m_areaLock wherever this page resets them.
            QMutexLocker locker(&m_areaLock);
            m_areaUsed = 0;
            m_selected = 0;
        }
        m_pVideo->setMask(buffer, m_rows, m_columns);
        if (m_rows == 200 || m_columns == 200 || m_rows == 201) {
            m_pSelectAll->setText(getText(1629));
            quint8 used = 0;
            // Exactly 1 counts as used; any other value leaves the bit clear. Bytes 1, 0, 1, 0
            // give 0x05.
            for (int i = 0; i < 4; ++i) {
                if (l[MotionRecord::kMask + i] == 1)
                    used |= quint8(1u << i);
            }
            {
                QMutexLocker locker(&m_areaLock);
                m_areaUsed = used;
            }
            qCDebug(lcConfig) << "setParam" << used;
            // Only the 200 x 200 form has a sensitivity per area. The check of m_areaRows avoids
            // swapping rows that are already in place.
            if (m_rows == 200 && m_columns == 200) {
                for (int i = 0; i < 4; ++i)
                    FormKit::showValue(m_pArea[i], l[MotionRecord::kAreaSensitivity + i]);
                if (!m_areaRows)
                    showSensitivityRow(false);
            }
        } else {
            m_pSelectAll->setText(getText(349));
        }
        FormKit::showValue(m_pRecordList, l[MotionRecord::kRecordChoice]);
        {
            const QSignalBlocker b1(m_pBox1476), b2(m_pBox1475), b3(m_pPush);
            m_pBox1476->setChecked(l[MotionRecord::kOption1476] != 0);
            m_pBox1475->setChecked(l[MotionRecord::kOption1475] != 0);
            m_pPush->setChecked(l[MotionRecord::kPush] != 0);
        }
        FormKit::showValue(m_pSensitivity, l[MotionRecord::kSensitivity]);
        // Enabling the record group here does not undo setRecordEnable(false) above: Qt keeps a
        // child that was disabled explicitly disabled when its parent is enabled.
        setAllEnable(m_motionOn);
        OnBnClickedCheckCh01();
    }
    m_current = listIndex;
    // From here on, edits to the bound inputs belong to this channel.
    edits().showItem(ParamId, channelOfEntry(listIndex));
    // Analog channels come first in the hybrid list without gaps, so an entry at or past m_analog
    // is one of the others: with m_analog at 4, entries 0 to 3 keep the sensitivity list. This
    // must follow setAllEnable(), which would enable the list again.
    const bool analogOnly = m_type == 0 && m_hybrid == 1 && listIndex >= m_analog;
    m_pSensitivity->setEnabled(!analogOnly && m_motionOn);
}

// Both widgets take index 0 of m_pLeft, so one is removed before the other goes in. Removing a
// widget from a layout does not hide it, hence the separate hide() and show().
void MotionPage::showSensitivityRow(bool sensitivity)
{
    m_areaRows = !sensitivity;
    if (sensitivity) {
        m_pLeft->removeWidget(m_pAreaRows);
        m_pAreaRows->hide();
        m_pLeft->insertWidget(0, m_pSensitivityRow);
        m_pSensitivityRow->show();
    } else {
        m_pLeft->removeWidget(m_pSensitivityRow);
        m_pSensitivityRow->hide();
        m_pLeft->insertWidget(0, m_pAreaRows);
        m_pAreaRows->show();
    }
}

// The early return keeps the column from being added to the layout twice. It is the last item of
// the row, so addWidget() puts it back where it was.
void MotionPage::setVideoColumnHidden(bool hidden)
{
    if (hidden == m_videoHidden)
        return;
    m_videoHidden = hidden;
    if (hidden) {
        m_pMotionRow->removeWidget(m_pVideoColumn);
        m_pVideoColumn->hide();
    } else {
        m_pMotionRow->addWidget(m_pVideoColumn);
        m_pVideoColumn->show();
    }
}

// Channels count from 0 inside and from 1 in the text. The message goes to the configuration pages
// if they exist, otherwise to the message helper; with neither, nothing is shown.
void MotionPage::toast(int channel)
{
    const QString text = getText(1487) + QString::number(channel + 1) + QLatin1Char(' ')
        + getText(1752);
    if (RemoteConfigPages *pages = Model_ServiceLocator::getRemoteConfigPages())
        pages->showToast(text);
    else if (Model_MsgHelper *toasts = Model_ServiceLocator::getMsgHelper())
        toasts->showText(text);
}

// Stores the channel shown until now and loads the newly picked one. For type 3 the work is split
// in two, because the new channel may be refused, have another grid size or have no picture.
void MotionPage::OnCbnSelchangeComboCh()
{
    const int entry = m_pChannel->currentIndex();
    const int c = channelOfEntry(entry);
    if (c < 0)
        return;
    {
        QMutexLocker locker(&m_areaLock);
        m_areaUsed = 0;
        m_selected = 0;
    }
    // These types keep one grid size for all channels, so a single call can store and load. The
    // preview is stopped before the switch and started again for the new channel.
    if (m_type != 3) {
        stopPreview();
        syncChannel(entry, true, true);
        doPreview();
        return;
    }
    if (!(m_channelMask & (quint64(1) << c))) {
        {
            // The list goes back to the shown channel silently; otherwise this slot would run
            // again for the old entry.
            const QSignalBlocker blocker(m_pChannel);
            m_pChannel->setCurrentIndex(m_current);
        }
        toast(c);
        return;
    }
    // The store half works on the channel shown until now, with its own grid size.
    syncChannel(m_current, true, false);
    // The new size is set between the two halves: any earlier and the old channel's cells would be
    // stored with the wrong grid, any later and the new mask would be drawn with it.
    if (m_gridMode == 2) {
        const quint8 *r = record(c);
        m_rows = r[MotionRecord::kRows];
        m_columns = r[MotionRecord::kColumns];
        // The load in syncChannel() can bring in the area lists but does not put the single
        // sensitivity row back, so that is done here.
        const bool areas = m_rows == 200 && m_columns == 200;
        if (areas != m_areaRows)
            showSensitivityRow(!areas);
    }
    const QVector<KVChannelStatus> *table = m_channelStatusTable;
    const bool picture = table && c < table->size() && (table->at(c).ability & (1u << 8));
    stopPreview();
    if (picture) {
        setVideoColumnHidden(false);
        doPreview();
    } else {
        // A channel without a picture is still loaded below; the user just gets a message and no
        // video column.
        toast(c);
        setVideoColumnHidden(true);
    }
    syncChannel(entry, false, true);
}

// ---- copy and enables

void MotionPage::copyWindows()
{
    const int count = cappedCount();
    if (count == 0)
        return;
    // At most one copy window exists at a time. One that was closed has deleted itself, and the
    // QPointer is then null.
    delete m_pCopyWindow.data();
    m_pCopyWindow = new CopyWidget(nullptr, count, CopyWidget::Channels, m_channelMask);
    m_pCopyWindow->setAttribute(Qt::WA_DeleteOnClose);
    // The window has no parent, so its position is in screen coordinates: level with the button's
    // top and starting at its right edge.
    m_pCopyWindow->move(m_pCopy->mapToGlobal(QPoint(m_pCopy->width(), 0)));
    m_pCopyWindow->show();
    const int shown = channelOfEntry(m_current);
    if (shown >= 0 && shown < count) {
        // The source channel is ticked and locked, as copying it onto itself would mean nothing;
        // clickCopyButtonOk() skips it too.
        m_pCopyWindow->channelBoxes[shown]->setChecked(true);
        m_pCopyWindow->channelBoxes[shown]->setEnabled(false);
    }
    connect(m_pCopyWindow->okButton, &QPushButton::clicked, this,
            &MotionPage::clickCopyButtonOk);
}

void MotionPage::clickCopyButtonOk()
{
    CopyWidget *w = m_pCopyWindow;
    if (!w)
        return;
    const int count = cappedCount();
    const int shown = channelOfEntry(m_current);
    // The page counts as changed only if a channel other than the source is ticked.
    bool any = false;
    for (int i = 0; i < count; ++i)
        any = any || (i != shown && w->isChannelChecked(i));
    if (any)
        PageChannels::postModified(this);
    // resultMask is filled by this call, so it has to come before the loop that reads it.
    w->collectResult();
    // Changes still only in the inputs are stored first, so the copies match what is on the
    // screen.
    syncChannel(m_current, true, false);
    const quint8 *source = record(shown);
    for (int t = 0; source && t < count; ++t) {
        if (t == shown || !(w->resultMask[t / 32] & (1u << (t % 32))))
            continue;
        // Bytes 8 to 343 are copied from the source, and what belongs to the target is saved
        // before and put back after: its grid size and its two channel words. The first 8 bytes
        // are left alone.
        quint8 *target = record(t);
        const quint8 rows = target[MotionRecord::kRows], columns = target[MotionRecord::kColumns];
        const quint32 low = word(target, MotionRecord::kChannels);
        const quint32 high = word(target, MotionRecord::kChannelsHigh);
        // A cell's number depends on the column count: cell 21 is row 1, column 6 with 15 columns,
        // but row 0, column 21 with 44. A type 3 target whose rows and columns both differ from
        // the shown grid therefore keeps its own mask and sensitivity.
        const bool keepMask = m_type == 3 && rows != m_rows && columns != m_columns;
        quint8 mask[200];
        const quint8 sensitivity = target[MotionRecord::kSensitivity];
        std::memcpy(mask, target + MotionRecord::kMask, 200);
        std::memcpy(target + 8, source + 8, 336);
        target[MotionRecord::kRows] = rows;
        target[MotionRecord::kColumns] = columns;
        setWord(target, MotionRecord::kChannels, low);
        setWord(target, MotionRecord::kChannelsHigh, high);
        if (keepMask) {
            std::memcpy(target + MotionRecord::kMask, mask, 200);
            target[MotionRecord::kSensitivity] = sensitivity;
        }
        // The whole span from byte 8 is marked, since the memcpy bypasses the inputs whose
        // bindings would otherwise note the edit.
        edits().markEdited(ParamId, t, {8, RecordSize - 8});
    }
    // Closing also deletes the window, because of WA_DeleteOnClose.
    w->close();
}

// Serves both a click on the group box and the load of a record. It notes the state in m_motionOn,
// which syncChannel() uses when it decides about the sensitivity list.
void MotionPage::setAllEnable(bool on)
{
    const std::initializer_list<QWidget *> widgets = {
        m_pSensitivityLabel, m_pSensitivity, m_pRecordGroup, m_pRow0Label, m_pRow0, m_pRow0Box,
        m_pRow1Label, m_pRow1, m_pRow2Label, m_pRow2, m_pRow4Label, m_pRow4, m_pBox1475,
        m_pBox1476, m_pSelectAll, m_pClear, m_pVideo};
    for (QWidget *w : widgets)
        w->setEnabled(on);
    m_motionOn = on;
}

// m_recordOn is what the store half writes as the record enable byte, so a change to the group box
// has to come through here to be saved.
void MotionPage::setRecordEnable(bool on)
{
    qCDebug(lcConfig) << "setRecordEnable" << on;
    m_pRecordLabel->setEnabled(on);
    m_pRecordList->setEnabled(on);
    m_pAll->setEnabled(on);
    m_pChannelGroup->setEnabled(on);
    m_recordOn = on;
}

// Sets the listed channels' boxes to the state of the box for all. Their signals are blocked, as
// m_pAll is itself bound to both channel words.
void MotionPage::OnBnClickedCheckAll()
{
    for (int i = 0; i < cappedCount(); ++i) {
        const QSignalBlocker blocker(m_pChannelBoxes[i]);
        m_pChannelBoxes[i]->setChecked(m_pAll->isChecked());
    }
}

// Keeps the box for all channels ticked exactly while every listed channel is ticked; with no
// channels it is clear. Its signals are blocked so that following the boxes does not look like an
// edit of its own.
void MotionPage::OnBnClickedCheckCh01()
{
    bool every = cappedCount() > 0;
    for (int i = 0; i < cappedCount(); ++i)
        every = every && m_pChannelBoxes[i]->isChecked();
    const QSignalBlocker blocker(m_pAll);
    m_pAll->setChecked(every);
}
