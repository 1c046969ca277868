/*
 * Runs the page that edits the zero channel's record: an on/off group, lists for picture and
 * bitrate settings, and a paged preview in which each window picks a channel. The constructor
 * builds the fixed controls, and initControls adds the windows and the list entries once the
 * device is known. A query then fills m_record and loadRecord shows it; setParam goes the other
 * way through storeRecord and sendEdits. m_mode and m_page decide which window frames sit in the
 * preview grid, while the others stay hidden and keep their choice. A save that switches the zero
 * channel on or off also adjusts the device's channel count.
 */
#include "ZeroChannelPage.h"

#include "ComboBox.h"
#include "FormKit.h"
#include "GroupBox.h"
#include "KVDevice.h"
#include "KVDevicesModel.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "PageProtocol.h"
#include "QKVAdapter.h"
#include "ZeroChannelRules.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using ZeroChannelRules::Cell;
using ZeroChannelRules::FillerCount;
using ZeroChannelRules::NoChannel;
using ZeroChannelRules::WindowCount;
using ZeroChannelRules::bitrateRange;
using ZeroChannelRules::bitrateValue;
using ZeroChannelRules::firstRowTexts;
using ZeroChannelRules::modeNames;
using ZeroChannelRules::pageCells;

QLabel *formLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFixedSize(100, 23);
    return label;
}

ComboBox *formList(QWidget *parent)
{
    auto *list = new ComboBox(parent);
    list->setFixedSize(135, 23);
    return list;
}

// Created hidden, so hideWindows passes over the frame until showWindowPage has put it into the
// grid.
QFrame *grayFrame(QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    frame->setAutoFillBackground(true);
    QPalette palette = frame->palette();
    palette.setColor(QPalette::Window, QColor(100, 100, 100));
    frame->setPalette(palette);
    frame->hide();
    return frame;
}

using FormKit::showsOtherValue;

// The first number is the byte's offset in the record. loadRecord and storeRecord use the same
// offsets as bare numbers, so both places have to change together.
const RecordEdits::Field kZeroFirstRow = {40, 1};
const RecordEdits::Field kZeroFrameRate = {41, 1};
const RecordEdits::Field kZeroOnOff = {43, 1};
const RecordEdits::Field kZeroBitrate = {44, 1};
const RecordEdits::Field kZeroSplit = {45, 1};
const RecordEdits::Field kZeroInterval = {46, 1};
// Window w, counted from 0, keeps its channel in byte 48 + w.
const int kZeroFirstWindow = 48;

} // namespace

// Builds the controls that need no device. The first-row, frame-rate and bitrate lists stay empty
// here; initControls fills them.
ZeroChannelPage::ZeroChannelPage(QWidget *parent)
    : ParamDlg(parent)
{
    setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    m_pInfo->setText(getText(398));

    m_pOnOff = new GroupBox(this);
    m_pOnOff->setTitle(getText(1494));
    m_pOnOff->setCheckable(true);

    auto *param = new GroupBox(m_pOnOff);
    param->setTitle(QStringLiteral("Zero-channel Param"));
    auto *paramForm = new QFormLayout(param);
    paramForm->setContentsMargins(8, 8, 8, 8);
    m_pFirstRow = formList(param);
    paramForm->addRow(formLabel(getText(233), param), m_pFirstRow);
    m_pRowTwoLabel = formLabel(getText(255), param);
    m_pRowTwo = formList(param);
    paramForm->addRow(m_pRowTwoLabel, m_pRowTwo);
    m_pBitrate = formList(param);
    paramForm->addRow(formLabel(getText(707), param), m_pBitrate);
    m_pFps = formList(param);
    paramForm->addRow(formLabel(getText(706), param), m_pFps);

    auto *split = new GroupBox(m_pOnOff);
    split->setTitle(QStringLiteral("Splite Screen Param"));
    auto *splitForm = new QFormLayout(split);
    splitForm->setContentsMargins(8, 8, 8, 8);
    m_pSplit = formList(split);
    // An entry's position is the mode number that onChangedSpliteScreen receives, so the names
    // must stay in the order of the split modes.
    for (const char *name : modeNames())
        m_pSplit->addItem(QString::fromLatin1(name));
    // Chosen before the signal is connected below, so it starts no rebuild while the windows and
    // the grid do not exist.
    m_pSplit->setCurrentIndex(1);
    splitForm->addRow(formLabel(getText(399), split), m_pSplit);
    m_pInterval = formList(split);
    m_pInterval->addItems({QStringLiteral("No switch"), QStringLiteral("5s"),
                           QStringLiteral("10s"), QStringLiteral("20s"), QStringLiteral("60s"),
                           QStringLiteral("120s"), QStringLiteral("300s")});
    splitForm->addRow(formLabel(getText(400), split), m_pInterval);

    m_pPreview = new QFrame(m_pOnOff);
    m_pPreview->setFixedSize(400, 300);
    m_pPreview->setAutoFillBackground(true);
    QPalette black = m_pPreview->palette();
    black.setColor(QPalette::Window, Qt::black);
    m_pPreview->setPalette(black);
    m_pPrevious = new QPushButton(QStringLiteral("Previous"), m_pOnOff);
    m_pPrevious->setFixedSize(120, 25);
    m_pNext = new QPushButton(QStringLiteral("Next"), m_pOnOff);
    m_pNext->setFixedSize(120, 25);

    auto *groups = new QVBoxLayout;
    groups->setContentsMargins(0, 0, 0, 0);
    groups->setSpacing(0);
    groups->addWidget(param);
    groups->addSpacing(6);
    groups->addWidget(split);
    groups->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addSpacing(20);
    buttons->addWidget(m_pPrevious);
    buttons->addSpacing(16);
    buttons->addWidget(m_pNext);
    buttons->addSpacing(20);
    buttons->addStretch();
    auto *previewColumn = new QVBoxLayout;
    previewColumn->addWidget(m_pPreview, 1);
    previewColumn->addSpacing(6);
    previewColumn->addLayout(buttons);
    previewColumn->addStretch();
    auto *row = new QHBoxLayout(m_pOnOff);
    row->addSpacing(6);
    row->addLayout(groups);
    row->addSpacing(6);
    row->addLayout(previewColumn, 1);
    row->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(0);
    layout->addSpacing(6);
    layout->addWidget(m_pInfo);
    layout->addSpacing(15);
    layout->addWidget(m_pOnOff);
    layout->addStretch();

    // This signal also fires when code moves the index, so a split mode that comes from a loaded
    // record redraws the preview as well.
    connect(m_pSplit, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ZeroChannelPage::onChangedSpliteScreen);
    connect(m_pPrevious, &QPushButton::clicked, this, &ZeroChannelPage::onPreviousPage);
    connect(m_pNext, &QPushButton::clicked, this, &ZeroChannelPage::onNextPage);
    connect(m_pFps, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ZeroChannelPage::onChangedFPS);
    // The frame rate refills the bitrates: the operator's choice of one chooses both.
    connect(m_pFps, &QComboBox::activated, this,
            [this] { edits().markEdited(ParamId, RecordEdits::Header, kZeroBitrate); });
    m_pRowTwoLabel->hide();
    m_pRowTwo->hide();

    using Kind = RecordEdits::Kind;
    const int header = RecordEdits::Header;
    // The window lists are bound later, in buildWindows, because they do not exist yet.
    bindField(m_pOnOff, ParamId, header, kZeroOnOff, Kind::Flag);
    bindField(m_pFirstRow, ParamId, header, kZeroFirstRow, Kind::List);
    bindField(m_pFps, ParamId, header, kZeroFrameRate, Kind::List);
    bindField(m_pBitrate, ParamId, header, kZeroBitrate, Kind::List);
    bindField(m_pSplit, ParamId, header, kZeroSplit, Kind::List);
    bindField(m_pInterval, ParamId, header, kZeroInterval, Kind::List);
}

// Needs the device info: without it the method returns early, and the page has neither windows nor
// a grid, which the paging methods allow for.
void ZeroChannelPage::initControls()
{
    if (!m_pDeviceInfo)
        return;
    // Type and channel count have to be known first: the count limits the window lists and the
    // type selects the first-row texts.
    m_deviceType = m_pDeviceInfo->facts().frameType();
    m_channels = m_pDeviceInfo->facts().channelCount;
    buildWindows();
    m_pGrid = new QGridLayout(m_pPreview);
    m_pGrid->setContentsMargins(2, 2, 2, 2);
    m_pGrid->setSpacing(2);
    // The constructor preselected entry 1 before connecting the signal, so the matching mode is
    // requested by hand. The windows and the grid must exist by now.
    onChangedSpliteScreen(1);
    m_pFirstRow->clear();
    for (int id : firstRowTexts(m_deviceType))
        m_pFirstRow->addItem(getText(id));
    m_pFirstRow->setCurrentIndex(0);
    {
        // Without the blocker, clearing, filling and selecting could each trigger onChangedFPS and
        // refill the bitrates; the single call after this block does it once.
        const QSignalBlocker blocker(m_pFps);
        m_pFps->clear();
        for (int rate = 1; rate <= 6; ++rate)
            m_pFps->addItem(QString::number(rate));
        m_pFps->setCurrentIndex(0);
    }
    onChangedFPS(0);
}

void ZeroChannelPage::buildWindows()
{
    // The frames are built once. A second pass would append another set to m_windows and m_lists,
    // and a list's position would no longer match its byte in the record.
    if (!m_windows.isEmpty())
        return;
    // Windows offer channels 1 to 32: byte value 32 is "no channel".
    const int offered = qMin(m_channels, int(WindowCount));
    for (int w = 1; w <= WindowCount; ++w) {
        QFrame *frame = grayFrame(m_pPreview);
        auto *number = new QLabel(QString::number(w), frame);
        number->setAlignment(Qt::AlignCenter);
        auto *list = new ComboBox(frame);
        list->setFixedSize(80, 23);
        // "X" takes index 0, so channel c sits at index c while the record byte holds c - 1:
        // channel 5 is entry 5 and byte value 4.
        list->addItem(QStringLiteral("X"));
        for (int ch = 1; ch <= offered; ++ch)
            list->addItem(QString::number(ch));
        list->setCurrentIndex(0);
        auto *column = new QVBoxLayout(frame);
        column->setContentsMargins(2, 2, 2, 2);
        column->setSpacing(2);
        column->addWidget(number, 1);
        column->addWidget(list, 1, Qt::AlignTop | Qt::AlignHCenter);
        // activated fires for the operator's choices and not for setCurrentIndex, so loading a
        // record does not clear windows that share a channel.
        connect(list, &QComboBox::activated, this, &ZeroChannelPage::onChangedChlOrder);
        // w counts from 1 here, hence the - 1: window 1 is bound to byte 48.
        bindField(list, ParamId, RecordEdits::Header, {kZeroFirstWindow + w - 1, 1},
                  RecordEdits::Kind::List);
        m_windows.append(frame);
        m_lists.append(list);
    }
    // Fillers cover the grid cells that have no window of their own.
    for (int k = 0; k < FillerCount; ++k)
        m_fillers.append(grayFrame(m_pPreview));
}

// Takes the shown frames out of the grid. Each change of page or mode calls this before
// showWindowPage, or old and new frames would share cells.
void ZeroChannelPage::hideWindows()
{
    auto take = [this](QFrame *frame) {
        // isHidden reads the frame's own flag, not whether it is on screen, so this also works
        // while the page itself is not displayed.
        if (frame->isHidden())
            return;
        frame->hide();
        // The frame leaves the layout but remains a child of the preview, so its list keeps the
        // chosen channel for storeRecord.
        if (m_pGrid)
            m_pGrid->removeWidget(frame);
    };
    for (QFrame *frame : std::as_const(m_windows))
        take(frame);
    for (QFrame *frame : std::as_const(m_fillers))
        take(frame);
}

void ZeroChannelPage::showWindowPage(int page)
{
    if (!m_pGrid)
        return;
    // Counts the fillers used on this page; starting from 0 on each call lets the same few frames
    // serve every page.
    int filler = 0;
    for (const Cell &cell : pageCells(m_mode, page)) {
        // Cell windows count from 1, and 0 asks for a filler. value() gives null for an index
        // outside the list, and such a cell is skipped.
        QFrame *frame = cell.window ? m_windows.value(cell.window - 1)
                                    : m_fillers.value(filler++);
        if (!frame)
            continue;
        m_pGrid->addWidget(frame, cell.row, cell.column, cell.rowSpan, cell.columnSpan);
        frame->show();
    }
}

void ZeroChannelPage::onChangedSpliteScreen(int mode)
{
    // Choosing the mode already laid out changes nothing, so the operator stays on the current
    // page.
    if (mode == m_mode && m_pGrid && m_pGrid->columnCount() > 0 && !m_windows.isEmpty())
        return;
    // A mode without windows leaves the old mode and layout in place.
    if (ZeroChannelRules::splitMode(mode).windowsPerPage == 0)
        return;
    // Set before showWindowPage, which reads m_mode to get the cells.
    m_mode = mode;
    hideWindows();
    // A page number means other windows under another split, so paging starts over.
    m_page = 0;
    showWindowPage(0);
}

void ZeroChannelPage::onPreviousPage()
{
    if (m_page <= 0)
        return;
    hideWindows();
    showWindowPage(--m_page);
}

void ZeroChannelPage::onNextPage()
{
    const int n = ZeroChannelRules::splitMode(m_mode).windowsPerPage;
    // (m_page + 1) * n is the number of windows up to the end of this page. With 4 per page, page
    // 1 ends at window 8, so page 2 opens if WindowCount is above 8.
    if (n == 0 || (m_page + 1) * n >= WindowCount)
        return;
    hideWindows();
    showWindowPage(++m_page);
}

// Keeps a picked channel from showing in two windows. It relies on sender() to find the list that
// changed, so it has to be reached through a signal and not by a direct call.
void ZeroChannelPage::onChangedChlOrder(int nIndex)
{
    auto *from = qobject_cast<ComboBox *>(sender());
    // Index 0 is "X", which several windows may show at once, so it takes nothing from the others.
    if (nIndex <= 0 || !from || showsOtherValue(from))
        return;
    // A channel the operator puts into a window leaves the window that showed it.
    for (int w = 0; w < m_lists.size(); ++w) {
        ComboBox *list = m_lists.at(w);
        if (list != from && list->currentIndex() == nIndex && !showsOtherValue(list)) {
            list->setCurrentIndex(0);
            // setCurrentIndex does not emit activated, so the emptied window is marked as edited
            // by hand.
            edits().markEdited(ParamId, RecordEdits::Header, {kZeroFirstWindow + w, 1});
            return;
        }
    }
}

// Rebuilds the bitrate list for a frame rate; entry i of the rate list stands for rate i + 1. If
// no range exists for the rate, the list ends up empty with index -1.
void ZeroChannelPage::onChangedFPS(int nIndex)
{
    m_pBitrate->clear();
    int first = 0;
    int last = -1;
    if (bitrateRange(nIndex + 1, &first, &last)) {
        // The text is the bitrate and the item data is its table index k, which is what the record
        // stores. If first is 3, the entry at position 0 carries 3.
        for (int k = first; k <= last; ++k)
            m_pBitrate->addItem(QString::number(bitrateValue(k)), k);
    }
    m_pBitrate->setCurrentIndex(m_pBitrate->count() ? 0 : -1);
}

void ZeroChannelPage::loadRecord()
{
    FormKit::showValue(m_pFirstRow, m_record.u8(40));
    const int fps = int(m_record.u8(41)) - 1;
    {
        // Blocked so that the refill happens once, in the call below. That call is also needed
        // because no signal would come if the index stayed the same.
        const QSignalBlocker blocker(m_pFps);
        FormKit::showEntry(m_pFps, fps, m_record.u8(41));
    }
    onChangedFPS(fps);
    // Any value but 0 is on: the box gives it back unless the operator clicks it.
    m_pOnOff->setChecked(m_record.u8(43) != 0);
    // Searched by table index and not by position, and after the refill, since the entries depend
    // on the rate. If this rate lacks the index, findData gives -1 and the raw byte goes along to
    // showEntry.
    const int bitrate = m_pBitrate->findData(int(m_record.u8(44)));
    FormKit::showEntry(m_pBitrate, bitrate, m_record.u8(44));
    FormKit::showValue(m_pSplit, m_record.u8(45));
    FormKit::showValue(m_pInterval, m_record.u8(46));
    for (int w = 0; w < m_lists.size(); ++w) {
        // Byte b is entry b + 1, so byte 0 shows channel 1; NoChannel maps to the "X" entry.
        const int b = m_record.u8(kZeroFirstWindow + w);
        FormKit::showEntry(m_lists.at(w), b == NoChannel ? 0 : b + 1, b);
    }
}

// Writes the controls back over m_record; bytes without a control, and those whose list has no
// current entry, keep what was read.
void ZeroChannelPage::storeRecord()
{
    // A list showing a value it has no entry for gives that value back.
    if (m_pFirstRow->currentIndex() >= 0)
        m_record.setU8(40, quint8(FormKit::valueOf(m_pFirstRow)));
    if (m_pFps->currentIndex() >= 0 && !showsOtherValue(m_pFps))
        m_record.setU8(41, quint8(m_pFps->currentIndex() + 1));
    m_record.setU8(43, m_pOnOff->isChecked() ? 1 : 0);
    if (m_pBitrate->currentIndex() >= 0)
        m_record.setU8(44, quint8(m_pBitrate->currentData().toInt()));
    if (m_pSplit->currentIndex() >= 0)
        m_record.setU8(45, quint8(FormKit::valueOf(m_pSplit)));
    if (m_pInterval->currentIndex() >= 0)
        m_record.setU8(46, quint8(FormKit::valueOf(m_pInterval)));
    for (int w = 0; w < m_lists.size(); ++w) {
        const ComboBox *list = m_lists.at(w);
        const int index = list->currentIndex();
        // Tested before the index, so a byte that matches no entry stays in the record unchanged.
        if (showsOtherValue(list))
            continue;
        // Reverses the mapping of loadRecord: entry 3 becomes byte 2. An index of -1 writes
        // nothing.
        if (index == 0)
            m_record.setU8(kZeroFirstWindow + w, NoChannel);
        else if (index > 0)
            m_record.setU8(kZeroFirstWindow + w, quint8(index - 1));
    }
}

int ZeroChannelPage::queryParam()
{
    m_record.clear();
    // The record's first four bytes carry its size and are set before the request goes out.
    m_record.setU32(0, RecordSize);
    ParamQueryExRequest request;
    request.paramId = ParamId;
    // The query works directly on m_record, so after a failure the record no longer holds the
    // earlier settings.
    request.header = m_record.data();
    request.headerSize = RecordSize;
    const int result = QKVAdapterQueryParamEx(m_loginHandle, &request);
    if (result != 0) {
        // The other settings are children of this group, so disabling it locks them too until a
        // later query succeeds.
        m_pOnOff->setEnabled(false);
        return result;
    }
    m_pOnOff->setEnabled(true);
    // edits() gets the same bytes that loadRecord shows next, so both start from one state.
    edits().setRead(ParamId, RecordEdits::Header, m_record.bytes());
    loadRecord();
    RemoteConfig::setPageReady(true);
    return 0;
}

int ZeroChannelPage::queryDefaultParam()
{
    // Read into a copy: a failed read leaves the controls and the record as they were.
    ByteRecord defaults(RecordSize);
    defaults.setU32(0, RecordSize);
    ParamQueryRequest request;
    request.paramId = ParamId;
    // Here the buffer travels in selector, whereas the request in queryParam passes it in header.
    request.selector = defaults.data();
    request.headerSize = RecordSize;
    const int result = QKVAdapterQueryDefaultParam(m_loginHandle, &request);
    if (result == 0) {
        m_record = defaults;
        edits().setRead(ParamId, RecordEdits::Header, m_record.bytes());
        loadRecord();
    }
    return result;
}

int ZeroChannelPage::setParam()
{
    // Checked before storeRecord, so a refused save leaves m_record untouched.
    if (!checkEdits())
        return SaveRefused;
    storeRecord();
    const int result = sendEdits(ParamId, &m_record);
    if (result != 0)
        return result;
    // The locator's model comes first, with the current one as the fallback when it has none.
    KVDevicesModel *devices = Model_ServiceLocator::getDevicesModel();
    if (!devices)
        devices = KVDevicesModel::current();
    KVDevice *device = devices ? devices->deviceByHandle(m_loginHandle) : nullptr;
    // The settings have been sent by now, so a device missing from the model still counts as a
    // successful save.
    if (!device)
        return 0;
    // The zero channel counts as one channel of the device: the tree follows the count.
    const bool on = m_record.u8(43) != 0;
    // The count moves only when the state differs from the device's, so repeated saves do not add
    // up: 16 channels become 17 on switching on, stay 17 on the next save and return to 16 on
    // switching off.
    if (on == device->hasZeroChannel())
        return 0;
    device->setHasZeroChannel(on);
    if (on)
        ++device->ChannelNum;
    else if (device->ChannelNum > 0)
        --device->ChannelNum;
    // Called after the count has changed, so that the new number is the one saved.
    device->saveChannelNum();
    return 0;
}
