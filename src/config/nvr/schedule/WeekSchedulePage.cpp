/*
 * Edits a weekly schedule per channel, keeping the records of up to 64 channels in one fixed
 * buffer that the board reads and writes through a pointer. fillChannels sets the record count,
 * readRecords fills the buffer and registers it as the baseline for edits, showChannel points the
 * board at one channel's map, and writeRecords sends the result. Board drags and channel copies
 * change the buffer and also mark the bytes they touched, because a save takes only marked fields
 * from it. A derived page calls build first, and fillChannels before readRecords.
 */
#include "WeekSchedulePage.h"

#include "CopyWidget.h"
#include "LanguageTable.h"
#include "PageChannels.h"
#include "PageProtocol.h"
#include "QKVAdapter.h"
#include "RecordEdits.h"
#include "WeekScheduleBoard.h"
#include "WeekScheduleFrame.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

// The buffer gets its full size here and must keep it: weekMap hands out raw pointers into it, and
// a reallocation would leave the board writing to freed memory.
WeekSchedulePage::WeekSchedulePage(QWidget *parent, int recordSize, int mapOffset)
    : ParamDlg(parent)
    , m_records(size_t(MaxRecords * recordSize), '\0')
    , m_recordSize(recordSize)
    , m_mapOffset(mapOffset)
{
    setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    m_pInfo->setText(getText(677));
}

WeekSchedulePage::~WeekSchedulePage()
{
    // The popup has no parent.
    delete m_pCopyWindow.data();
}

void WeekSchedulePage::build(WeekScheduleFrame *frame, const QVector<int> &typeTextIds,
                             bool returnRow)
{
    m_pFrame = frame;
    m_pChannel = new QComboBox(this);
    m_pChannel->setFixedSize(120, 23);
    auto *channelLabel = new QLabel(getText(1489), this);
    channelLabel->setFixedSize(120, 23);
    m_pCopy = new QPushButton(getText(1490), this);
    m_pCopy->setFixedSize(120, 23);

    auto *channelRow = new QHBoxLayout;
    channelRow->addSpacing(8);
    channelRow->addWidget(channelLabel);
    channelRow->addWidget(m_pChannel);
    channelRow->addSpacing(50);
    channelRow->addWidget(m_pCopy);
    channelRow->addStretch();

    m_pGroup = new QGroupBox(getText(1449), this);
    auto *typeRow = new QHBoxLayout;
    typeRow->setSpacing(10);
    for (int id : typeTextIds) {
        auto *button = new QRadioButton(getText(id), m_pGroup);
        m_typeButtons.append(button);
        typeRow->addWidget(button);
        connect(button, &QRadioButton::clicked, this, &WeekSchedulePage::OnClickRecType);
    }
    typeRow->addStretch();
    frame->setParent(m_pGroup);
    frame->setFixedSize(WeekScheduleFrame::PageWidth, WeekScheduleFrame::PageHeight);
    auto *groupLayout = new QVBoxLayout(m_pGroup);
    groupLayout->setContentsMargins(10, 10, 10, 10);
    groupLayout->setSpacing(10);
    groupLayout->addLayout(typeRow);
    groupLayout->addWidget(frame);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(0);
    layout->addSpacing(6);
    layout->addWidget(m_pInfo);
    layout->addSpacing(30);
    layout->addLayout(channelRow);
    layout->addSpacing(10);
    layout->addWidget(m_pGroup);
    layout->addSpacing(6);
    if (returnRow) {
        m_pReturn = new QPushButton(getText(68), this);
        m_pReturn->setFixedSize(90, 23);
        m_pReturn->hide();
        auto *bottomRow = new QHBoxLayout;
        bottomRow->addStretch();
        bottomRow->addWidget(m_pReturn);
        bottomRow->addSpacing(30);
        layout->addLayout(bottomRow);
    }
    layout->addStretch();

    connect(m_pChannel, &QComboBox::currentIndexChanged, this,
            &WeekSchedulePage::OnComboChannelChanged);
    connect(m_pCopy, &QPushButton::clicked, this, &WeekSchedulePage::OnClickBtnCopy);

    edits().addSelector(m_pChannel);
    if (WeekScheduleBoard *board = frame->board()) {
        board->setEditHandler([this](int type) {
            // Until showChannel has run once there is no channel to charge the edit to, and -1
            // would be marked as an item.
            if (m_currentChannel < 0)
                return;
            edits().markEdited(m_paramId, m_currentChannel,
                               {m_mapOffset, WeekScheduleBoard::MapSize});
            boardEdited(type);
        });
    }
}

// Covers only the first m_recordCount records, the ones a read fills, while records() returns the
// whole 64-record buffer.
QByteArray WeekSchedulePage::recordBytes() const
{
    return QByteArray(m_records.data(), m_recordCount * m_recordSize);
}

// The bound is the buffer's capacity, not the channel count, so a channel past the count still
// yields a record's worth of bytes. Outside 0 to 63 the result is empty.
QByteArray WeekSchedulePage::record(int channel) const
{
    if (channel < 0 || channel >= MaxRecords)
        return QByteArray();
    return QByteArray(m_records.data() + channel * m_recordSize, m_recordSize);
}

QByteArray WeekSchedulePage::records() const
{
    return QByteArray(m_records.data(), int(m_records.size()));
}

void WeekSchedulePage::clearRecords()
{
    std::fill(m_records.begin(), m_records.end(), '\0');
}

// The map starts at channel * m_recordSize + m_mapOffset: with records of 200 bytes and an offset
// of 8, channel 2 starts at byte 408. Null outside 0 to 63.
unsigned char *WeekSchedulePage::weekMap(int channel)
{
    if (channel < 0 || channel >= MaxRecords)
        return nullptr;
    return reinterpret_cast<unsigned char *>(m_records.data()) + channel * m_recordSize
        + m_mapOffset;
}

void WeekSchedulePage::fillChannels()
{
    // The count is set before the items go in, because the first addItem into an empty box already
    // makes row 0 current. That signal ends in showChannel, which rejects channels at or above the
    // count.
    m_recordCount = PageChannels::cappedCount(m_channelCount, "week schedule");
    m_pChannel->clear();
    for (int channel = 0; channel < m_recordCount; ++channel)
        m_pChannel->addItem(PageChannels::channelText(channel));
    m_pChannel->setCurrentIndex(0);
    if (!m_typeButtons.isEmpty())
        m_typeButtons.first()->setChecked(true);
}

void WeekSchedulePage::showChannel(int channel)
{
    if (channel < 0 || channel >= m_recordCount)
        return;
    m_pFrame->setScheduleData(weekMap(channel));
    m_currentChannel = channel;
    edits().showItem(m_paramId, channel);
}

// Needs the count from fillChannels, since it decides how many records the request asks for. The
// data lands directly in the buffer the board points into, so no pointer has to be renewed after a
// read.
int WeekSchedulePage::readRecords(quint32 paramId, void *header, quint32 headerSize,
                                  bool defaults)
{
    ParamSelector selector = PageChannels::selectorFor();
    ParamQueryExRequest request;
    request.paramId = paramId;
    request.selector = &selector;
    request.header = header;
    request.headerSize = headerSize;
    request.items = m_records.data();
    request.itemSize = quint32(m_recordSize);
    request.itemCount = quint32(m_recordCount);
    const int result = defaults ? QKVAdapterQueryDefaultParamEx(m_loginHandle, &request)
                                : QKVAdapterQueryParamEx(m_loginHandle, &request);
    // On failure m_paramId and the edit baseline keep their former values.
    if (result != 0) {
        setEnabled(false);
        return result;
    }
    m_paramId = paramId;
    // The board is the shown channel's week map, drawn: an input like any other, so that
    // what the operator drew is kept with the rest of the page's edits when a Save fails.
    if (WeekScheduleBoard *board = m_pFrame ? m_pFrame->board() : nullptr)
        bindField(board, paramId, RecordEdits::ShownItem,
                  {m_mapOffset, WeekScheduleBoard::MapSize}, RecordEdits::Kind::Area);
    edits().setReadItems(paramId, recordBytes(), m_recordSize);
    return result;
}

int WeekSchedulePage::writeRecords(quint32 paramId, ByteRecord *header)
{
    return sendEdits(paramId, header, m_records.data(), m_recordSize, m_recordCount);
}

void WeekSchedulePage::OnComboChannelChanged(int index)
{
    // Clearing the box in fillChannels reports index -1, which is no channel to show.
    if (index < 0)
        return;
    channelChanging(index);
    showChannel(index);
}

void WeekSchedulePage::OnClickRecType()
{
    // indexOf gives -1 for a sender that is not one of the type buttons; qMax turns that into type
    // 0.
    const int type = m_typeButtons.indexOf(qobject_cast<QRadioButton *>(sender()));
    m_pFrame->setRecordType(qMax(0, type));
}

void WeekSchedulePage::OnClickBtnCopy()
{
    if (m_recordCount == 0)
        return;
    // At most one popup exists. The QPointer turns null when the popup deletes itself on close,
    // and deleting null does nothing, so this also holds after an earlier popup was closed.
    delete m_pCopyWindow.data();
    m_pCopyWindow = new CopyWidget(nullptr, m_recordCount, CopyWidget::Channels, ~quint64(0));
    m_pCopyWindow->setAttribute(Qt::WA_DeleteOnClose);
    // Beside the button, not under it.
    m_pCopyWindow->popBeside(m_pCopy, m_pChannel->currentIndex());
    connect(m_pCopyWindow->okButton, &QPushButton::clicked, this,
            &WeekSchedulePage::OnClickCopyButtonOk);
}

void WeekSchedulePage::OnClickCopyButtonOk()
{
    CopyWidget *window = m_pCopyWindow;
    if (!window)
        return;
    const int source = m_pChannel->currentIndex();
    QVector<int> targets;
    for (int channel = 0; channel < m_recordCount; ++channel) {
        if (channel != source && window->isChannelChecked(channel))
            targets.append(channel);
    }
    if (!targets.isEmpty() && source >= 0 && source < m_recordCount) {
        PageChannels::postModified(this);
        // The record head stays the target's own; the rest is the shown channel's as a Save
        // would send it.
        const QByteArray from = edits().compose(m_paramId, source, record(source));
        // The source bytes are a separate copy, and the source is never among the targets, so the
        // loop cannot alter what it copies from. With records of 200 bytes, bytes 8 to 199 are
        // replaced in each target.
        for (int target : targets) {
            std::memcpy(m_records.data() + target * m_recordSize + RecordHead,
                        from.constData() + RecordHead, size_t(m_recordSize - RecordHead));
            // The marked range is exactly the copied one; without the mark a save would send the
            // target's old values as last read.
            edits().markEdited(m_paramId, target, {RecordHead, m_recordSize - RecordHead});
        }
    }
    // Closing also schedules the popup's deletion, so this comes last.
    window->close();
}
