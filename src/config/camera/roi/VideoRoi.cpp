/*
 * Reads one record per stream, shows one region of one record in the inputs and on the video, and
 * sends the edited records back. The stream and region indexes name what is on screen: a selector
 * slot stores the inputs under the old indexes, then moves its index and shows the new region, and
 * a save does the same store first. Mouse events on the video panel drive the rectangle editor,
 * and the preview's overlay callback draws the editor's rectangle. A save is refused until a query
 * has succeeded.
 */
#include "VideoRoi.h"

#include "ComboBox.h"
#include "FormKit.h"
#include "LanguageTable.h"
#include "LineEdit.h"
#include "PageChannels.h"
#include "PageProtocol.h"
#include "QKVAdapter.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

const QColor kRegionColour(255, 0, 0, 125);

QWidget *labelledRow(QWidget *parent, int textId, QWidget *control)
{
    auto *w = new QWidget(parent);
    auto *layout = new QHBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(getText(textId), w);
    label->setFixedSize(120, 23);
    control->setParent(w);
    control->setFixedSize(150, 23);
    layout->addWidget(label);
    layout->addWidget(control);
    layout->addStretch();
    return w;
}

void fill(QComboBox *combo, const QStringList &items)
{
    combo->clear();
    combo->addItems(items);
    combo->setCurrentIndex(0);
}

QStringList texts(std::initializer_list<int> ids)
{
    QStringList out;
    for (int id : ids)
        out << getText(id);
    return out;
}

QStringList numbers(int count)
{
    QStringList out;
    for (int n = 1; n <= count; ++n)
        out << QString::number(n);
    return out;
}

} // namespace

VideoRoi::VideoRoi(QWidget *parent)
    : ParamDlg(parent)
    , m_preview(this)
{
    setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    m_pStream = new ComboBox(this);
    m_pRegion = new ComboBox(this);
    m_pEnable = new ComboBox(this);
    m_pMode = new ComboBox(this);
    m_pLevel = new ComboBox(this);
    m_pValue = new LineEdit(this);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(labelledRow(this, 2082, m_pStream));
    column->addWidget(labelledRow(this, 2083, m_pRegion));
    column->addWidget(labelledRow(this, 2084, m_pEnable));
    column->addWidget(labelledRow(this, 2085, m_pMode));
    column->addWidget(labelledRow(this, 2086, m_pLevel));
    column->addWidget(labelledRow(this, 2087, m_pValue));
    column->addStretch();

    m_pVideo = new QWidget(this);
    m_pVideo->setFixedSize(375, 300);
    m_pVideo->setAutoFillBackground(true);
    QPalette palette = m_pVideo->palette();
    palette.setColor(QPalette::Window, QColor(100, 100, 100));
    palette.setColor(QPalette::WindowText, Qt::black);
    m_pVideo->setPalette(palette);
    // Mouse events arrive at the panel and not at the page, so the page listens to them through a
    // filter.
    m_pVideo->installEventFilter(this);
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

    // Connected before the lists are filled: initControls relies on these slots to bring both
    // indexes from -1 to 0.
    connect(m_pStream, &QComboBox::currentIndexChanged, this, &VideoRoi::OnSteamTypeChanged);
    connect(m_pRegion, &QComboBox::currentIndexChanged, this, &VideoRoi::OnRegionIDChanged);
    connect(this, &VideoRoi::previewRequest, this, &VideoRoi::doPreview);
    // The selectors choose what is shown and hold no value of the record, so they are registered
    // apart from the bound fields.
    edits().addSelector(m_pStream);
    edits().addSelector(m_pRegion);
    bindRegion();
}

// The offsets follow the region index, so the binding must be renewed whenever that changes.
// Region 2 starts at 8 + 24 * 2 = 56, which puts the three lists at 57 to 59, the number at 60 and
// the box at 64 to 79. The eighth region ends at byte 200, the record's size.
void VideoRoi::bindRegion()
{
    const int at = regionOffset();
    const int item = RecordEdits::ShownItem;
    bindField(m_pEnable, ParamId, item, {at + 1, 1}, RecordEdits::Kind::List);
    bindField(m_pMode, ParamId, item, {at + 2, 1}, RecordEdits::Kind::List);
    bindField(m_pLevel, ParamId, item, {at + 3, 1}, RecordEdits::Kind::List);
    bindNumber(m_pValue, ParamId, item, {at + 4, 1}, 0, 255);
    // The region's box, drawn on the video.
    bindField(m_pVideo, ParamId, item, {at + 8, 16}, RecordEdits::Kind::Area);
}

QComboBox *VideoRoi::streamCombo() const
{
    return m_pStream;
}

QComboBox *VideoRoi::regionCombo() const
{
    return m_pRegion;
}

QWidget *VideoRoi::videoPanel() const
{
    return m_pVideo;
}

QSize VideoRoi::panelSize() const
{
    return m_pVideo->size();
}

void VideoRoi::initControls()
{
    // The two selectors' slots run once here and show stream 0, region 0.
    fill(m_pStream, texts({254, 704, 316}));
    fill(m_pRegion, numbers(RegionCount));
    fill(m_pEnable, texts({1493, 1494}));
    fill(m_pMode, texts({2080, 2081}));
    fill(m_pLevel, numbers(6));
    // The level list shows the record's values 1 to 6.
    for (int k = 0; k < m_pLevel->count(); ++k)
        m_pLevel->setItemData(k, k + 1);
}

// A static function because the adapter takes a plain callback; the user pointer is the page that
// queryParam passed. Each call copies one record, so the position in m_records follows the order
// of delivery and is later used as the stream index.
void VideoRoi::appendRoiRecord(const void *data, void *user)
{
    if (!data || !user)
        return;
    auto *page = static_cast<VideoRoi *>(user);
    page->m_records.append(
        ByteRecord::fromBytes(QByteArray(static_cast<const char *>(data), RecordSize)));
}

int VideoRoi::queryParam()
{
    m_records.clear();
    ParamSelector selector = {};
    selector.size = sizeof(ParamSelector);
    // The value 7 sets the three lowest bits, matching the three entries of the stream list.
    selector.mask[0] = StreamMask;
    ParamQueryRequest request;
    request.paramId = ParamId;
    request.selector = &selector;
    request.itemSize = RecordSize;
    request.itemCallback = &VideoRoi::appendRoiRecord;
    request.user = this;
    const int result = QKVAdapterQueryParam(m_loginHandle, &request);
    // Records delivered before the failure are dropped as well, and the cleared flag makes
    // setParam return without sending anything.
    if (result != 0) {
        m_records.clear();
        m_queryOk = false;
        setEnabled(false);
        return result;
    }
    // The edit tracker gets the bytes as read, before the controls can change any of them.
    edits().setReadItems(ParamId, PageChannels::joined(m_records), RecordSize);
    // An index already chosen is kept, so a refresh stays on the same stream and region.
    if (m_stream < 0)
        m_stream = 0;
    if (m_region < 0)
        m_region = 0;
    {
        // Without the blockers the selector slots would run and store the inputs' old contents
        // into the records just read.
        const QSignalBlocker streamBlock(m_pStream);
        const QSignalBlocker regionBlock(m_pRegion);
        m_pStream->setCurrentIndex(m_stream);
        m_pRegion->setCurrentIndex(m_region);
    }
    showRegion();
    m_queryOk = true;
    emit previewRequest();
    RemoteConfig::setPageReady(true);
    setEnabled(true);
    return 0;
}

int VideoRoi::setParam()
{
    // Nothing of the device's is known before a query succeeded: nothing to send back.
    if (!m_pDeviceInfo || !m_loginHandle || !m_queryOk)
        return 1;
    if (!checkEdits())
        return SaveRefused;
    // Regions left through a selector are already in the records; the one still on screen is not,
    // so it has to be stored before sending.
    storeRegion();
    return PageChannels::saveRecords(this, ParamId, nullptr, m_records);
}

// The device may deliver fewer records than the stream list has entries. With two records and
// stream 2 chosen this is false, and both showing and storing do nothing.
bool VideoRoi::hasShownRecord() const
{
    return m_stream >= 0 && m_region >= 0 && m_region < RegionCount
        && m_stream < m_records.size();
}

void VideoRoi::showRegion()
{
    if (!hasShownRecord())
        return;
    const ByteRecord &r = m_records[m_stream];
    const int at = regionOffset();
    // The tracker is moved to the stream's item first, then the inputs are bound again at the
    // region's offsets, and only after that are the values shown.
    edits().showItem(ParamId, m_stream);
    bindRegion();
    FormKit::showValue(m_pEnable, r.u8(at + 1));
    FormKit::showValue(m_pMode, r.u8(at + 2));
    // The level uses the code pair showCode and codeOf, which fits the item data set in
    // initControls: there the value 1 belongs to row 0.
    FormKit::showCode(m_pLevel, r.u8(at + 3));
    m_pValue->setText(QString::number(r.u8(at + 4)));
    RoiGeometry::GridBox box;
    box.x = r.i32(at + 8);
    box.y = r.i32(at + 12);
    box.width = r.i32(at + 16);
    box.height = r.i32(at + 20);
    m_editor.load(box, panelSize());
    m_preview.repaint(m_loginHandle);
}

void VideoRoi::storeRegion()
{
    if (!hasShownRecord())
        return;
    // The panel's rounding and the lists cannot show every value: only what the operator
    // changed leaves the record at Save.
    encodeRegion(m_records[m_stream]);
}

// Writes to the same offsets that showRegion reads, so the two must change together. The box comes
// from the editor's rectangle and is written even when nobody touched it, so a held x of 352 may
// turn into 351 in this copy.
void VideoRoi::encodeRegion(ByteRecord &r) const
{
    const int at = regionOffset();
    r.setU8(at + 1, quint8(FormKit::valueOf(m_pEnable)));
    r.setU8(at + 2, quint8(FormKit::valueOf(m_pMode)));
    // A negative code is stored as 0; cast directly, -1 would become 255.
    r.setU8(at + 3, quint8(qMax(0, FormKit::codeOf(m_pLevel))));
    bool ok = false;
    const int value = m_pValue->text().trimmed().toInt(&ok);
    // Text that is not a number is stored as 0.
    r.setU8(at + 4, quint8(ok ? value & 0xFF : 0));
    const RoiGeometry::GridBox box = RoiGeometry::store(m_editor.rect, panelSize());
    r.setI32(at + 8, box.x);
    r.setI32(at + 12, box.y);
    r.setI32(at + 16, box.width);
    r.setI32(at + 20, box.height);
}

void VideoRoi::OnSteamTypeChanged(int index)
{
    // A value the field cannot hold keeps its region on screen until it is put right.
    if (!checkEdits()) {
        // Putting the old entry back changes the index again; the blocker keeps this slot from
        // being entered a second time.
        const QSignalBlocker blocker(m_pStream);
        m_pStream->setCurrentIndex(m_stream);
        return;
    }
    // The store must come before the index changes, or the old stream's inputs would be written
    // into the new stream's record.
    storeRegion();
    m_stream = index;
    showRegion();
}

void VideoRoi::OnRegionIDChanged(int index)
{
    if (!checkEdits()) {
        const QSignalBlocker blocker(m_pRegion);
        m_pRegion->setCurrentIndex(m_region);
        return;
    }
    // Same order as for the stream: the region index is part of each offset the store writes to.
    storeRegion();
    m_region = index;
    showRegion();
}

// Leaves a running preview alone, whereas previewRequest reaches doPreview without this check.
void VideoRoi::startPreview()
{
    if (!m_preview.running())
        doPreview();
}

void VideoRoi::stopPreview()
{
    m_preview.stop(m_loginHandle);
}

void VideoRoi::doPreview()
{
    m_preview.start(m_loginHandle, 0, PagePreview::Stream{1, 8}, &VideoRoi::drawRoiCallback);
}

int VideoRoi::drawRoiCallback(QPainter *dc, int, int, void *user, int, int)
{
    // The cast goes through QObject because the page has two base classes, and a void pointer must
    // first return to the type it was made from.
    auto *page = static_cast<VideoRoi *>(static_cast<QObject *>(user));
    if (!dc || !page || !page->m_preview.running())
        return 0;
    const RoiGeometry::Rect &r = page->m_editor.rect;
    // Only an exact zero is skipped: during a drag up or to the left the sizes are negative until
    // the release turns the rectangle round.
    if (r.width() == 0 || r.height() == 0)
        return 0;
    dc->save();
    dc->setPen(QPen(kRegionColour, 1));
    dc->setBrush(kRegionColour);
    dc->drawRect(QRect(r.left, r.top, r.width(), r.height()));
    dc->restore();
    return 0;
}

// The result is false for every event, so the panel still handles its own mouse events after the
// editor has seen them.
bool VideoRoi::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_pVideo)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        // Grabbing the existing rectangle counts as an edit at once, even if no move follows. A
        // press that starts a new rectangle is not noted until its release.
        if (m_editor.press(at)) {
            noteInputEdited(m_pVideo);
            PageChannels::postModified(this);
            m_preview.repaint(m_loginHandle);
        }
        break;
    }
    // Moves only repaint; the edit is noted at the press for an existing rectangle and at the
    // release for a new one.
    case QEvent::MouseMove:
        m_editor.move(static_cast<QMouseEvent *>(event)->position().toPoint(), panelSize());
        m_preview.repaint(m_loginHandle);
        break;
    case QEvent::MouseButtonRelease:
        if (m_editor.release()) {
            noteInputEdited(m_pVideo);
            PageChannels::postModified(this);
        }
        m_preview.repaint(m_loginHandle);
        break;
    default:
        break;
    }
    return false;
}
