/*
 * Shows one channel's record at a time out of a set read from the device, and saves the set back.
 * A query fills the header and the items through static callbacks, then loads the current channel
 * into the controls; changing the channel stores the controls into the item being left before the
 * next one is shown. initControls has to run before a query, because it sets the channel cap that
 * limits how many items are accepted. Beside the records, edits() holds the bytes as read and
 * marks the fields that were changed.
 */
#include "LivePage.h"

#include "ComboBox.h"
#include "CopyWidget.h"
#include "FormKit.h"
#include "LanguageTable.h"
#include "LineEdit.h"
#include "PageChannels.h"
#include "PageProtocol.h"
#include "QKVAdapter.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Offsets and widths of the two name fields in an item: bytes 12 to 31 for the short form, 40 to
// 71 for the long one. Typing a short name stops at 8 bytes although its field holds 20.
const int kShortName = 12;
const int kShortWidth = 20;
const int kShortLimit = 8;
const int kLongName = 40;
const int kLongWidth = 32;

using FormKit::fillTexts;
using FormKit::showValue;

quint8 liveValue(const QComboBox *combo)
{
    return quint8(FormKit::valueOf(combo));
}

// Each pair is an offset and a length. The first four lie in a channel's item, the last two in the
// 8-byte header, so the choice labelled 236 is byte 4 of the header and byte 10 of each item.
const RecordEdits::Field kLiveChoice233 = {8, 1};
const RecordEdits::Field kLiveChoice234 = {9, 1};
const RecordEdits::Field kLiveMirror236 = {10, 1};
const RecordEdits::Field kLiveMirror237 = {11, 1};
const RecordEdits::Field kLiveHeader236 = {4, 1};
const RecordEdits::Field kLiveHeader237 = {5, 1};

} // namespace

LivePage::LivePage(QWidget *parent)
    : QueriedPage(parent)
{
    setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    m_pInfo->setText(getText(231));
    m_pChannel = new KvComboBox(this);
    m_pCopy = new QPushButton(getText(1490), this);
    m_pCopy->setFixedSize(120, 23);
    m_pName = new LineEdit(this, kShortLimit);
    m_p233 = new ComboBox(this);
    m_p234 = new ComboBox(this);
    m_p236 = new ComboBox(this);
    m_p237 = new ComboBox(this);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(5);
    grid->setVerticalSpacing(8);
    // Labels and controls pair up by index, so both arrays must keep the same order.
    const int labels[6] = {1487, 232, 233, 234, 236, 237};
    QWidget *controls[6] = {m_pChannel, m_pName, m_p233, m_p234, m_p236, m_p237};
    for (int row = 0; row < 6; ++row) {
        auto *l = new QLabel(getText(labels[row]), this);
        l->setFixedSize(160, 23);
        controls[row]->setFixedSize(120, 23);
        grid->addWidget(l, row, 0);
        grid->addWidget(controls[row], row, 2);
    }
    grid->addWidget(m_pCopy, 0, 3);
    auto *rows = new QHBoxLayout;
    rows->addSpacing(48);
    rows->addLayout(grid);
    rows->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(m_pInfo);
    layout->addLayout(rows);
    layout->addStretch();
}

LivePage::~LivePage()
{
    delete m_pCopyWindow.data();
}

ComboBox *LivePage::choice(int labelId) const
{
    switch (labelId) {
    case 233: return m_p233;
    case 234: return m_p234;
    case 236: return m_p236;
    case 237: return m_p237;
    default: return nullptr;
    }
}

void LivePage::writeName(ByteRecord &item, const QString &name, bool longForm)
{
    const int field = longForm ? kLongName : kShortName;
    const int width = longForm ? kLongWidth : kShortWidth;
    // A name may fill its field to the last byte: the device reads it without a terminator.
    // The edit holds what is typed to its limit (a short name the device holds longer than
    // eight bytes may be typed back at its length): the name goes back as the edit shows it.
    const QByteArray bytes = ByteRecord::utf8Prefix(name, width);
    // The whole field is written, so no tail of a longer old name survives: "ab" in the short form
    // gives two letters and 18 zero bytes.
    for (int k = 0; k < width; ++k)
        item.setU8(field + k, k < bytes.size() ? quint8(bytes[k]) : 0);
}

QString LivePage::readName(const ByteRecord &item, bool longForm)
{
    return longForm ? item.text(kLongName, kLongWidth) : item.text(kShortName, kShortWidth);
}

void LivePage::initControls()
{
    m_cap = PageChannels::cappedCount(channelCount(), "live");
    // Bit 0x40 of byte 240 of the device information selects the long form; without that
    // information the short form is used.
    m_longNames = m_pDeviceInfo && (m_pDeviceInfo->byte(240) & 0x40);
    m_pChannel->clear();
    for (int ch = 0; ch < m_cap; ++ch)
        m_pChannel->addItem(PageChannels::channelText(ch));
    m_pChannel->setCurrentIndex(0);
    fillTexts(m_p236, {1493, 1494});
    fillTexts(m_p237, {1493, 1494});
    // The order of the ids is the record value: text 1497, the fifth, stands for 4.
    fillTexts(m_p233, {238, 239, 240, 241, 1497});
    // The order is reversed against the two lists above: 0 means text 1494 here, but 1493 there.
    fillTexts(m_p234, {1494, 1493});
    if (m_longNames)
        m_pName->setByteLimit(kLongWidth);
    // Connected after the list is filled, so the first filling does not store or load a channel.
    // The unique connections keep a second run from doubling the slots.
    connect(m_pChannel, &QComboBox::currentIndexChanged, this, &LivePage::comboBoxChanged,
            Qt::UniqueConnection);
    connect(m_pCopy, &QPushButton::clicked, this, &LivePage::copyWindows, Qt::UniqueConnection);
    // activated fires for the operator's choice but not for setCurrentIndex, so loading a value
    // into the list does not overwrite the channels' copies.
    connect(m_p236, &QComboBox::activated, this, &LivePage::mirrorHeaderChoices,
            Qt::UniqueConnection);
    connect(m_p237, &QComboBox::activated, this, &LivePage::mirrorHeaderChoices,
            Qt::UniqueConnection);
    bindInputs();
}

// Runs from initControls and again after each query, since the model is read in the query and
// decides whether the choice 237 belongs to item byte 11 or header byte 5.
void LivePage::bindInputs()
{
    using Kind = RecordEdits::Kind;
    const int shown = RecordEdits::ShownItem;
    edits().addSelector(m_pChannel);
    bindField(m_p233, ParamId, shown, kLiveChoice233, Kind::List);
    bindField(m_p234, ParamId, shown, kLiveChoice234, Kind::List);
    bindField(m_p236, ParamId, RecordEdits::Header, kLiveHeader236, Kind::List);
    if (m_model == 2)
        bindField(m_p237, ParamId, shown, kLiveMirror237, Kind::List);
    else
        bindField(m_p237, ParamId, RecordEdits::Header, kLiveHeader237, Kind::List);
    bindField(m_pName, ParamId, shown,
              m_longNames ? RecordEdits::Field{kLongName, kLongWidth}
                          : RecordEdits::Field{kShortName, kShortWidth},
              Kind::Text);
    // The name goes to the field's last byte (writeName): the device reads it so.
    edits().setFillsField(m_pName);
}

void LivePage::onHeader(const void *data, void *user)
{
    auto *page = static_cast<LivePage *>(user);
    if (!page || !data)
        return;
    page->m_header.assign(QByteArray(static_cast<const char *>(data), HeaderSize));
    // On a model-2 device this choice is per channel, so showChannel fills it from the item
    // instead.
    if (page->m_model != 2)
        showValue(page->m_p237, page->m_header.u8(5));
    showValue(page->m_p236, page->m_header.u8(4));
}

// Items are appended in the order they arrive, and that position is the channel number used
// everywhere else. Those beyond the cap are dropped.
void LivePage::onItem(const void *data, void *user)
{
    auto *page = static_cast<LivePage *>(user);
    if (!page || !data || page->m_items.size() >= page->m_cap)
        return;
    page->m_items.append(
        ByteRecord::fromBytes(QByteArray(static_cast<const char *>(data), ItemSize)));
}

// Takes the controls' values into the item; a channel without an item is ignored.
void LivePage::storeChannel(int channel)
{
    if (channel < 0 || channel >= m_items.size())
        return;
    ByteRecord &item = m_items[channel];
    item.setU8(8, liveValue(m_p233));
    // The copies of the device-wide choices follow those choices on every channel at once
    // (mirrorHeaderChoices); a model-2 device keeps the second choice per channel.
    if (m_model == 2)
        item.setU8(11, liveValue(m_p237));
    item.setU8(9, liveValue(m_p234));
    writeName(item, m_pName->text(), m_longNames);
}

void LivePage::mirrorHeaderChoices()
{
    // Every channel keeps a copy of a device-wide choice: the operator's choice goes to every
    // channel's copy, and a choice set back to what was read leaves every copy as read.
    const QByteArray read = edits().readBytes(ParamId, RecordEdits::Header);
    const auto mirror = [&](const ComboBox *choice, RecordEdits::Field header,
                            RecordEdits::Field copy) {
        const quint8 value = liveValue(choice);
        // Without enough read bytes there is nothing to return to, and the chosen value is
        // written.
        const bool asRead = read.size() > header.offset
            && quint8(read.at(header.offset)) == value;
        // Say the header was read as 1 and two channels' copies as 1 and 0. Choosing 0 makes both
        // copies 0; choosing 1 again restores 1 and 0 rather than writing 1 to both.
        for (int i = 0; i < m_items.size(); ++i) {
            const QByteArray itemRead = edits().readBytes(ParamId, i);
            if (asRead && itemRead.size() > copy.offset)
                m_items[i].setU8(copy.offset, quint8(itemRead.at(copy.offset)));
            else
                m_items[i].setU8(copy.offset, value);
            edits().markEdited(ParamId, i, copy);
        }
    };
    // The slot serves both lists, and sender() tells which was used. For a model-2 device the
    // second has no header byte to mirror.
    if (sender() == m_p236)
        mirror(m_p236, kLiveHeader236, kLiveMirror236);
    else if (sender() == m_p237 && m_model != 2)
        mirror(m_p237, kLiveHeader237, kLiveMirror237);
}

void LivePage::showChannel(int channel, bool storeFirst)
{
    if (m_items.isEmpty())
        return;
    // Must come before m_current changes: the controls still show the channel being left, and
    // their values belong in its item.
    if (storeFirst)
        storeChannel(m_current);
    m_current = channel;
    edits().showItem(ParamId, channel);
    if (channel < 0 || channel >= m_items.size())
        return;
    const ByteRecord &item = m_items[channel];
    showValue(m_p234, item.u8(9));
    showValue(m_p233, item.u8(8));
    if (m_model == 2)
        showValue(m_p237, item.u8(11));
    m_pName->setText(readName(item, m_longNames));
}

int LivePage::query(bool defaults)
{
    m_model = modelByte();
    m_header.clear();
    m_items.clear();
    PageChannels::RecordQuery query;
    query.paramId = ParamId;
    query.headerSize = HeaderSize;
    query.header = &LivePage::onHeader;
    query.itemSize = ItemSize;
    query.item = &LivePage::onItem;
    query.user = this;
    // The callbacks fill m_header and m_items during this call. On failure the page returns before
    // it takes a new baseline or marks itself ready.
    const int result = PageChannels::queryRecords(this, m_loginHandle, query, defaults);
    if (result != 0)
        return result;
    bindInputs();
    // What was just read becomes the baseline that later edits are compared with,
    // mirrorHeaderChoices included.
    edits().setRead(ParamId, RecordEdits::Header, m_header.bytes());
    edits().setReadItems(ParamId, PageChannels::joined(m_items), ItemSize);
    // Nothing is stored first: the controls still show values from before the query and would
    // overwrite the fresh item. With no channel selected, -1 becomes 0.
    showChannel(qMax(0, m_pChannel->currentIndex()), false);
    RemoteConfig::setPageReady(true);
    setEnabled(true);
    return 0;
}

int LivePage::setParam()
{
    // A device that delivered another number of items than it has channels can be viewed,
    // not saved.
    if (m_items.size() != m_cap || m_items.isEmpty())
        return 1;
    // Checked before any control is written to the records, so a refusal leaves them as they were.
    if (!checkEdits())
        return SaveRefused;
    // The shown channel is stored here, because its latest edits are otherwise written to the item
    // only when the channel changes.
    const int channel = qBound(0, m_pChannel->currentIndex(), int(m_items.size()) - 1);
    ByteRecord &item = m_items[channel];
    item.setU8(8, liveValue(m_p233));
    m_header.setU8(4, liveValue(m_p236));
    if (m_model == 2)
        item.setU8(11, liveValue(m_p237));
    else
        m_header.setU8(5, liveValue(m_p237));
    writeName(item, m_pName->text(), m_longNames);
    item.setU8(9, liveValue(m_p234));
    return PageChannels::saveRecords(this, ParamId, &m_header, m_items);
}

void LivePage::comboBoxChanged()
{
    // The list already shows the new channel while m_current still names the old one, which is how
    // the old one gets stored.
    showChannel(m_pChannel->currentIndex(), true);
}

void LivePage::copyWindows()
{
    // Copying needs an item for each channel the window offers.
    if (m_items.size() != m_cap || m_cap == 0)
        return;
    openCopyWindow(m_cap, m_pChannel->currentIndex());
}

void LivePage::clickCopyButtonOk()
{
    CopyWidget *w = m_pCopyWindow;
    if (!w)
        return;
    // Posts one change per ticked channel, the shown one included if it is ticked.
    for (int i = 0; i < w->channelCount; ++i) {
        if (w->isChannelChecked(i))
            PageChannels::postModified(this);
    }
    w->collectResult();
    const int selected = m_pChannel->currentIndex();
    for (int i = 0; i < qMin(w->channelCount, int(m_items.size())); ++i) {
        // The mask holds 32 channels per word: channel 37 is bit 5 of word 1. The shown channel is
        // the source and is skipped.
        if (i == selected || !(w->resultMask[i / 32] & (1u << (i % 32))))
            continue;
        // Values come from the controls, so choices not yet stored in the source item are copied
        // too. Names stay each channel's own.
        m_items[i].setU8(8, liveValue(m_p233));
        m_items[i].setU8(9, liveValue(m_p234));
        edits().markEdited(ParamId, i, kLiveChoice233);
        edits().markEdited(ParamId, i, kLiveChoice234);
    }
    w->close();
}
