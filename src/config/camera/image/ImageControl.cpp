/*
 * Shows and edits the image settings of a single camera or of a recorder's channels, with a live
 * preview beside them. A recorder's records sit one after another in m_array and the channel list
 * picks the one on show; a camera has just m_single. A read fills the store, then finishLoad puts
 * a record into the controls, whose array index is also their byte offset in the record. Saving
 * encodes the controls back and sends the edits. m_shown, m_memo and m_loading keep program
 * changes to the controls apart from the operator's.
 */
#include "ImageControl.h"

#include "CheckBox.h"
#include "ComboBox.h"
#include "FormKit.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "PageChannels.h"
#include "PageProtocol.h"
#include "QKVAdapter.h"
#include "RemoteConfigPages.h"
#include "RemoteSetWidget.h"
#include "Slider.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cstring>

namespace {

// The field is both the combo's place in m_combos and its byte offset in the record. The order of
// the text ids matters, since the change slots and the memos compare the stored byte with the list
// index.
struct ComboRow
{
    int field;
    int label;
    QVector<int> items;
};

// The dependent rows stay out of this list: they follow their combo.
const ComboRow kComboRows[] = {
    {ImageControl::SceneField, 1798, {1811, 1812, 1818, 1819}},
    {ImageControl::BacklightField, 1802, {1493, 1494}},
    {ImageControl::DayNightField, 1803, {1813, 1814, 1815}},
    {ImageControl::NoiseField, 1804, {1493, 162, 1816}},
    {ImageControl::WdrField, 1806, {1493, 1494}},
    {ImageControl::SharpnessField, 1807, {1492, 1813, 1814, 1815}},
    {ImageControl::WhiteBalanceField, 1808, {162, 1816, 1817}},
    {ImageControl::ExposureField, 1809, {162, 1816}},
    {ImageControl::DefogField, 1953, {1493, 162, 1816}},
};

struct SliderRow
{
    int field;
    int label;
    int minimum;
    int maximum;
};

// A slider cannot show a value outside its range: a stored 0 appears as 1 in the rows that start
// at 1. Only the defog strength can go down to 0.
const SliderRow kSliderRows[] = {
    {ImageControl::DelayField, 1799, 1, 36},
    {ImageControl::NoiseLevelField, 1805, 1, 255},
    {ImageControl::WdrLevelField, 1805, 1, 255},
    {ImageControl::RedField, 1620, 1, 255},
    {ImageControl::GreenField, 1618, 1, 255},
    {ImageControl::BlueField, 1623, 1, 255},
    {ImageControl::DefogStrengthField, 1805, 0, 255},
};

using FormKit::rowLabel;

// Label, control and value become children of the returned row, so hiding that one widget hides
// the whole line. The rows that depend on a combo rely on this.
QWidget *makeRow(QWidget *parent, QLabel *label, QWidget *control, QLabel *value = nullptr)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    label->setParent(row);
    control->setParent(row);
    layout->addWidget(label);
    layout->addWidget(control);
    if (value) {
        value->setParent(row);
        layout->addWidget(value);
    }
    layout->addStretch();
    return row;
}

} // namespace

// Builds the controls but leaves the lists empty, as initControls fills them. The slots are
// connected last, so none can run before the rows it shows or hides exist.
ImageControl::ImageControl(QWidget *parent)
    : ParamDlg(parent)
    , m_array(MaxChannels * RecordSize, '\0')
    , m_preview(this)
{
    setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    m_pInfo->setText(getText(1820));

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);

    m_pChannel = new QComboBox(this);
    m_pChannel->setObjectName(QStringLiteral("specialCombox"));
    m_pChannel->setFixedSize(135, 23);
    column->addWidget(makeRow(this, rowLabel(1489, this), m_pChannel));

    // Registers the combo and its row under the field. From then on the loops over m_combos bind,
    // load and encode it without further code.
    auto addCombo = [this](const ComboRow &r) {
        auto *combo = new ComboBox(this);
        combo->setFixedSize(135, 23);
        if (r.field != DefogField)
            combo->setObjectName(QStringLiteral("specialCombox"));
        m_combos[r.field] = combo;
        QLabel *label = rowLabel(r.label, this);
        if (r.field == DefogField)
            m_pDefogLabel = label;
        m_rows[r.field] = makeRow(this, label, combo);
        return m_rows[r.field];
    };
    auto addSlider = [this](const SliderRow &r) {
        auto *slider = new Slider(Qt::Horizontal, this);
        slider->setFixedWidth(100);
        slider->setRange(r.minimum, r.maximum);
        slider->setValue(r.minimum);
        // The label gets the minimum as its text here because the slider took that value before
        // the connection below was made.
        auto *value = new QLabel(QString::number(r.minimum), this);
        value->setFixedSize(r.field == DefogStrengthField ? 50 : 30, 23);
        m_sliders[r.field] = slider;
        m_values[r.field] = value;
        connect(slider, &QSlider::valueChanged, value,
                [value](int v) { value->setText(QString::number(v)); });
        m_rows[r.field] = makeRow(this, rowLabel(r.label, this), slider, value);
        return m_rows[r.field];
    };
    // Finds the table entry by field, so the order on the page is set by the calls below and not
    // by the table. A field without an entry would give null.
    auto slider = [&](int field) {
        for (const SliderRow &r : kSliderRows) {
            if (r.field == field)
                return addSlider(r);
        }
        return static_cast<QWidget *>(nullptr);
    };
    auto combo = [&](int field) {
        for (const ComboRow &r : kComboRows) {
            if (r.field == field)
                return addCombo(r);
        }
        return static_cast<QWidget *>(nullptr);
    };

    column->addWidget(combo(SceneField));
    column->addWidget(slider(DelayField));
    {
        auto *flips = new QWidget(this);
        auto *layout = new QHBoxLayout(flips);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(5);
        m_pLensFlip = new CheckBox(flips);
        m_pLensFlip->setText(getText(1800));
        m_pAngleFlip = new CheckBox(flips);
        m_pAngleFlip->setText(getText(1801));
        m_pRotationLabel = new QLabel(getText(1952), flips);
        m_pRotationLabel->setFixedSize(60, 23);
        auto *rotation = new ComboBox(flips);
        rotation->setFixedSize(50, 23);
        // This combo shares its line with the flip boxes and so has no entry in m_rows;
        // showRotationRows shows and hides it and its label one by one.
        m_combos[RotationField] = rotation;
        layout->addWidget(m_pLensFlip);
        layout->addWidget(m_pAngleFlip);
        layout->addWidget(m_pRotationLabel);
        layout->addWidget(rotation);
        layout->addStretch();
        column->addWidget(flips);
    }
    column->addWidget(combo(BacklightField));
    column->addWidget(combo(DayNightField));
    column->addWidget(combo(NoiseField));
    column->addWidget(slider(NoiseLevelField));
    column->addWidget(combo(WdrField));
    column->addWidget(slider(WdrLevelField));
    column->addWidget(combo(SharpnessField));
    column->addWidget(combo(WhiteBalanceField));
    column->addWidget(slider(RedField));
    column->addWidget(slider(GreenField));
    column->addWidget(slider(BlueField));
    column->addWidget(combo(ExposureField));
    m_pShutter = new ComboBox(this);
    m_pShutter->setObjectName(QStringLiteral("specialCombox"));
    m_pShutter->setFixedSize(135, 23);
    column->addWidget(makeRow(this, rowLabel(1810, this), m_pShutter));
    column->addWidget(combo(DefogField));
    column->addStretch();
    // The defog strength shows below the stretch, at the end of the column.
    column->addWidget(slider(DefogStrengthField));
    // These rows start hidden and appear when their combo reaches the index that uses them.
    for (int field : {NoiseLevelField, WdrLevelField, RedField, GreenField, BlueField,
                      DefogStrengthField})
        m_rows[field]->hide();
    showRotationRows(false);

    m_pVideo = new QWidget(this);
    m_pVideo->setFixedSize(375, 300);
    m_pVideo->setAutoFillBackground(true);
    QPalette palette = m_pVideo->palette();
    palette.setColor(QPalette::Window, QColor(100, 100, 100));
    palette.setColor(QPalette::WindowText, Qt::black);
    m_pVideo->setPalette(palette);
    m_preview.setPanel(m_pVideo);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(10, 10, 10, 10);
    body->addLayout(column);
    body->addSpacing(20);
    body->addWidget(m_pVideo, 0, Qt::AlignTop);
    body->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pInfo);
    layout->addLayout(body);
    layout->addStretch();

    connect(this, &ImageControl::previewRequest, this, &ImageControl::doPreview);
    connect(m_pChannel, &QComboBox::currentIndexChanged, this,
            &ImageControl::OnChannelComboxChange);
    // The flip boxes are connected to clicked, which setChecked does not emit, so loading a record
    // never starts a save through them.
    connect(m_pLensFlip, &QCheckBox::clicked, this, &ImageControl::doLensFlipClicked);
    connect(m_pAngleFlip, &QCheckBox::clicked, this, &ImageControl::doAngleFlipClicked);
    // currentIndexChanged also fires when the program sets the index. The five combos connected
    // here therefore go through immediateSave, which tells a load from the operator's choice.
    connect(m_combos[NoiseField], &QComboBox::currentIndexChanged, this,
            &ImageControl::On3DNoiseComChanged);
    connect(m_combos[WdrField], &QComboBox::currentIndexChanged, this,
            &ImageControl::OnWDRComChanged);
    connect(m_combos[WhiteBalanceField], &QComboBox::currentIndexChanged, this,
            &ImageControl::OnWBComChanged);
    connect(m_combos[DefogField], &QComboBox::currentIndexChanged, this,
            &ImageControl::OnDefogModeChanged);
    connect(m_combos[RotationField], &QComboBox::currentIndexChanged, this,
            &ImageControl::OnAngleTradChanged);
}

// The order is part of the record format: on a recorder the stored code is the place in this list
// plus one, from 1 for 1/20000 to 27 for 1/5. Inserting or moving an entry would change the
// meaning of stored values.
QStringList ImageControl::shutterList()
{
    return {QStringLiteral("1/20000"), QStringLiteral("1/12000"), QStringLiteral("1/10000"),
            QStringLiteral("1/5000"),  QStringLiteral("1/2500"),  QStringLiteral("1/1500"),
            QStringLiteral("1/1000"),  QStringLiteral("1/700"),   QStringLiteral("1/600"),
            QStringLiteral("1/500"),   QStringLiteral("1/480"),   QStringLiteral("1/360"),
            QStringLiteral("1/300"),   QStringLiteral("1/250"),   QStringLiteral("1/240"),
            QStringLiteral("1/200"),   QStringLiteral("1/180"),   QStringLiteral("1/150"),
            QStringLiteral("1/120"),   QStringLiteral("1/100"),   QStringLiteral("1/60"),
            QStringLiteral("1/50"),    QStringLiteral("1/30"),    QStringLiteral("1/25"),
            QStringLiteral("1/15"),    QStringLiteral("1/8"),     QStringLiteral("1/5")};
}

ComboBox *ImageControl::combo(Field field) const
{
    return m_combos[field];
}

Slider *ImageControl::slider(Field field) const
{
    return m_sliders[field];
}

CheckBox *ImageControl::flip(Field field) const
{
    return field == LensFlipField ? m_pLensFlip
                                  : field == AngleFlipField ? m_pAngleFlip : nullptr;
}

// Decides where the record lives and how it is read and sent. Device type 3 or any nonzero hybrid
// kind counts as a recorder, and this is tested first; without device information the hybrid kind
// is taken as 0.
ImageControl::Form ImageControl::form() const
{
    const int hybrid = m_pDeviceInfo ? m_pDeviceInfo->facts().hybridKind : 0;
    if (m_deviceType == 3 || hybrid != 0)
        return Recorder;
    return isMakerCamera() ? MakerCamera : OtherCamera;
}

int ImageControl::channelCapacity() const
{
    return PageChannels::cappedCount(m_channelCount, "ImageControl");
}

// Hands out a copy, so a change reaches the store only when the caller writes it back. On a camera
// the channel is ignored; on a recorder a channel out of range gives an empty record.
ByteRecord ImageControl::record(int channel) const
{
    if (form() != Recorder)
        return m_single;
    if (channel < 0 || channel >= MaxChannels)
        return ByteRecord();
    return ByteRecord::fromBytes(m_array.mid(channel * RecordSize, RecordSize));
}

// Refilling puts the list back to index 0, so this has to run before loadRecord sets the stored
// scene. Signals are blocked because neither step is an edit.
void ImageControl::fillSceneCombo(bool threeItems)
{
    ComboBox *scene = m_combos[SceneField];
    const QSignalBlocker blocker(scene);
    scene->clear();
    for (int id : {1811, 1812, 1818})
        scene->addItem(getText(id));
    if (!threeItems)
        scene->addItem(getText(1819));
    scene->setCurrentIndex(0);
}

// The strength row depends on two things: the defog row must be in use and its combo must stand at
// index 2. Showing the defog row alone does not bring the strength back.
void ImageControl::showRotationRows(bool shown)
{
    m_pRotationLabel->setVisible(shown);
    m_combos[RotationField]->setVisible(shown);
    m_rows[DefogField]->setVisible(shown);
    if (!shown)
        m_rows[DefogStrengthField]->hide();
    else
        m_rows[DefogStrengthField]->setVisible(m_combos[DefogField]->currentIndex() == 2);
}

quint32 ImageControl::paramId() const
{
    return form() == OtherCamera ? quint32(OtherCameraParamId) : quint32(RecorderParamId);
}

// The list may leave channels out, so the item is the channel number kept as item data, not the
// list index. If a recorder's list starts at channel 4, index 0 gives item 4. With no valid index
// the result is 0.
int ImageControl::shownItem() const
{
    if (form() == OtherCamera)
        return RecordEdits::Header;
    if (form() == MakerCamera)
        return 0;
    return m_shown >= 0 && m_shown < m_pChannel->count() ? m_pChannel->itemData(m_shown).toInt()
                                                          : 0;
}

// The controls are bound to the shown item and not to a fixed channel, so one set of bindings
// serves the whole recorder; showItem then says which record they stand for.
void ImageControl::bindInputs()
{
    const quint32 id = paramId();
    const int item = RecordEdits::ShownItem;
    edits().addSelector(m_pChannel);
    // The index runs over byte offsets, and the offsets without a control are skipped. This also
    // reaches the rotation combo, which is in neither table. The shutter is bound apart because it
    // takes four bytes.
    for (int field = 0; field < 40; ++field) {
        if (m_combos[field])
            bindField(m_combos[field], id, item, {field, 1}, RecordEdits::Kind::List);
        if (m_sliders[field])
            bindField(m_sliders[field], id, item, {field, 1}, RecordEdits::Kind::Level);
    }
    bindField(m_pLensFlip, id, item, {LensFlipField, 1}, RecordEdits::Kind::Flag);
    bindField(m_pAngleFlip, id, item, {AngleFlipField, 1}, RecordEdits::Kind::Flag);
    bindField(m_pShutter, id, item, {ShutterField, 4}, RecordEdits::Kind::List);
    edits().showItem(id, shownItem());
}

void ImageControl::initControls()
{
    bindInputs();
    {
        const QSignalBlocker blocker(m_pChannel);
        m_pChannel->clear();
        // A provisional list of the channels up to the capacity. On a recorder, a successful read
        // replaces it with the channels found usable.
        for (int n = 0; n < channelCapacity(); ++n)
            m_pChannel->addItem(PageChannels::channelText(n), n);
        m_pChannel->setCurrentIndex(0);
    }
    for (const ComboRow &r : kComboRows) {
        // The defog list is filled further down, with its signals on.
        if (r.field == DefogField)
            continue;
        ComboBox *c = m_combos[r.field];
        const QSignalBlocker blocker(c);
        c->clear();
        for (int id : r.items)
            c->addItem(getText(id));
        c->setCurrentIndex(0);
    }
    {
        const QSignalBlocker blocker(m_pShutter);
        m_pShutter->clear();
        m_pShutter->addItems(shutterList());
        m_pShutter->setCurrentIndex(0);
    }
    // Filled with signals on: their slots only note index 0 and hide the strength row.
    m_combos[RotationField]->clear();
    m_combos[RotationField]->addItems({QStringLiteral("0"), QStringLiteral("90"),
                                       QStringLiteral("180"), QStringLiteral("270")});
    m_combos[DefogField]->clear();
    for (int id : {1493, 162, 1816})
        m_combos[DefogField]->addItem(getText(id));
    // This settles the rows for a camera. On a recorder switchChannelRecord decides again for each
    // channel.
    showRotationRows(m_deviceType == 4 && isMakerCamera());
}

int ImageControl::queryParam()
{
    return query(false);
}

int ImageControl::queryDefaultParam()
{
    const int result = query(true);
    if (result == 0)
        PageChannels::postModified(this);
    return result;
}

// A failed read clears m_queryOk, which makes setParam refuse to send, and disables the page.
// finishLoad sets both again after a good read.
int ImageControl::query(bool defaults)
{
    const int result = form() == Recorder ? queryRecorder(defaults) : queryCamera(defaults);
    if (result != 0) {
        m_queryOk = false;
        setEnabled(false);
    }
    return result;
}

int ImageControl::queryRecorder(bool defaults)
{
    // Cleared first, so a channel the device does not fill in reads as zeros and not as values
    // from the previous read.
    m_array.fill('\0');
    const ParamSelector selector = PageChannels::selectorFor();
    ParamQueryExRequest request;
    request.paramId = RecorderParamId;
    request.selector = &selector;
    request.items = m_array.data();
    request.itemSize = RecordSize;
    request.itemCount = quint32(channelCapacity());
    const int result = defaults ? QKVAdapterQueryDefaultParamEx(m_loginHandle, &request)
                                : QKVAdapterQueryParamEx(m_loginHandle, &request);
    if (result != 0)
        return result;
    // The edit tracking gets the records as read before the controls are touched. Only the
    // channels asked for are passed, not the whole array.
    edits().setReadItems(RecorderParamId, m_array.left(channelCapacity() * RecordSize),
                         RecordSize);
    listRecorderChannels();
    finishLoad(defaults);
    return 0;
}

// Rebuilds the list from the status table, keeping the channel that was shown if it can still be
// set up. Must run before finishLoad, which loads whatever is selected here. Signals are blocked
// so that selecting does not store the controls into a record.
void ImageControl::listRecorderChannels()
{
    const QSignalBlocker blocker(m_pChannel);
    const int noted = m_shown >= 0 && m_shown < m_pChannel->count()
        ? m_pChannel->itemData(m_shown).toInt()
        : 0;
    m_pChannel->clear();
    m_channelMask = 0;
    // A hybrid recorder as the frame counts one: an NVR also reports the IP-channel nibble.
    const bool hybrid = m_pDeviceInfo && m_deviceType != 3
        && m_pDeviceInfo->facts().hybridKind == 1;
    const int analog = m_pDeviceInfo ? int(m_pDeviceInfo->info.analogCount) : 0;
    int fallback = -1;
    // Without a status table the count is 0: the list stays empty and nothing is selected.
    const int count = qMin(channelCapacity(),
                           m_channelStatusTable ? int(m_channelStatusTable->size()) : 0);
    for (int n = 0; n < count; ++n) {
        const KVChannelStatus &status = (*m_channelStatusTable)[n];
        if (status.state != 2)
            continue;
        if (hybrid && n < analog)
            continue;
        // IP channels are numbered from the end of the analog ones, while the item data keeps the
        // real channel. With 4 analog channels, n = 5 is labelled with the text for index 1 and
        // carries 5.
        const QString text = hybrid ? getText(527) + QLatin1Char(' ')
                + PageChannels::channelText(n - analog)
                                    : PageChannels::channelText(n);
        m_pChannel->addItem(text, n);
        if (status.ability & 0x800) {
            // A channel without this ability bit is still listed, but its mask bit stays clear and
            // OnChannelComboxChange turns it down. The shifted one is 64 bits wide because a plain
            // int could not reach the higher channels.
            m_channelMask |= quint64(1) << n;
            if (fallback < 0)
                fallback = m_pChannel->count() - 1;
        }
    }
    const int notedItem = m_pChannel->findData(noted);
    // The noted channel wins if its mask bit is set; otherwise the first channel with the bit is
    // taken. Channels 2 and 5 with the bit give mask 36: for noted 5, 36 >> 5 is 1 and it stays;
    // for noted 3 the bit is 0 and channel 2 is chosen. With no such channel the index is -1.
    m_pChannel->setCurrentIndex((m_channelMask >> noted) & 1 ? notedItem : fallback);
    // The old index means nothing in the new list, and must not be used to store controls into a
    // record.
    m_shown = -1;
}

// Both kinds of camera deliver the record through copyImageRecord, one as an item and the other as
// a header. m_single is emptied first, so nothing of an earlier read is left in it.
int ImageControl::queryCamera(bool defaults)
{
    m_single.clear();
    int result = 0;
    ParamQueryRequest request;
    request.user = this;
    if (form() == MakerCamera) {
        // The request only points to the selector, so the query has to be made inside this block.
        const ParamSelector selector = PageChannels::selectorFor();
        request.paramId = RecorderParamId;
        request.selector = const_cast<ParamSelector *>(&selector);
        request.itemSize = RecordSize;
        request.itemCallback = &ImageControl::copyImageRecord;
        result = defaults ? QKVAdapterQueryDefaultParam(m_loginHandle, &request)
                          : QKVAdapterQueryParam(m_loginHandle, &request);
    } else {
        quint8 selector[24] = {};
        selector[0] = 24;
        request.paramId = OtherCameraParamId;
        request.selector = selector;
        request.headerSize = RecordSize;
        request.headerCallback = &ImageControl::copyImageRecord;
        result = defaults ? QKVAdapterQueryDefaultParam(m_loginHandle, &request)
                          : QKVAdapterQueryParam(m_loginHandle, &request);
    }
    if (result != 0)
        return result;
    edits().setRead(paramId(), shownItem(), m_single.bytes());
    finishLoad(defaults);
    return 0;
}

// Runs as a plain callback, with the page passed in as user. The data must hold at least
// RecordSize bytes, as that many are copied without a check.
void ImageControl::copyImageRecord(const void *data, void *user)
{
    auto *page = static_cast<ImageControl *>(user);
    // Every item lands in the one record: the last one wins.
    page->m_single.assign(QByteArray(static_cast<const char *>(data), RecordSize));
}

// Puts a fresh read on screen. A recorder switches without storing, since the controls still hold
// old values that would overwrite the record just read. m_queryOk is set only here, which opens
// the way for setParam.
void ImageControl::finishLoad(bool defaults)
{
    Q_UNUSED(defaults)
    if (form() == Recorder)
        switchChannelRecord(m_pChannel->currentIndex(), false, true);
    else
        loadRecord(m_single);
    // With no channel chosen an edit would have no record to go to: the inputs wait for one.
    enableInputs(form() != Recorder || m_pChannel->currentIndex() >= 0);
    m_queryOk = true;
    emit previewRequest();
    RemoteConfig::setPageReady(true);
    setEnabled(true);
}

// Moves the controls between records. With item 0 on show and item 2 chosen, a storing switch
// encodes the controls into the record of item 0, loads that of item 2 and sets m_shown to 2.
// Called with m_shown itself it stores and reloads the same channel, as setParam does. A negative
// index changes nothing.
void ImageControl::switchChannelRecord(int index, bool store, bool load)
{
    if (index < 0)
        return;
    if (store && m_shown >= 0 && m_shown < m_pChannel->count()) {
        update();
        const int channel = m_pChannel->itemData(m_shown).toInt();
        // Starts from the stored record, so the bytes that have no control survive the encoding.
        ByteRecord r = record(channel);
        storeRecord(r);
        std::memcpy(m_array.data() + channel * RecordSize, r.constData(), RecordSize);
    }
    if (load) {
        const int channel = m_pChannel->itemData(index).toInt();
        const bool kind2 = m_channelStatusTable && channel < m_channelStatusTable->size()
            && (*m_channelStatusTable)[channel].encodeOptions == 2;
        // The rows and the scene list depend on the channel, so they are set up before its values
        // are loaded. Otherwise the stored scene would be lost when the list is refilled.
        showRotationRows(kind2);
        fillSceneCombo(kind2);
        edits().showItem(RecorderParamId, channel);
        loadRecord(record(channel));
        enableInputs(true);
    }
    // Updated last, because the storing step above needs the index of the channel being left.
    m_shown = index;
}

void ImageControl::enableInputs(bool on)
{
    for (const RecordEdits::Binding &b : edits().bindings()) {
        if (b.input)
            b.input->setEnabled(on);
    }
}

void ImageControl::loadRecord(const ByteRecord &r)
{
    // Noted first: the combos' slots below then see no change and save nothing.
    m_memo[NoiseMemo] = r.u8(NoiseField);
    m_memo[WdrMemo] = r.u8(WdrField);
    m_memo[WbMemo] = r.u8(WhiteBalanceField);
    m_memo[DefogMemo] = r.u8(DefogField);
    m_memo[RotationMemo] = r.u8(RotationField);
    // Covers the values the memos cannot: if a stored byte has no item, the combo may report
    // another index than the one noted, and the flag makes immediateSave note that instead of
    // saving it. The slots still run, so the dependent rows follow the record.
    m_loading = true;
    for (int field = 0; field < 40; ++field) {
        if (m_combos[field])
            FormKit::showValue(m_combos[field], r.u8(field));
        if (m_sliders[field])
            m_sliders[field]->setValue(r.u8(field));
    }
    // Only a stored 1 ticks a flip box; any other value shows as off.
    m_pLensFlip->setChecked(r.u8(LensFlipField) == 1);
    m_pAngleFlip->setChecked(r.u8(AngleFlipField) == 1);
    m_loading = false;
    loadShutter(r);
}

// A camera's value goes straight to the list that initControls filled. A recorder uses codes from
// 1, so its list is rebuilt with them as item data.
void ImageControl::loadShutter(const ByteRecord &r)
{
    const quint32 shutter = r.u32(ShutterField);
    if (form() != Recorder) {
        FormKit::showValue(m_pShutter, int(shutter));
        return;
    }
    const QSignalBlocker blocker(m_pShutter);
    m_pShutter->clear();
    const QStringList list = shutterList();
    // The code is the place plus one: 1/10000 at k = 2 carries 3.
    for (int k = 0; k < list.size(); ++k)
        m_pShutter->addItem(list[k], k + 1);
    // Zero is not a code in the list. It shows as no selection if the unset byte is 1, and
    // otherwise as the first entry.
    if (shutter == 0)
        m_pShutter->setCurrentIndex(r.u8(ShutterUnsetField) == 1 ? -1 : 0);
    else
        FormKit::showCode(m_pShutter, int(shutter));
}

void ImageControl::storeRecord(ByteRecord &r)
{
    // Only the fields the operator changed leave the record at Save (RecordEdits): a value
    // the controls cannot show (past a list or a slider's range) stays as the device sent it.
    encodeInto(r);
}

// The reverse of loadRecord, with the same offsets; bytes without a control are left alone. On a
// recorder a negative shutter code is raised to 0, since -1 cast to unsigned would be stored as
// 4294967295.
void ImageControl::encodeInto(ByteRecord &r) const
{
    for (int field = 0; field < 40; ++field) {
        if (m_combos[field])
            r.setU8(field, quint8(FormKit::valueOf(m_combos[field])));
        if (m_sliders[field])
            r.setU8(field, quint8(m_sliders[field]->value()));
    }
    r.setU8(LensFlipField, m_pLensFlip->isChecked() ? 1 : 0);
    r.setU8(AngleFlipField, m_pAngleFlip->isChecked() ? 1 : 0);
    if (form() == Recorder)
        r.setU32(ShutterField, quint32(qMax(0, FormKit::codeOf(m_pShutter))));
    else
        r.setU32(ShutterField, quint32(FormKit::valueOf(m_pShutter)));
}

int ImageControl::setParam()
{
    // A page that never read the device has nothing of the device's to send back.
    if (!m_pDeviceInfo || !m_queryOk)
        return 1;
    if (form() == Recorder) {
        // The channel on show may have changes that are only in the controls, so they are put into
        // m_array before it is sent. Channels left earlier were stored when the operator switched
        // away.
        switchChannelRecord(m_shown, true, true);
        return sendItemEdits(RecorderParamId, &m_array, RecordSize, channelCapacity());
    }
    // The edits go into a copy. For the maker's camera m_single takes it over only when the send
    // succeeds.
    ByteRecord working = m_single;
    storeRecord(working);
    int result = 0;
    if (form() == MakerCamera) {
        result = sendEdits(RecorderParamId, nullptr, working.data(), RecordSize, 1);
        if (result == 0)
            m_single = working;
    } else {
        result = sendHeaderEdits(OtherCameraParamId, working, &m_single);
    }
    // Reloads from the kept record, so after a failed send to the maker's camera the controls
    // return to the values it had before.
    loadRecord(m_single);
    return result;
}

// Does nothing while a preview runs. doPreview has no such check, so a caller that changes the
// channel stops the old one first.
void ImageControl::startPreview()
{
    if (!m_preview.running())
        doPreview();
}

void ImageControl::stopPreview()
{
    m_preview.stop(m_loginHandle);
}

void ImageControl::doPreview()
{
    const QVariant data = m_pChannel->currentData();
    // With nothing selected the preview falls back to channel 0.
    const int channel = data.isValid() ? data.toInt() : 0;
    m_preview.start(m_loginHandle, channel,
                    PagePreview::imageStream(m_channelStatusTable, channel), nullptr);
}

// Accepts only channels whose mask bit is set. For others it goes back to the shown channel and
// tells the operator, counting from 1.
void ImageControl::OnChannelComboxChange()
{
    const int index = m_pChannel->currentIndex();
    const int channel = m_pChannel->itemData(index).toInt();
    // The order of the tests matters: a channel of MaxChannels or more is turned down before it is
    // used as a shift distance.
    if (index < 0 || channel >= MaxChannels || !((m_channelMask >> channel) & 1)) {
        {
            // Without the blocker, setting the index back would call this slot again.
            const QSignalBlocker blocker(m_pChannel);
            m_pChannel->setCurrentIndex(m_shown);
        }
        const QString text = getText(1487) + QString::number(channel + 1) + QLatin1Char(' ')
            + getText(1752);
        if (RemoteConfigPages *pages = Model_ServiceLocator::getRemoteConfigPages())
            pages->showToast(text);
        return;
    }
    stopPreview();
    doPreview();
    // Stores the controls first, so unsaved changes to the channel being left stay in m_array and
    // go out with the next save.
    switchChannelRecord(index, true, true);
}

void ImageControl::saveNow()
{
    // The save goes through the frame's own slot. On a page outside such a frame the cast gives
    // null and nothing is saved.
    if (auto *frame = qobject_cast<RemoteSetWidget *>(RemoteConfig::frameOf(this)))
        frame->paramSetSlot();
}

void ImageControl::doLensFlipClicked()
{
    saveNow();
}

void ImageControl::doAngleFlipClicked()
{
    saveNow();
}

// Saves as soon as the operator picks another item. The memo holds the last index known for the
// combo, with -1 for none yet. With memo 0, choosing 2 saves and notes 2; a further report of 2
// does nothing.
void ImageControl::immediateSave(Remembered memo, int index)
{
    // Loading a record is the program's doing, even where a value has no item to show.
    if (m_loading || m_memo[memo] == -1) {
        m_memo[memo] = index;
        return;
    }
    if (m_memo[memo] == index)
        return;
    // The list's own edit is noted after this slot runs: note it first, for this save.
    static const Field memoFields[MemoCount] = {NoiseField, WdrField, WhiteBalanceField,
                                                DefogField, RotationField};
    // memoFields is indexed by the memo, so its order has to follow the Remembered values;
    // otherwise the wrong combo would be marked as edited.
    noteInputEdited(m_combos[memoFields[memo]]);
    saveNow();
    m_memo[memo] = index;
}

void ImageControl::On3DNoiseComChanged(int index)
{
    // Index 2 is text 1816, the one noise mode with a level to set.
    m_rows[NoiseLevelField]->setVisible(index == 2);
    immediateSave(NoiseMemo, index);
}

void ImageControl::OnWDRComChanged(int index)
{
    m_rows[WdrLevelField]->setVisible(index == 1);
    immediateSave(WdrMemo, index);
}

void ImageControl::OnWBComChanged(int index)
{
    // The three colour sliders belong to index 1, text 1816; the other white balance modes hide
    // them.
    for (int field : {RedField, GreenField, BlueField})
        m_rows[field]->setVisible(index == 1);
    immediateSave(WbMemo, index);
}

void ImageControl::OnDefogModeChanged(int index)
{
    // isVisibleTo asks whether the defog row would show once the page does. A plain isVisible is
    // false while the page itself is hidden, and the strength row would then stay away after a
    // load in the background.
    m_rows[DefogStrengthField]->setVisible(index == 2 && m_rows[DefogField]->isVisibleTo(this));
    immediateSave(DefogMemo, index);
}

void ImageControl::OnAngleTradChanged(int index)
{
    immediateSave(RotationMemo, index);
}
