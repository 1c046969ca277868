/*
 * Edits the on-screen name and time of each channel beside a live picture whose labels can be
 * dragged. A query fills m_records, indexed by channel number, and loadChannel copies one record
 * into the controls and labels. Changing the channel or saving first runs storeChannel, which
 * writes the controls back into the record of m_shown, the list row they were loaded from. The
 * edit tracker behind edits() holds the bytes as read and the fields marked as changed.
 * initControls has to run before a query, because it fills the lists and takes the area size that
 * positions are scaled with.
 */
#include "NewNVRLivePage.h"

#include "CheckBox.h"
#include "ComboBox.h"
#include "CopyWidget.h"
#include "FormKit.h"
#include "LanguageTable.h"
#include "LineEdit.h"
#include "LiveOsdRules.h"
#include "Model_MsgHelper.h"
#include "Model_ServiceLocator.h"
#include "NewNVRLiveVideoWidget.h"
#include "PageChannels.h"
#include "PageProtocol.h"
#include "QKVAdapter.h"
#include "RemoteConfigPages.h"
#include "Slider.h"
#include "TypedText.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

template <class T>
T *sized(T *widget)
{
    widget->setFixedSize(120, 23);
    return widget;
}

void postModified(QObject *page)
{
    // The event is queued, not handled on the spot, and Qt's event queue owns and deletes it. It
    // comes back to the page through customEvent.
    QCoreApplication::postEvent(page, new QEvent(QEvent::Type(RemoteConfig::PageModifiedEventType)));
}

quint64 bitOf(int channel)
{
    // Shifting a 64-bit value by 64 or more is undefined, so a channel outside 0..63 gets no bit
    // and fails every mask test.
    return channel >= 0 && channel < 64 ? (quint64(1) << channel) : 0;
}

// Each field is a byte offset and a width. A position is two 16-bit words, x then y, so the name's
// place fills bytes 8 to 11 and the time's place bytes 12 to 15. These offsets have to agree with
// the plain numbers used in loadChannel, storeChannel and clickCopyButtonOk.
const RecordEdits::Field kOsdNamePosition = {8, 4};
const RecordEdits::Field kOsdTimePosition = {12, 4};
const RecordEdits::Field kOsdNameShown = {56, 1};
const RecordEdits::Field kOsdTimeShown = {57, 1};
const RecordEdits::Field kOsdFormats = {58, 1};
const RecordEdits::Field kOsd1439 = {59, 1};
const RecordEdits::Field kOsd234 = {61, 1};
const RecordEdits::Field kOsd2130 = {63, 1};

} // namespace

NewNVRLivePage::NewNVRLivePage(QWidget *parent)
    : ParamDlg(parent)
    , m_preview(this)
{
    setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    m_pInfo->setText(getText(231));

    m_pChannel = sized(new ComboBox(this));
    m_pCopy = sized(new QPushButton(getText(1490), this));
    m_pNameShown = sized(new CheckBox(this));
    m_pNameShown->setText(getText(1435));
    m_pTimeShown = sized(new CheckBox(this));
    m_pTimeShown->setText(getText(1436));
    m_pName = sized(new LineEdit(this, 36));
    TypedText::setCharLimit(m_pName, 11);
    m_pDate = sized(new ComboBox(this));
    m_pTime = sized(new ComboBox(this));
    m_p1439 = sized(new ComboBox(this));
    m_pSlider = sized(new Slider(Qt::Horizontal, this));
    m_pSlider->setRange(1, 128);
    m_pSlider->setValue(1);
    // The value label holds at most "128": at the 120 pixels of the other controls, a camera's
    // third grid column pushed the video past the page's right edge.
    m_pSliderValue = new QLabel(QStringLiteral("1"), this);
    m_pSliderValue->setFixedSize(24, 23);
    m_p2130 = sized(new ComboBox(this));
    m_p234 = sized(new ComboBox(this));
    auto label = [this](int id) { return sized(new QLabel(getText(id), this)); };
    m_pDateLabel = label(1437);
    m_pTimeLabel = label(1438);
    m_p1439Label = label(1439);
    m_pSliderLabel = label(1447);
    m_p2130Label = label(2130);
    m_p234Label = label(234);
    m_pVideo = new NewNVRLiveVideoWidget(this);
    // The preview's name label follows the name as it is typed.
    connect(m_pName, &QLineEdit::textChanged, m_pVideo, &NewNVRLiveVideoWidget::setName);

    auto *top = new QHBoxLayout;
    top->addSpacing(6);
    top->addWidget(label(1489));
    top->addSpacing(10);
    top->addWidget(m_pChannel);
    top->addSpacing(30);
    top->addWidget(m_pCopy);
    top->addStretch();
    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    grid->addWidget(m_pNameShown, 0, 0);
    grid->addWidget(m_pTimeShown, 0, 1);
    grid->addWidget(label(232), 1, 0);
    grid->addWidget(m_pName, 1, 1);
    grid->addWidget(m_pDateLabel, 2, 0);
    grid->addWidget(m_pDate, 2, 1);
    grid->addWidget(m_pTimeLabel, 3, 0);
    grid->addWidget(m_pTime, 3, 1);
    grid->addWidget(m_p1439Label, 4, 0);
    grid->addWidget(m_p1439, 4, 1);
    grid->addWidget(m_pSliderLabel, 5, 0);
    grid->addWidget(m_pSlider, 5, 1);
    grid->addWidget(m_pSliderValue, 5, 2);
    grid->addWidget(m_p2130Label, 6, 0);
    grid->addWidget(m_p2130, 6, 1);
    grid->addWidget(m_p234Label, 7, 0);
    grid->addWidget(m_p234, 7, 1);
    grid->setRowStretch(8, 1);
    auto *settings = new QHBoxLayout;
    settings->addSpacing(6);
    settings->addLayout(grid);
    settings->addSpacing(30);
    auto *videoColumn = new QVBoxLayout;
    videoColumn->addSpacing(10);
    videoColumn->addWidget(m_pVideo);
    videoColumn->addStretch();
    settings->addLayout(videoColumn);
    settings->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(0);
    layout->addSpacing(6);
    layout->addWidget(m_pInfo);
    layout->addSpacing(30);
    layout->addLayout(top);
    layout->addLayout(settings);
    layout->addStretch();

    // These rows depend on the kind of device and start hidden; initControls shows the ones that
    // apply.
    for (QWidget *w : {static_cast<QWidget *>(m_pSliderLabel), static_cast<QWidget *>(m_pSlider),
                       static_cast<QWidget *>(m_pSliderValue),
                       static_cast<QWidget *>(m_p2130Label), static_cast<QWidget *>(m_p2130),
                       static_cast<QWidget *>(m_p234Label), static_cast<QWidget *>(m_p234)})
        w->hide();

    connect(m_pChannel, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &NewNVRLivePage::OnCurrnetChannelChanged);
    connect(m_pCopy, &QPushButton::clicked, this, &NewNVRLivePage::copyWindows);
    connect(m_pDate, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &NewNVRLivePage::OnDateFormatChanged);
    connect(m_pTime, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &NewNVRLivePage::OnTimeFormatChanged);
    connect(m_pSlider, &QSlider::valueChanged, this, &NewNVRLivePage::OnTransparencyChanged);
    connect(m_pVideo, &NewNVRLiveVideoWidget::labelMoved, this, &NewNVRLivePage::onLabelMoved);

    using Kind = RecordEdits::Kind;
    // The controls are bound to the shown item, not to a fixed channel; loadChannel names that
    // item through showItem.
    const int shown = RecordEdits::ShownItem;
    edits().addSelector(m_pChannel);
    bindField(m_pNameShown, ParamId, shown, kOsdNameShown, Kind::Flag);
    bindField(m_pTimeShown, ParamId, shown, kOsdTimeShown, Kind::Flag);
    bindField(m_pName, ParamId, shown, RecordEdits::Field{NameOffset, NameWidth}, Kind::Text);
    // Date and time share one byte, so both lists are bound to the same field.
    bindField(m_pDate, ParamId, shown, kOsdFormats, Kind::List);
    bindField(m_pTime, ParamId, shown, kOsdFormats, Kind::List);
    bindField(m_p1439, ParamId, shown, kOsd1439, Kind::List);
    bindField(m_p234, ParamId, shown, kOsd234, Kind::List);
    bindField(m_p2130, ParamId, shown, kOsd2130, Kind::List);
    // A hybrid recorder shows the time on every channel or on none: the operator's click
    // changes every channel.
    connect(m_pTimeShown, &QCheckBox::clicked, this, [this] {
        // The clicked signal comes from the operator and not from setChecked, so loading a channel
        // does not mark the others. The marks alone change no record; storeChannel writes the flag
        // into them.
        const int ch = recordIndexOf(m_shown);
        if (hybridNibble() != 1 || ch < 0 || !edits().isEdited(ParamId, ch, kOsdTimeShown))
            return;
        for (int k = 0; k < m_records.size(); ++k)
            edits().markEdited(ParamId, k, kOsdTimeShown);
    });
    bindField(m_pVideo, ParamId, shown,
              QList<RecordEdits::Field>{kOsdNamePosition, kOsdTimePosition}, Kind::Area);
}

NewNVRLivePage::~NewNVRLivePage()
{
    // The engine must not paint into the surface once it is gone.
    stopPreview();
    // The copy window is created without a parent, so Qt does not delete it together with the
    // page.
    delete m_pCopyWindow;
}

RecordEdits::Field NewNVRLivePage::transparencyField() const
{
    // query and storeChannel make the same choice between bytes 62 and 60; the three places have
    // to stay in step.
    return {isMakerCamera() ? 62 : 60, 1};
}


int NewNVRLivePage::hybridNibble() const
{
    // Without device information the result is 0, which the page treats as not hybrid. Any other
    // value swaps row 1439 for rows 2130 and 234, and the value 1 also ties the time flag of all
    // channels together.
    return m_pDeviceInfo ? m_pDeviceInfo->facts().hybridKind : 0;
}

void NewNVRLivePage::initControls()
{
    {
        // Without the blocker, clearing and filling the list would run OnCurrnetChannelChanged,
        // which stores and loads channels while the list is half built.
        const QSignalBlocker blocker(m_pChannel);
        m_pChannel->clear();
        for (int i = 0; i < m_channelCount; ++i)
            m_pChannel->addItem(getText(1487) + QString::number(i + 1), i);
        m_pChannel->setCurrentIndex(m_channelCount > 0 ? 0 : -1);
    }
    // Both directions of the position scaling use this one size; storing with another size than
    // the labels were placed with would shift them.
    m_areaW = m_pVideo->width();
    m_areaH = m_pVideo->height();
    m_pDate->clear();
    // The order follows the date index of LiveOsdRules: 0 is month first, 1 year first, 2 day
    // first. In the time list below, index 1 is likewise the format with AM/PM.
    m_pDate->addItems({QStringLiteral("MM/DD/YYYY"), QStringLiteral("YYYY-MM-DD"),
                       QStringLiteral("DD/MM/YYYY")});
    m_pDate->setCurrentIndex(0);
    m_pTime->clear();
    m_pTime->addItems({getText(1566), getText(1565)});
    m_pTime->setCurrentIndex(0);
    m_p1439->clear();
    m_p1439->addItems({getText(1768), getText(1769)});
    if (isCamera())
        m_p1439->addItem(getText(1493));
    m_p1439->setCurrentIndex(0);
    m_p2130->clear();
    m_p2130->addItems({getText(1493), getText(1494)});
    m_p2130->setCurrentIndex(0);
    m_p234->clear();
    m_p234->addItems({getText(1494), getText(1493)});
    m_p234->setCurrentIndex(0);
    if (isCamera()) {
        for (QWidget *w : {static_cast<QWidget *>(m_pDateLabel), static_cast<QWidget *>(m_pDate),
                           static_cast<QWidget *>(m_pTimeLabel), static_cast<QWidget *>(m_pTime),
                           static_cast<QWidget *>(m_pCopy)})
            w->hide();
        for (QWidget *w : {static_cast<QWidget *>(m_pSliderLabel),
                           static_cast<QWidget *>(m_pSlider),
                           static_cast<QWidget *>(m_pSliderValue)})
            w->show();
        TypedText::setCharLimit(m_pName, 32);
        // A camera keeps 32 bytes of name: as many as the operator may type, in any script.
        m_pName->setByteLimit(32);
        // The byte behind the slider depends on the kind of camera, so the slider is bound here,
        // and for cameras only.
        bindField(m_pSlider, ParamId, RecordEdits::ShownItem, transparencyField(),
                  RecordEdits::Kind::Level);
    }
    if (hybridNibble() != 0) {
        for (QWidget *w : {static_cast<QWidget *>(m_p2130Label), static_cast<QWidget *>(m_p2130),
                           static_cast<QWidget *>(m_p234Label), static_cast<QWidget *>(m_p234)})
            w->show();
        m_p1439Label->hide();
        m_p1439->hide();
    }
}

void NewNVRLivePage::appendQueryItem(const void *item, void *user)
{
    auto *page = static_cast<NewNVRLivePage *>(user);
    if (!page || !item)
        return;
    // The QByteArray constructor copies RecordSize bytes, so the record does not depend on the
    // adapter's buffer after the callback returns. The order of arrival becomes the channel index
    // used throughout the page.
    page->m_records.append(
        ByteRecord::fromBytes(QByteArray(static_cast<const char *>(item), RecordSize)));
}

int NewNVRLivePage::previewDrawCallback(QPainter *, int, int, void *, int, int)
{
    // Called on the engine's threads: the overlays are the labels, nothing is drawn here.
    return 0;
}

// Rebuilds the channel list from the status table and chooses the row to show. Channels can be
// left out, so a row number is not a channel number; the channel travels as the item's data.
// Signals stay blocked, so the caller has to load the chosen channel itself.
void NewNVRLivePage::rebuildChannels(bool hybridRules)
{
    const QSignalBlocker blocker(m_pChannel);
    // The channel number is taken before the list is cleared, since m_shown is a row and means
    // nothing in the rebuilt list.
    const int previous = m_shown >= 0 ? m_pChannel->itemData(m_shown).toInt() : 0;
    m_pChannel->clear();
    m_channelMask = 0;
    int first = -1;
    const bool hybrid = hybridRules && hybridNibble() == 1;
    const int analog = m_pDeviceInfo ? m_pDeviceInfo->byte(245) : 0;
    const QVector<KVChannelStatus> *table = m_channelStatusTable;
    for (int i = 0; i < m_channelCount; ++i) {
        const KVChannelStatus *status = table && i < table->size() ? &table->at(i) : nullptr;
        // Channels below the analog count are listed without looking at their status.
        if (hybrid && i < analog) {
            m_pChannel->addItem(getText(1487) + QString::number(i + 1), i);
            if (first < 0)
                first = m_pChannel->count() - 1;
            continue;
        }
        if (!status || status->state != 2)
            continue;
        // IP channels are numbered from 1 after the analog ones: with 4 analog channels, channel
        // index 5 is shown as number 2 but keeps 5 as its data.
        if (hybrid) {
            m_pChannel->addItem(getText(527) + QLatin1Char(' ') + getText(1487)
                                    + QString::number(i - analog + 1),
                                i);
        } else {
            m_pChannel->addItem(getText(1487) + QString::number(i + 1), i);
        }
        // A channel without this ability bit is still listed but stays out of the mask; on device
        // type 3, OnCurrnetChannelChanged then refuses to switch to it.
        if (status->ability & 0x8) {
            m_channelMask |= bitOf(i);
            if (first < 0)
                first = m_pChannel->count() - 1;
        }
    }
    const int again = m_pChannel->findData(previous);
    // The former channel is kept only if it is listed and in the mask. Otherwise the first
    // suitable row is taken, or -1 when there is none.
    const int row = (m_channelMask & bitOf(previous)) && again >= 0 ? again : first;
    m_pChannel->setCurrentIndex(row);
    m_shown = row;
}

// Reads the saved or the default records and refills the page from them. The callback has to have
// delivered every record by the time the adapter call returns, because m_records is used right
// after it and the selector is a local buffer.
int NewNVRLivePage::query(bool defaults)
{
    m_records.clear();
    QByteArray selector(36, char(0xFF));
    const quint32 size = 36;
    memcpy(selector.data(), &size, 4);
    ParamQueryRequest request;
    request.paramId = ParamId;
    request.selector = selector.data();
    request.itemSize = RecordSize;
    request.itemCallback = &NewNVRLivePage::appendQueryItem;
    request.user = this;
    const int result = defaults ? QKVAdapterQueryDefaultParam(m_loginHandle, &request)
                                : QKVAdapterQueryParam(m_loginHandle, &request);
    // After a failure the record list has already been emptied and the page stays disabled until a
    // later query succeeds.
    if (result != 0) {
        setEnabled(false);
        return result;
    }
    // The tracker gets the bytes as read before any control is loaded; storeChannel later asks it
    // for them to tell what a channel originally showed.
    edits().setReadItems(ParamId, PageChannels::joined(m_records), RecordSize);
    const bool rebuild = defaults ? m_deviceType == 3 : !isCamera();
    if (rebuild) {
        rebuildChannels(!defaults);
    } else {
        // The list from initControls is kept here, so every channel counts as selectable, and the
        // first row is shown if none was yet.
        m_channelMask = ~quint64(0);
        if (m_shown == -1 && m_pChannel->count() > 0) {
            const QSignalBlocker blocker(m_pChannel);
            m_pChannel->setCurrentIndex(0);
            m_shown = 0;
        }
        const int r = recordIndexOf(m_shown);
        if (isCamera() && r >= 0) {
            // loadChannel leaves the slider alone, so its value comes from here. The label is set
            // explicitly because valueChanged is not emitted when the slider already stands at
            // that value.
            m_pSlider->setValue(m_records.at(r).u8(isMakerCamera() ? 62 : 60));
            m_pSliderValue->setText(QString::number(m_pSlider->value()));
        }
    }
    loadChannel();
    startPreview();
    RemoteConfig::setPageReady(true);
    setEnabled(true);
    return 0;
}

int NewNVRLivePage::queryParam()
{
    return query(false);
}

int NewNVRLivePage::queryDefaultParam()
{
    const int result = query(true);
    // Defaults that were loaded count as a change still to be saved; a failed query leaves the
    // page's modified state alone.
    if (result == 0)
        postModified(this);
    return result;
}

int NewNVRLivePage::setParam()
{
    // Records are found by channel number, so saving needs exactly one for each channel; after a
    // failed query the sizes differ and nothing is sent.
    if (m_records.size() != m_channelCount)
        return 1;
    // The check comes before storeChannel, so refused input does not get into the records.
    if (!checkEdits())
        return SaveRefused;
    storeChannel();
    const int result = PageChannels::saveRecords(this, ParamId, nullptr, m_records);
    if (result == 0) {
        // The preview shows what was saved: its labels from the stored record, and the
        // picture started again so that it comes with the device's new on-screen texts.
        loadChannel();
        if (m_preview.running()) {
            stopPreview();
            startPreview();
        }
    }
    return result;
}

// Turns a list row into an index into m_records. If channels 0, 2 and 5 are listed, row 2 gives 5,
// or -1 when fewer than six records were read.
int NewNVRLivePage::recordIndexOf(int row) const
{
    if (row < 0 || row >= m_pChannel->count())
        return -1;
    const int ch = m_pChannel->itemData(row).toInt();
    return ch >= 0 && ch < m_records.size() ? ch : -1;
}

void NewNVRLivePage::loadChannel()
{
    const int row = m_pChannel->currentIndex();
    const int ch = recordIndexOf(row);
    if (ch < 0)
        return;
    // The tracker is pointed at the new channel first, since the bound controls set below belong
    // to whichever item is shown.
    edits().showItem(ParamId, ch);
    const ByteRecord &r = m_records.at(ch);
    m_pNameShown->setChecked(r.u8(56) != 0);
    m_pTimeShown->setChecked(r.u8(57) != 0);
    const QString name = r.text(NameOffset, NameWidth);
    m_pName->setText(name);
    // Formats, places and choices the lists lack are shown as such and go back as they came.
    FormKit::showValue(m_pDate, LiveOsdRules::dateFormatOf(r.u8(58)));
    FormKit::showValue(m_pTime, LiveOsdRules::timeFormatOf(r.u8(58)));
    FormKit::showValue(m_p2130, r.u8(63));
    FormKit::showValue(m_p234, r.u8(61));
    // Hybrid recorders keep row 1439 hidden whatever the record says.
    if (hybridNibble() == 0) {
        if (r.u8(59) == 2) {
            if (m_p1439Label->isVisible()) {
                m_p1439Label->hide();
                m_p1439->hide();
            }
        } else {
            if (m_p1439Label->isHidden()) {
                m_p1439Label->show();
                m_p1439->show();
            }
            FormKit::showValue(m_p1439, r.u8(59));
        }
    }
    // Setting the name edit reaches the preview only when its text changes, so the label is set
    // directly as well.
    m_pVideo->setName(name);
    // In an area of 440 x 360, the frame position 352, 288 is shown at 220, 180.
    m_pVideo->setNamePos(LiveOsdRules::toArea(r.u16(8), r.u16(10), m_areaW, m_areaH));
    m_pVideo->setTimePos(LiveOsdRules::toArea(r.u16(12), r.u16(14), m_areaW, m_areaH));
    // From here on storeChannel writes to this row. An early return above leaves m_shown on the
    // channel whose values the controls still hold.
    m_shown = row;
}

void NewNVRLivePage::storeChannel()
{
    // The target is the row that was loaded, not the list's current one: during a channel change
    // the list already stands on the new channel.
    const int ch = recordIndexOf(m_shown);
    if (ch < 0)
        return;
    ByteRecord &r = m_records[ch];
    r.setU8(56, m_pNameShown->isChecked() ? 1 : 0);
    const quint8 timeShown = m_pTimeShown->isChecked() ? 1 : 0;
    r.setU8(57, timeShown);
    // A hybrid recorder shows the time on every channel or on none: a box the operator set
    // to something else than the channel read takes every channel with it, each channel that
    // showed otherwise.
    const QByteArray read = edits().readBytes(ParamId, ch);
    const bool readShown = read.size() > 57 && read.at(57) != 0;
    // Set back, every channel shows what it read again.
    if (hybridNibble() == 1 && edits().isEdited(ParamId, ch, kOsdTimeShown)) {
        for (int k = 0; k < m_records.size(); ++k) {
            ByteRecord &other = m_records[k];
            const QByteArray otherRead = edits().readBytes(ParamId, k);
            // Say three channels read 1, 0, 1 and the first is shown. Unticking the box writes 0
            // to those showing the time. Ticking it again matches what the first channel read, so
            // each gets its own byte back: 1, 0, 1. Comparing as shown or not shown leaves a
            // nonzero byte other than 1 as it is.
            if (readShown == (timeShown != 0) && otherRead.size() > 57)
                other.setU8(57, quint8(otherRead.at(57)));
            else if ((other.u8(57) != 0) != (timeShown != 0))
                other.setU8(57, timeShown);
        }
    }
    // The whole field is emptied first, because a camera's write below covers only 33 bytes and
    // could leave the end of a longer name behind.
    r.setText(NameOffset, NameWidth, QString());
    // A camera keeps 32 bytes of name; the edit's 36-byte limit keeps others inside the field.
    r.setText(NameOffset, isCamera() ? 33 : NameWidth, m_pName->text());
    // The old byte supplies whichever half has no selection in its list. Date index 1 with time
    // index 1 is stored as 1 * 16 + 1 = 17.
    const quint8 formats = r.u8(58);
    const int date = m_pDate->currentIndex() >= 0 ? FormKit::valueOf(m_pDate)
                                                  : LiveOsdRules::dateFormatOf(formats);
    const int time = m_pTime->currentIndex() >= 0 ? FormKit::valueOf(m_pTime)
                                                  : LiveOsdRules::timeFormatOf(formats);
    r.setU8(58, LiveOsdRules::formatsByte(date, time));
    // A list without a selection leaves its byte as it was.
    if (m_p1439->currentIndex() >= 0)
        r.setU8(59, quint8(FormKit::valueOf(m_p1439)));
    if (m_p234->currentIndex() >= 0)
        r.setU8(61, quint8(FormKit::valueOf(m_p234)));
    if (m_p2130->currentIndex() >= 0)
        r.setU8(63, quint8(FormKit::valueOf(m_p2130)));
    // The slider cannot show a value outside its range: the byte changes only when the slider
    // stands elsewhere than the byte (as read, or as the last save sent it) would put it.
    const int sliderAt = isMakerCamera() ? 62 : 60;
    // With the range 1 to 128, a byte of 0 puts the slider at 1. If it still stands there, held is
    // 1 too and the byte stays 0; moving it to 5 stores 5.
    const int held = qBound(m_pSlider->minimum(), int(r.u8(sliderAt)), m_pSlider->maximum());
    if (isCamera() && m_pSlider->value() != held)
        r.setU8(sliderAt, quint8(m_pSlider->value()));
    // Only a dragged label takes its new place: converting back an untouched one would creep.
    if (m_pVideo->nameMoved()) {
        const QPoint p = LiveOsdRules::toFrame(m_pVideo->namePos(), m_areaW, m_areaH);
        r.setU16(8, quint16(p.x()));
        r.setU16(10, quint16(p.y()));
    }
    if (m_pVideo->timeMoved()) {
        const QPoint p = LiveOsdRules::toFrame(m_pVideo->timePos(), m_areaW, m_areaH);
        r.setU16(12, quint16(p.x()));
        r.setU16(14, quint16(p.y()));
    }
}

void NewNVRLivePage::showToast(const QString &text)
{
    // The configuration window is preferred, with the general message helper as the fallback; with
    // neither present the text is dropped.
    if (RemoteConfigPages *pages = Model_ServiceLocator::getRemoteConfigPages())
        pages->showToast(text);
    else if (Model_MsgHelper *toasts = Model_ServiceLocator::getMsgHelper())
        toasts->showText(text);
}

void NewNVRLivePage::OnCurrnetChannelChanged(int row)
{
    // A list without a current row reports -1, and there is no channel to switch to.
    if (row < 0)
        return;
    if (m_deviceType == 3) {
        const int ch = m_pChannel->itemData(row).toInt();
        if (!(m_channelMask & bitOf(ch))) {
            {
                // The list goes back to the shown row with signals blocked, so the refusal does
                // not start a second channel change.
                const QSignalBlocker blocker(m_pChannel);
                m_pChannel->setCurrentIndex(m_shown);
            }
            showToast(getText(1487) + QString::number(ch + 1) + QLatin1Char(' ')
                      + getText(1752));
            return;
        }
    }
    // The order matters: the preview has to stop because startPreview does nothing while one is
    // running, and storing has to precede loading, which overwrites the controls and m_shown.
    stopPreview();
    storeChannel();
    loadChannel();
    startPreview();
}

void NewNVRLivePage::copyWindows()
{
    // Copying indexes the records by channel, so it needs one for each channel.
    if (m_channelCount == 0 || m_records.size() != m_channelCount)
        return;
    // The window is built anew each time, so it carries the current channel mask. Deleting the old
    // one also drops its button's connection.
    delete m_pCopyWindow;
    m_pCopyWindow = new CopyWidget(nullptr, m_channelCount, CopyWidget::Channels, m_channelMask);
    const int current = m_pChannel->currentIndex() >= 0
                            ? m_pChannel->itemData(m_pChannel->currentIndex()).toInt()
                            : -1;
    m_pCopyWindow->popUnder(m_pCopy, current);
    connect(m_pCopyWindow->okButton, &QPushButton::clicked, this,
            &NewNVRLivePage::clickCopyButtonOk);
}

void NewNVRLivePage::clickCopyButtonOk()
{
    CopyWidget *copy = m_pCopyWindow;
    if (!copy)
        return;
    // Neither the page's channels nor the copy window's own maximum may be exceeded when its boxes
    // and result mask are indexed.
    const int limit = qMin(m_channelCount, int(CopyWidget::MaxChannels));
    bool any = false;
    for (int i = 0; i < limit; ++i)
        any = any || copy->isChannelChecked(i);
    if (any)
        postModified(this);
    copy->collectResult();
    // The controls are stored first, so that edits not yet saved on the shown channel are copied
    // too.
    storeChannel();
    const int src = recordIndexOf(m_pChannel->currentIndex());
    if (src >= 0) {
        // The shown channel as a Save would send it.
        const ByteRecord from =
            ByteRecord::fromBytes(edits().compose(ParamId, src, m_records.at(src).bytes()));
        for (int j = 0; j < limit && j < m_records.size(); ++j) {
            // The mask holds 32 channels a word: channel 37 is bit 5 of word 1. The source channel
            // is skipped even when it is ticked.
            if (j == src || !(copy->resultMask[j / 32] & (1u << (j % 32))))
                continue;
            ByteRecord &to = m_records[j];
            // Bytes 8 to 15 hold both label positions; 56 to 59 hold the two shown flags, the
            // formats and the choice of row 1439. The name and the remaining bytes stay each
            // channel's own.
            for (int k = 8; k < 16; ++k)
                to.setU8(k, from.u8(k));
            for (int k = 56; k < 60; ++k)
                to.setU8(k, from.u8(k));
            // The marked ranges have to match the two loops above, so that the tracker knows of
            // each byte copied.
            edits().markEdited(ParamId, j, {8, 8});
            edits().markEdited(ParamId, j, {56, 4});
        }
    }
    copy->close();
}

void NewNVRLivePage::OnDateFormatChanged(int index)
{
    m_pVideo->setDateFormat(index);
}

void NewNVRLivePage::OnTimeFormatChanged(int index)
{
    // The clock format joins date and time, so the date index goes along with the new time index.
    m_pVideo->setTimeFormat(index, m_pDate->currentIndex());
}

void NewNVRLivePage::OnTransparencyChanged(int value)
{
    m_pSliderValue->setText(QString::number(value));
}

void NewNVRLivePage::onLabelMoved()
{
    const int ch = recordIndexOf(m_shown);
    if (ch < 0)
        return;
    // Only the marks are set here; the new coordinates reach the record when storeChannel runs. A
    // label that has not moved is not marked.
    if (m_pVideo->nameMoved())
        edits().markEdited(ParamId, ch, kOsdNamePosition);
    if (m_pVideo->timeMoved())
        edits().markEdited(ParamId, ch, kOsdTimePosition);
    postModified(this);
}

void NewNVRLivePage::startPreview()
{
    // Does nothing without a login or while a preview runs, so a caller that wants another channel
    // has to call stopPreview first.
    if (!m_loginHandle || m_preview.running())
        return;
    const int row = m_pChannel->currentIndex();
    const int ch = row >= 0 ? m_pChannel->itemData(row).toInt() : 0;
    // The surface is handed over before the start, so the picture has a place to go from the
    // beginning.
    m_preview.setPanel(m_pVideo->surface());
    const PagePreview::Stream stream = PagePreview::analyticsStream(m_deviceType, hybridNibble(),
                                                                    m_channelStatusTable, ch);
    m_preview.start(m_loginHandle, ch, stream, &NewNVRLivePage::previewDrawCallback);
    m_pVideo->setPlayHandles(m_loginHandle, m_preview.handle());
    // The labels are brought to the front only once a picture is running, as they lie over the
    // video surface.
    if (m_preview.running())
        m_pVideo->raiseLabels();
}

void NewNVRLivePage::stopPreview()
{
    // Can be called when nothing is running, as the destructor may do; it then returns at once.
    if (!m_loginHandle || !m_preview.running())
        return;
    m_preview.stop(m_loginHandle);
    // The handle is cleared so that the video widget does not keep one for a stopped stream.
    m_pVideo->setPlayHandles(m_loginHandle, nullptr);
}

void NewNVRLivePage::customEvent(QEvent *event)
{
    // Only the modified event posted by postModified or from elsewhere goes on to the base class;
    // other custom events end here.
    if (event->type() == QEvent::Type(RemoteConfig::PageModifiedEventType))
        ParamDlg::customEvent(event);
}
