/*
 * Edits five settings per channel through one set of boxes over an array of records.
 * m_shownBoxIndex tells whose record the boxes show, and switchChannelRecord moves values both
 * ways between boxes and array. Channel changes, copying and saving all go through it, so the
 * array is current before it is used. queryParam replaces the array and only loads, since the
 * boxes still hold older values. A record's position in the array is its channel number, which the
 * channel box keeps as item data.
 */
#include "CaptureSet.h"

#include "ComboBox.h"
#include "FormKit.h"
#include "CopyWidget.h"
#include "HybridChannels.h"
#include "LanguageTable.h"
#include "PageChannels.h"
#include "PageProtocol.h"
#include "QKVAdapter.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// Record byte of each box, in box order.
const int kByteOf[CaptureSet::SettingCount] = {8, 9, 10, 11, 12};

// k is the box's place in kByteOf, not its row on the page: 0 and 1 stand for bytes 8 and 9, 2 for
// byte 10, and the default for bytes 11 and 12, which share one list.
QList<int> itemsOf(int k)
{
    switch (k) {
    case 0:
    case 1: return {1493, 1494};
    case 2: return {254, 704};
    default: return {1505, 1507, 1509, 1512, 1516, 1518, 1520};
    }
}

} // namespace

CaptureSet::CaptureSet(QWidget *parent)
    : ParamDlg(parent)
{
    setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    m_pInfo->setText(getText(2116));
    m_pChannel = new QComboBox(this);
    m_pChannel->setFixedSize(150, 23);
    for (int k = 0; k < SettingCount; ++k) {
        m_pSettings[k] = new ComboBox(this);
        m_pSettings[k]->setFixedSize(150, 23);
    }
    m_pCopy = new QPushButton(getText(1490), this);
    m_pCopy->setFixedSize(120, 23);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(0);
    layout->addSpacing(20);
    layout->addWidget(m_pInfo);
    // Rows 2-6 show the bytes 8, 10, 11, 12, 9.
    const QList<QPair<int, QWidget *>> rows = {
        {1489, m_pChannel},       {2118, m_pSettings[0]}, {2119, m_pSettings[2]},
        {2120, m_pSettings[3]},   {2121, m_pSettings[4]}, {2122, m_pSettings[1]}};
    for (const auto &r : rows) {
        auto *label = new QLabel(getText(r.first), this);
        label->setFixedSize(120, 23);
        auto *line = new QHBoxLayout;
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(0);
        line->addSpacing(10);
        line->addWidget(label);
        line->addSpacing(10);
        line->addWidget(r.second);
        if (r.second == m_pChannel) {
            line->addSpacing(150);
            line->addWidget(m_pCopy);
        }
        line->addStretch();
        layout->addSpacing(10);
        layout->addLayout(line);
    }
    layout->addStretch();
    connect(m_pChannel, &QComboBox::currentIndexChanged, this, &CaptureSet::OnChannelComChange);
    connect(m_pCopy, &QPushButton::clicked, this, &CaptureSet::OnClickBtnCopy);
    // This box picks the record to show and holds no setting itself.
    edits().addSelector(m_pChannel);
    for (int k = 0; k < SettingCount; ++k)
        bindField(m_pSettings[k], ParamId, RecordEdits::ShownItem, {kByteOf[k], 1},
                  RecordEdits::Kind::List);
}

CaptureSet::~CaptureSet()
{
    // The popup has no parent: it goes with the page.
    delete m_pCopyWindow.data();
}

void CaptureSet::initControls()
{
    for (int k = 0; k < SettingCount; ++k) {
        m_pSettings[k]->clear();
        for (int id : itemsOf(k))
            m_pSettings[k]->addItem(getText(id));
        m_pSettings[k]->setCurrentIndex(0);
    }
}

int CaptureSet::channels() const
{
    return qBound(0, m_channelCount, int(HybridChannels::MaxChannels));
}

int CaptureSet::channelAt(int boxIndex) const
{
    // Returns -1 for an index outside the list, which callers take as no channel.
    return boxIndex < 0 || boxIndex >= m_pChannel->count()
               ? -1
               : m_pChannel->itemData(boxIndex).toInt();
}

void CaptureSet::appendItem(const void *data, void *user)
{
    auto *page = static_cast<CaptureSet *>(user);
    // Records are appended in the order they arrive, and those past the 64th are dropped. The
    // buffer must hold at least 16 bytes.
    if (data && page && page->recordCount() < HybridChannels::MaxChannels)
        page->m_records.append(static_cast<const char *>(data), RecordSize);
}

// Storing goes to the channel in m_shownBoxIndex, not to boxIndex, because the channel box has
// already moved on when its signal arrives. Going from channel 2 to 5 writes the boxes to bytes 40
// to 44, then loads them from 88 to 92.
void CaptureSet::switchChannelRecord(int boxIndex, bool store, bool load)
{
    if (store) {
        const int channel = channelAt(m_shownBoxIndex);
        // Both limits matter: no channel may be shown yet, and the device may have sent fewer
        // records than it has channels.
        if (channel >= 0 && channel < recordCount()) {
            for (int k = 0; k < SettingCount; ++k) {
                m_records[channel * RecordSize + kByteOf[k]] =
                    char(FormKit::valueOf(m_pSettings[k]));
            }
        }
    }
    if (load) {
        const int channel = channelAt(boxIndex);
        // A channel the device sent no record for has nothing to show or keep.
        const bool has = channel >= 0 && channel < recordCount();
        for (int k = 0; k < SettingCount; ++k) {
            ComboBox *box = m_pSettings[k];
            box->setEnabled(has);
            if (has)
                FormKit::showValue(box, quint8(m_records[channel * RecordSize + kByteOf[k]]));
            else
                box->setCurrentIndex(-1);
        }
        edits().showItem(ParamId, channel);
    }
    m_shownBoxIndex = boxIndex;
}

int CaptureSet::queryParam()
{
    // appendItem only adds, so records of an earlier read have to go first.
    m_records.clear();
    PageChannels::RecordQuery query;
    query.paramId = ParamId;
    query.itemSize = RecordSize;
    query.item = &CaptureSet::appendItem;
    query.user = this;
    const int result = PageChannels::queryRecords(this, m_loginHandle, query, false);
    if (result != 0)
        return result;
    edits().setReadItems(ParamId, m_records, RecordSize);
    // The channel is looked up before the list is cleared, so the same one can be shown again
    // after the read; without one it is channel 0.
    const int remembered = m_shownBoxIndex < 0 ? 0 : qMax(0, channelAt(m_shownBoxIndex));
    const int analog = HybridChannels::analogCount(this);
    const QString ipPrefix = getText(527) + QLatin1Char(' ');
    {
        // Unblocked, refilling the list would run OnChannelComChange, which could store the boxes'
        // old values into the records just read.
        const QSignalBlocker blocker(m_pChannel);
        m_pChannel->clear();
        for (int i = 0; i < channels(); ++i)
            m_pChannel->addItem(HybridChannels::name(i, analog, ipPrefix), i);
        const int found = m_pChannel->findData(remembered);
        m_shownBoxIndex = found >= 0 ? found : (m_pChannel->count() > 0 ? 0 : -1);
        m_pChannel->setCurrentIndex(m_shownBoxIndex);
    }
    // Loads without storing, as the boxes still show values from before this read.
    switchChannelRecord(m_shownBoxIndex, false, true);
    RemoteConfig::setPageReady(true);
    setEnabled(true);
    return 0;
}

void CaptureSet::OnChannelComChange()
{
    switchChannelRecord(m_pChannel->currentIndex(), true, true);
}

int CaptureSet::setParam()
{
    // Saving needs exactly one record for each channel served, so a missing or partial read
    // returns 1.
    if (recordCount() != channels())
        return 1;
    // Edits on the shown channel live only in the boxes until this stores them.
    switchChannelRecord(m_shownBoxIndex, true, true);
    return sendItemEdits(ParamId, &m_records, RecordSize, recordCount());
}

void CaptureSet::OnClickBtnCopy()
{
    if (channels() == 0 || recordCount() != channels())
        return;
    // A popup that has closed deleted itself and left the QPointer null, so this removes only one
    // still open.
    delete m_pCopyWindow.data();
    m_pCopyWindow = new CopyWidget(nullptr, channels(), CopyWidget::Channels, ~quint64(0));
    m_pCopyWindow->setAttribute(Qt::WA_DeleteOnClose);
    m_pCopyWindow->popUnder(m_pCopy, m_pChannel->currentIndex());
    connect(m_pCopyWindow->okButton, &QPushButton::clicked, this,
            &CaptureSet::OnClickCopyButtonOk);
}

void CaptureSet::OnClickCopyButtonOk()
{
    CopyWidget *w = m_pCopyWindow;
    if (!w)
        return;
    w->collectResult();
    bool any = false;
    // The mask holds 32 channels a word: channel 37 is bit 5 of word 1.
    for (int i = 0; i < channels(); ++i)
        any = any || (w->resultMask[i / 32] & (1u << (i % 32)));
    if (any)
        PageChannels::postModified(this);
    // Brings the source record up to date with the boxes before it is copied. Nothing is loaded,
    // since the channel shown stays the same.
    switchChannelRecord(m_pChannel->currentIndex(), true, false);
    const int source = channelAt(m_pChannel->currentIndex());
    if (source >= 0 && source < recordCount()) {
        const QByteArray from = record(source);
        for (int i = 0; i < qMin(channels(), recordCount()); ++i) {
            if (i == source || !(w->resultMask[i / 32] & (1u << (i % 32))))
                continue;
            // Only the five setting bytes are copied; bytes 0 to 7 and 13 to 15 remain the target
            // channel's own.
            for (int b = 8; b <= 12; ++b)
                m_records[i * RecordSize + b] = from[b];
            // The targets change in the array without passing through the boxes, so their edits
            // are marked here, as 5 bytes from byte 8.
            edits().markEdited(ParamId, i, {8, 5});
        }
    }
    // Closing deletes the popup, so it has to come after the last use of its mask.
    w->close();
}
