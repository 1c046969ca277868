/*
 * Edits a weekly plan per channel: three strips of 24 hour buttons, whose masks are kept per day
 * in one block of channel records. query() lets the adapter fill that block and showChannel() puts
 * one channel and day of it into the controls. m_channel, m_day and m_mode tell which part the
 * controls hold, so a change of channel, day or form calls storeDay() before these fields move on,
 * and showDay() afterwards. Save and both copy actions store the shown day first too, since the
 * block lags behind the controls until then.
 */
#include "SchedulePage.h"

#include "CopyWidget.h"
#include "FormKit.h"
#include "KvComboBox.h"
#include "LanguageTable.h"
#include "PageChannels.h"
#include "PageProtocol.h"
#include "QKVAdapter.h"
#include "RecScheduleBox.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cstring>

namespace {

// Each offset starts seven 4-byte masks, one per day: yellow for day 2 is at 40 + 4 * 2 = 48.
const int kMaskOffsets[3] = {8, 40, 72};     // mode 0: green, yellow, red
// The second form has its own green and red masks, so changing the form leaves the first form's
// hours intact; it has none for yellow.
const int kMode1Green = 156;
const int kMode1Red = 188;
// One byte per day from each of these two: day 6 is at 146 and at 154.
const int kChoice1 = 140;
const int kChoice2 = 148;
const int kFormFlag = 136;
const int kForm = 137;

QLabel *scheduleLabel(int textId, QWidget *parent)
{
    auto *l = new QLabel(getText(textId), parent);
    l->setFixedSize(100, 23);
    return l;
}

KvComboBox *choiceBox(QWidget *parent)
{
    auto *c = new KvComboBox(parent);
    c->setFixedSize(140, 23);
    return c;
}

} // namespace

SchedulePage::SchedulePage(QWidget *parent)
    : QueriedPage(parent)
{
    setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    m_pInfo->setText(getText(677));

    m_pModeLabel = scheduleLabel(678, this);
    m_pMode = choiceBox(this);
    m_pChannel = choiceBox(this);
    m_pCopy = new QPushButton(getText(1490), this);
    m_pCopy->setFixedSize(180, 23);
    auto *group = new QGroupBox(getText(679), this);
    m_pWeek = choiceBox(group);
    m_pDayCopy = new QPushButton(getText(1490), group);
    m_pDayCopy->setFixedSize(180, 23);

    static const char *const colours[3] = {"rgb(0, 170, 0)", "rgb(255, 255, 0)",
                                           "rgb(255, 0, 0)"};
    static const char *const sheets[3] = {":checked {background-color: green;}",
                                          ":checked {background-color:  rgb(255, 255, 0);}",
                                          ":checked {background-color: rgb(255, 0, 0);}"};
    static const int labels[3] = {681, 683, 684};
    auto *groupLayout = new QVBoxLayout(group);
    auto *weekRow = new QHBoxLayout;
    weekRow->addWidget(scheduleLabel(680, group));
    weekRow->addWidget(m_pWeek);
    weekRow->addSpacing(20);
    weekRow->addWidget(m_pDayCopy);
    weekRow->addStretch();
    groupLayout->addLayout(weekRow);
    // The row number also indexes kMaskOffsets, so colours, sheets and labels have to keep its
    // green, yellow, red order.
    for (int row = 0; row < 3; ++row) {
        m_pRows[row] = new QWidget(group);
        auto *sample = new QLabel(m_pRows[row]);
        sample->setFixedSize(35, 20);
        sample->setStyleSheet(QStringLiteral("background-color: %1;")
                                  .arg(QLatin1String(colours[row])));
        RecScheduleBox *strip = new RecScheduleBox(m_pRows[row], 1, false);
        strip->setButtonCount(24);
        strip->setFirstNumber(0);
        // 22 pixels an hour, not 24, and the row's label as wide as its word: 24 hours of 24
        // pixels behind a 100-pixel label made the row wider than the page, and the last
        // hours lay off its edge.
        strip->setButtonSize(22, 23);
        strip->setCheckAllText(getText(682));
        strip->setCheckAllWidth(35);
        strip->setButtonsStyleSheet(QLatin1String(sheets[row]));
        m_pStrips[row] = strip;
        auto *h = new QHBoxLayout(m_pRows[row]);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(sample);
        auto *label = new QLabel(getText(labels[row]), m_pRows[row]);
        label->setFixedHeight(23);
        h->addWidget(label);
        h->addWidget(strip);
        h->addStretch();
        groupLayout->addWidget(m_pRows[row]);
    }
    static const int choiceLabels[2] = {685, 686};
    static const int choiceItems[2][2] = {{689, 690}, {691, 689}};
    for (int n = 0; n < 2; ++n) {
        m_pModeRows[n] = new QWidget(group);
        m_pChoices[n] = choiceBox(m_pModeRows[n]);
        for (int id : choiceItems[n])
            m_pChoices[n]->addItem(getText(id));
        auto *h = new QHBoxLayout(m_pModeRows[n]);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(scheduleLabel(choiceLabels[n], m_pModeRows[n]));
        h->addWidget(m_pChoices[n]);
        h->addStretch();
        groupLayout->addWidget(m_pModeRows[n]);
    }

    auto *modeRow = new QHBoxLayout;
    modeRow->addWidget(m_pModeLabel);
    modeRow->addWidget(m_pMode);
    modeRow->addStretch();
    auto *channelRow = new QHBoxLayout;
    channelRow->addWidget(scheduleLabel(1489, this));
    channelRow->addWidget(m_pChannel);
    channelRow->addSpacing(20);
    channelRow->addWidget(m_pCopy);
    channelRow->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(m_pInfo);
    layout->addLayout(modeRow);
    layout->addLayout(channelRow);
    layout->addWidget(group);
    layout->addStretch();

    connect(m_pChannel, &QComboBox::currentIndexChanged, this,
            &SchedulePage::doChannelComboBoxChanged);
    connect(m_pMode, &QComboBox::currentIndexChanged, this,
            &SchedulePage::doModeComboBoxChanged);
    connect(m_pWeek, &QComboBox::currentIndexChanged, this,
            &SchedulePage::doWeekComboBoxChanged);
    connect(m_pCopy, &QPushButton::clicked, this, &SchedulePage::copyWindows);
    connect(m_pDayCopy, &QPushButton::clicked, this, &SchedulePage::weekCpoyWindows);

    using Kind = RecordEdits::Kind;
    const int shown = RecordEdits::ShownItem;
    edits().addSelector(m_pChannel);
    edits().addSelector(m_pWeek);
    // The form is one byte per channel and stays bound here; the strips and choices start on day 0
    // of the first form and are bound anew by bindDay() when another day or form is shown.
    bindField(m_pMode, ParamId, shown, {kForm, 1}, Kind::List);
    for (int n = 0; n < 2; ++n)
        bindField(m_pChoices[n], ParamId, shown, {n == 0 ? kChoice1 : kChoice2, 1}, Kind::List);
    for (int row = 0; row < 3; ++row)
        bindField(m_pStrips[row], ParamId, shown, {kMaskOffsets[row], 4}, Kind::Area);
}

SchedulePage::~SchedulePage()
{
    // Both copy windows have no parent, so the page frees those still open.
    delete m_pCopyWindow.data();
    delete m_pDayCopyWindow.data();
}

ByteRecord SchedulePage::record(int channel) const
{
    if (channel < 0 || channel >= MaxRecords)
        return ByteRecord();
    return ByteRecord::fromBytes(m_block.raw(offset(channel, 0), RecordSize));
}

void SchedulePage::initControls()
{
    m_mode = 0;
    m_channel = 0;
    m_day = 0;
    m_recordCount = PageChannels::cappedCount(channelCount(), "schedule");
    const DeviceFacts facts = m_pDeviceInfo ? m_pDeviceInfo->facts() : DeviceFacts();
    const int analog = m_pDeviceInfo ? m_pDeviceInfo->byte(245) : 0;
    {
        // The lists are connected since the constructor; without the blockers, filling them would
        // run the slots and store the strips into the block.
        const QSignalBlocker b1(m_pChannel);
        const QSignalBlocker b2(m_pMode);
        const QSignalBlocker b3(m_pWeek);
        m_pChannel->clear();
        for (int ch = 0; ch < m_recordCount; ++ch) {
            QString text = PageChannels::channelText(ch);
            if (facts.hybridKind != 0 && ch >= analog)
                text += QStringLiteral("-IP");
            m_pChannel->addItem(text);
        }
        m_pChannel->setCurrentIndex(0);
        m_pMode->clear();
        m_pMode->addItem(getText(687));
        m_pMode->addItem(getText(688));
        m_pMode->setCurrentIndex(0);
        m_pWeek->clear();
        for (int d = 0; d < 7; ++d)
            m_pWeek->addItem(getText(1532 + d));
        m_pWeek->setCurrentIndex(0);
    }
    m_pModeLabel->hide();
    m_pMode->hide();
    for (int n = 0; n < 2; ++n) {
        m_pChoices[n]->setCurrentIndex(0);
        m_pModeRows[n]->hide();
    }
    // The red row needs an alarm input. When it is hidden, storeDay() still writes its strip,
    // which holds the mask that showDay() loaded.
    m_pRows[Red]->setVisible(facts.alarmInCount != 0);
}

int SchedulePage::firstChoiceValue() const
{
    // Its entries stand for 1 and 2; an "other" entry for its own value.
    return FormKit::showsOtherValue(m_pChoices[0]) ? FormKit::valueOf(m_pChoices[0])
                                                   : m_pChoices[0]->currentIndex() + 1;
}

// Writes the controls into the block under the given channel and day, with m_mode picking the
// fields. It therefore has to run while m_mode still names the form the strips were loaded for.
void SchedulePage::storeDay(int channel, int day)
{
    if (channel < 0 || channel >= MaxRecords || day < 0 || day > 6)
        return;
    // The form is the channel's only where the device offers the choice.
    if (m_block.u8(offset(channel, kFormFlag)) == 1)
        m_block.setU8(offset(channel, kForm), quint8(FormKit::valueOf(m_pMode)));
    if (m_mode == 0) {
        for (int row = 0; row < 3; ++row)
            m_block.setU32(offset(channel, kMaskOffsets[row] + 4 * day),
                           m_pStrips[row]->checkedMask()[0]);
    } else {
        // In this form only green and red are written; the yellow masks of the first form keep
        // their bytes.
        m_block.setU8(offset(channel, kChoice1 + day), quint8(firstChoiceValue()));
        m_block.setU8(offset(channel, kChoice2 + day), quint8(FormKit::valueOf(m_pChoices[1])));
        m_block.setU32(offset(channel, kMode1Green + 4 * day), m_pStrips[Green]->checkedMask()[0]);
        m_block.setU32(offset(channel, kMode1Red + 4 * day), m_pStrips[Red]->checkedMask()[0]);
    }
}

// Must follow a change of day or m_mode, or an edit would be credited to another day's bytes;
// showDay() calls it before filling the controls.
void SchedulePage::bindDay(int day)
{
    // The strips and choices edit the fields of the day and form shown.
    const int shown = RecordEdits::ShownItem;
    const auto area = RecordEdits::Kind::Area;
    for (int row = 0; row < 3; ++row) {
        int field = kMaskOffsets[row];
        // With the second form on day 3, red becomes 188 + 4 * 3 = 200. Yellow has no field there
        // and keeps its first-form one.
        if (m_mode == 1 && row != Yellow)
            field = row == Green ? kMode1Green : kMode1Red;
        edits().bind(m_pStrips[row], ParamId, shown, RecordEdits::Field{field + 4 * day, 4},
                     area);
    }
    edits().bind(m_pChoices[0], ParamId, shown, RecordEdits::Field{kChoice1 + day, 1},
                 RecordEdits::Kind::List);
    edits().bind(m_pChoices[1], ParamId, shown, RecordEdits::Field{kChoice2 + day, 1},
                 RecordEdits::Kind::List);
}

void SchedulePage::showDay(int channel, int day)
{
    if (channel < 0 || channel >= MaxRecords || day < 0 || day > 6)
        return;
    bindDay(day);
    if (m_mode == 0) {
        for (int row : {Red, Yellow, Green})
            m_pStrips[row]->setCheckedMask32(
                m_block.u32(offset(channel, kMaskOffsets[row] + 4 * day)));
    } else {
        m_pStrips[Red]->setCheckedMask32(m_block.u32(offset(channel, kMode1Red + 4 * day)));
        m_pStrips[Green]->setCheckedMask32(m_block.u32(offset(channel, kMode1Green + 4 * day)));
        const int first = m_block.u8(offset(channel, kChoice1 + day));
        // The byte counts from 1 and the list from 0, so 2 selects entry 1; the byte itself goes
        // along for a value the list lacks.
        FormKit::showEntry(m_pChoices[0], first - 1, first);
        FormKit::showValue(m_pChoices[1], m_block.u8(offset(channel, kChoice2 + day)));
    }
}

// Changes visibility only, so the strips keep their values and storeDay() may run after it.
void SchedulePage::arrangeRows(int mode)
{
    m_pRows[Yellow]->setVisible(mode != 1);
    for (QWidget *row : m_pModeRows)
        row->setVisible(mode == 1);
}

// storeFirst is false after a query: the controls still hold old values, and storing them would
// overwrite the records just read.
void SchedulePage::showChannel(int channel, int day, bool storeFirst)
{
    if (storeFirst)
        storeDay(m_channel, m_day);
    m_channel = channel;
    m_day = day;
    edits().showItem(ParamId, channel);
    if (m_block.u8(offset(channel, kFormFlag)) == 1) {
        m_pModeLabel->show();
        m_pMode->show();
        const int form = m_block.u8(offset(channel, kForm));
        // Only form 1 has the second layout; any other byte, 5 for example, is laid out as the
        // first, while m_pMode is given the byte itself.
        const int mode = form == 1 ? 1 : 0;
        {
            // The program's choice: nothing is stored into any channel.
            const QSignalBlocker blocker(m_pMode);
            FormKit::showValue(m_pMode, form);
        }
        arrangeRows(mode);
        // showDay() picks its fields by m_mode, so this has to be set before it.
        m_mode = mode;
    } else {
        m_pModeLabel->hide();
        m_pMode->hide();
        arrangeRows(0);
        m_mode = 0;
    }
    showDay(channel, day);
}

void SchedulePage::doModeComboBoxChanged()
{
    if (m_pMode->currentIndex() < 0)
        return;
    // A form the list lacks is laid out as the first.
    const int mode = FormKit::valueOf(m_pMode) == 1 ? 1 : 0;
    // m_mode still names the old form here, so the strips go back to the fields they came from.
    // Switching from form 0 to 1 on day 2 stores green at 8 + 8 = 16, and showDay() then loads it
    // from 156 + 8 = 164.
    if (mode != m_mode) {
        arrangeRows(mode);
        storeDay(m_channel, m_day);
    }
    m_mode = mode;
    showDay(m_channel, m_day);
}

void SchedulePage::doWeekComboBoxChanged()
{
    const int day = m_pWeek->currentIndex();
    if (day < 0)
        return;
    if (day != m_day)
        storeDay(m_channel, m_day);
    m_day = day;
    showDay(qMax(0, m_pChannel->currentIndex()), day);
}

void SchedulePage::doChannelComboBoxChanged()
{
    const int channel = m_pChannel->currentIndex();
    if (channel >= 0)
        showChannel(channel, qMax(0, m_pWeek->currentIndex()), true);
}

int SchedulePage::query(bool defaults)
{
    m_block.clear();
    ParamSelector selector = PageChannels::selectorFor();
    ParamQueryExRequest request;
    request.paramId = ParamId;
    request.selector = &selector;
    // The adapter gets the block itself as its buffer, with room stated as m_recordCount records
    // even though the selector names 64 channels.
    request.items = m_block.data();
    request.itemSize = RecordSize;
    request.itemCount = quint32(m_recordCount);
    const int result = defaults ? QKVAdapterQueryDefaultParamEx(m_loginHandle, &request)
                                : QKVAdapterQueryParamEx(m_loginHandle, &request);
    if (result != 0) {
        setEnabled(false);
        return result;
    }
    // Hands over the device's bytes as the state edits are measured against, before showChannel()
    // starts changing the controls.
    edits().setReadItems(ParamId, m_block.raw(0, m_recordCount * RecordSize), RecordSize);
    showChannel(qMax(0, m_pChannel->currentIndex()), qMax(0, m_pWeek->currentIndex()), false);
    RemoteConfig::setPageReady(true);
    setEnabled(true);
    return 0;
}

int SchedulePage::setParam()
{
    // Checked before storeDay() so that a refused save leaves the block unchanged.
    if (!checkEdits())
        return SaveRefused;
    storeDay(qMax(0, m_pChannel->currentIndex()), qMax(0, m_pWeek->currentIndex()));
    return sendEdits(ParamId, nullptr, m_block.data(), RecordSize,
                                   m_recordCount);
}

// Combines the block's bytes with the tracked edits, so the shown day must be stored beforehand;
// both copy actions do that.
QByteArray SchedulePage::recordToSend(int channel) const
{
    return edits().compose(ParamId, channel, m_block.raw(offset(channel, 0), RecordSize));
}

void SchedulePage::copyWindows()
{
    if (m_recordCount == 0)
        return;
    openCopyWindow(m_recordCount, m_pChannel->currentIndex());
}

void SchedulePage::clickCopyButtonOk()
{
    CopyWidget *w = m_pCopyWindow;
    if (!w)
        return;
    for (int i = 0; i < w->channelCount; ++i) {
        if (w->isChannelChecked(i))
            PageChannels::postModified(this);
    }
    w->collectResult();
    // The source is read from the block, so the shown strips have to be in it first.
    storeDay(m_channel, m_day);
    const int source = qMax(0, m_pChannel->currentIndex());
    // The channel header (bytes 0-7) stays with its channel; the rest is the shown channel's
    // as it would be sent.
    const QByteArray body = recordToSend(source).mid(8);
    for (int i = 0; i < qMin(w->channelCount, m_recordCount); ++i) {
        // Channel 40 is bit 8 of word 1 in the mask. The source is skipped, since it already holds
        // these values.
        if (i == source || !(w->resultMask[i / 32] & (1u << (i % 32))))
            continue;
        std::memcpy(m_block.data() + offset(i, 8), body.constData(), size_t(body.size()));
        // No control of this channel was edited, so the copied bytes are marked by hand; Save
        // takes only changed fields from the block.
        edits().markEdited(ParamId, i, {8, RecordSize - 8});
    }
    w->close();
}

void SchedulePage::weekCpoyWindows()
{
    if (m_recordCount == 0)
        return;
    delete m_pDayCopyWindow.data();
    m_pDayCopyWindow = new CopyWidget(nullptr, 0, CopyWidget::Weekdays, ~quint64(0));
    m_pDayCopyWindow->setAttribute(Qt::WA_DeleteOnClose);
    m_pDayCopyWindow->popUnder(m_pDayCopy, -1);
    connect(m_pDayCopyWindow->okButton, &QPushButton::clicked, this,
            &SchedulePage::clickWeekCopyButtonOk);
}

void SchedulePage::clickWeekCopyButtonOk()
{
    CopyWidget *w = m_pDayCopyWindow;
    if (!w)
        return;
    for (int d = 0; d < 7; ++d) {
        if (w->isChannelChecked(d))
            PageChannels::postModified(this);
    }
    w->collectResult();
    const int channel = qMax(0, m_pChannel->currentIndex());
    const int day = qMax(0, m_pWeek->currentIndex());
    // Puts the strips into the block so that recordToSend() gives what is shown.
    storeDay(channel, day);
    // The day as it would be sent goes to the ticked days.
    const ByteRecord sent = ByteRecord::fromBytes(recordToSend(channel));
    // Copies one day's bytes of a field to another day, reading from the snapshot in sent while
    // the block changes. For field 40, day 2 to day 5 moves bytes 48-51 to 60-63.
    const auto copyField = [&](int field, int width, int to) {
        for (int k = 0; k < width; ++k)
            m_block.setU8(offset(channel, field + width * to + k),
                          sent.u8(field + width * day + k));
        edits().markEdited(ParamId, channel, {field + width * to, width});
    };
    for (int d = 0; d < 7; ++d) {
        if (d == day || !(w->resultMask[0] & (1u << d)))
            continue;
        // Only the fields of the form in use are copied, so the ticked days keep their masks of
        // the other form.
        if (m_mode == 0) {
            for (int field : kMaskOffsets)
                copyField(field, 4, d);
        } else {
            for (int field : {kMode1Green, kMode1Red})
                copyField(field, 4, d);
            copyField(kChoice1, 1, d);
            copyField(kChoice2, 1, d);
        }
    }
    w->close();
}
