/*
 * Lets the operator draw rectangular masks over a channel's live picture and keeps them, with an
 * on/off flag, in one record per channel. Mouse events on the preview change m_shapes, in preview
 * pixels; syncZones converts between these and the records' 704 by 576 units when the channel
 * changes or the page is saved or copied. The draw callback paints the shapes and the band being
 * dragged, each under its own lock. initControls must run before query, and m_previous names the
 * list entry that the box and shapes belong to.
 */
#include "PrivacyZonePage.h"

#include "EnterKey.h"
#include "CheckBox.h"
#include "CopyWidget.h"
#include "KvComboBox.h"
#include "LanguageTable.h"
#include "Model_MsgHelper.h"
#include "Model_ServiceLocator.h"
#include "PageChannels.h"
#include "PageProtocol.h"
#include "QKVAdapter.h"
#include "RemoteConfigPages.h"
#include "VexaLog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <atomic>
#include <cmath>

namespace {

// One flag for all instances of the page, so that code without a page pointer can ask. It is
// atomic because the asking thread need not be the page's.
std::atomic<bool> s_privacyPreviewRunning{false};

constexpr int kEnable = 8, kFirstSlot = 12, kSlotSize = 24;
const RecordEdits::Field kPrivacyEnableField = {kEnable, 1};
// The four zone slots, drawn on the preview.
const RecordEdits::Field kPrivacyZones = {kFirstSlot, PrivacyZonePage::RecordSize - kFirstSlot};

// Slots start at bytes 12, 36, 60 and 84. Within a slot come its size, a flag telling whether it
// is in use, then x, y, width and height, each four bytes.
int slotAt(int k)
{
    return kFirstSlot + kSlotSize * k;
}

} // namespace

PrivacyZonePage::PrivacyZonePage(QWidget *parent)
    : ParamDlg(parent)
    , m_preview(this)
{
    setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    m_pInfo->setText(getText(425));
    auto *channelLabel = new QLabel(getText(1489), this);
    channelLabel->setFixedSize(60, 23);
    m_pChannel = new KvComboBox(this);
    m_pChannel->setFixedSize(132, 23);
    m_pCopy = new QPushButton(getText(1490), this);
    m_pCopy->setFixedSize(140, 23);
    m_pEnable = new CheckBox(this);
    m_pEnable->setText(getText(426));
    m_pEnable->setFixedSize(120, 32);
    m_pClear = new QPushButton(getText(427), this);
    EnterKey::keepOff(m_pClear);
    m_pClear->setFixedSize(140, 23);
    m_pPreview = new QWidget(this);
    m_pPreview->setFixedSize(PreviewWidth, PreviewHeight);
    m_pPreview->setAutoFillBackground(true);
    QPalette palette = m_pPreview->palette();
    palette.setColor(QPalette::Window, QColor(100, 100, 100));
    palette.setColor(QPalette::WindowText, Qt::black);
    m_pPreview->setPalette(palette);
    m_pPreview->installEventFilter(this);
    m_preview.setPanel(m_pPreview);

    auto *channelRow = new QHBoxLayout;
    channelRow->addSpacing(48);
    channelRow->addWidget(channelLabel);
    channelRow->addSpacing(30);
    channelRow->addWidget(m_pChannel);
    channelRow->addSpacing(30);
    channelRow->addWidget(m_pCopy);
    channelRow->addStretch();
    auto *enableRow = new QHBoxLayout;
    enableRow->addSpacing(48);
    enableRow->addWidget(m_pEnable);
    enableRow->addSpacing(137);
    enableRow->addWidget(m_pClear);
    enableRow->addStretch();
    auto *previewRow = new QHBoxLayout;
    previewRow->addSpacing(48);
    previewRow->addWidget(m_pPreview);
    previewRow->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(0);
    layout->addSpacing(6);
    layout->addWidget(m_pInfo);
    layout->addSpacing(30);
    layout->addLayout(channelRow);
    layout->addSpacing(6);
    layout->addLayout(enableRow);
    layout->addLayout(previewRow);
    layout->addStretch();

    connect(this, &PrivacyZonePage::previewRequest, this, &PrivacyZonePage::doPreview);
    connect(m_pChannel, &QComboBox::currentIndexChanged, this,
            &PrivacyZonePage::OnCbnSelchangeComboCh);
    connect(m_pCopy, &QPushButton::clicked, this, &PrivacyZonePage::copyWindows);
    connect(m_pClear, &QPushButton::clicked, this, &PrivacyZonePage::clearMaskZone);

    edits().addSelector(m_pChannel);
    bindField(m_pEnable, ParamId, RecordEdits::ShownItem, kPrivacyEnableField,
              RecordEdits::Kind::Flag);
    // The zones have no input widget of their own, so the preview stands for them and
    // markZonesEdited reports their changes.
    bindField(m_pPreview, ParamId, RecordEdits::ShownItem, kPrivacyZones, RecordEdits::Kind::Area);
}

void PrivacyZonePage::markZonesEdited()
{
    // The shapes belong to m_previous, which can differ from the channel box while a change of
    // channel is being handled.
    const int channel = channelOfEntry(m_previous);
    if (channel >= 0) {
        // Both notes are needed: this set makes syncZones write the slots anew, and the tracker
        // learns which bytes were edited.
        m_zonesChanged.insert(channel);
        edits().markEdited(ParamId, channel, kPrivacyZones);
    }
}


PrivacyZonePage::~PrivacyZonePage()
{
    // The adapter holds this page as the draw callback's user pointer, so the preview has to end
    // before the page does.
    stopPreview();
    // The window is created without a parent, so nothing else deletes it with the page. If it was
    // closed before, the pointer is already null.
    delete m_pCopyWindow.data();
}

bool PrivacyZonePage::privacyPreviewRunning()
{
    return s_privacyPreviewRunning;
}

QVector<PrivacyZonePage::ZoneShape> PrivacyZonePage::shapes() const
{
    // The caller gets its own copy and can go through it without holding the lock.
    QMutexLocker locker(&m_shapeLock);
    return m_shapes;
}

QVector<qint32> PrivacyZonePage::toDevice(const ZoneShape &s, int w, int h)
{
    // A zone read from the device and shown comes back to the units it was read in: the
    // scaling there and back lands a hair below them, which a plain cut would lose a unit to
    // on every store (a Save that failed, then the next one).
    const auto units = [](double v) { return qint32(std::trunc(v + 1e-6)); };
    // With w at 352, a preview x of 50.25 gives 704 * 50.25 / 352 = 100.5 and is cut to 100.
    // Neither w nor h may be zero.
    return {units(704.0 * s.x / w), units(576.0 * s.y / h), units(704.0 * s.width / w),
            units(576.0 * s.height / h)};
}

PrivacyZonePage::ZoneShape PrivacyZonePage::toPreview(const QVector<qint32> &d, int w, int h)
{
    // The reverse of toDevice: with w at 352, a device x of 100 becomes 50. The result keeps its
    // fraction, so that converting it back gives the same unit.
    ZoneShape s;
    s.x = d.value(0) * (double(w) / 704.0);
    s.y = d.value(1) * (double(h) / 576.0);
    s.width = d.value(2) * (double(w) / 704.0);
    s.height = d.value(3) * (double(h) / 576.0);
    return s;
}

int PrivacyZonePage::channelOfEntry(int entry) const
{
    if (entry < 0 || entry >= m_pChannel->count())
        return -1;
    // After rebuildList the list can have gaps, so an entry's number is not its channel. With
    // channels 0, 2 and 5 listed, entry 1 is channel 2.
    const QVariant data = m_pChannel->itemData(entry);
    return data.isValid() ? data.toInt() : entry;
}

void PrivacyZonePage::initControls()
{
    // The scale for both conversions; it has to be known before the first record is shown.
    m_width = m_pPreview->width();
    m_height = m_pPreview->height();
    {
        QMutexLocker locker(&m_shapeLock);
        m_shapes.clear();
    }
    // Type 6 is treated as type 0 in the rest of the page.
    m_type = m_deviceType == 6 ? 0 : m_deviceType;
    m_cap = PageChannels::cappedCount(channelCount(), "privacy zones");
    m_hybrid = m_pDeviceInfo ? (m_pDeviceInfo->byte(244) & 0x0F) : 0;
    m_analog = m_pDeviceInfo ? m_pDeviceInfo->byte(245) : 0;
    {
        // Without the blocker each change of entry while filling would run OnCbnSelchangeComboCh,
        // which restarts the preview and syncs the zones.
        const QSignalBlocker blocker(m_pChannel);
        m_pChannel->clear();
        for (int i = 0; i < m_cap; ++i) {
            if (m_hybrid != 0 && i >= m_analog)
                break;
            m_pChannel->addItem(PageChannels::channelText(i), i);
        }
        m_pChannel->setCurrentIndex(m_pChannel->count() > 0 ? 0 : -1);
    }
    // Zero is taken as no statement and gives all four slots. A device naming 2 gets 2, and one
    // naming 8 gets 4.
    const int capacity = m_pDeviceInfo ? m_pDeviceInfo->byte(177) : 0;
    // A record holds four slots whatever the device claims.
    m_maxZones = qMin(capacity == 0 ? int(Slots) : capacity, int(Slots));
    if (m_type == 4)
        m_pCopy->hide();
}

void PrivacyZonePage::onRecord(const void *data, void *user)
{
    auto *page = static_cast<PrivacyZonePage *>(user);
    // Records beyond MaxChannels are dropped, so a long answer cannot grow the list without end.
    if (!page || !data || page->m_records.size() >= PageChannels::MaxChannels)
        return;
    // Copies RecordSize bytes, so data has to point to at least that many.
    page->m_records.append(
        ByteRecord::fromBytes(QByteArray(static_cast<const char *>(data), RecordSize)));
}

void PrivacyZonePage::rebuildList(bool hybridToo)
{
    const QSignalBlocker blocker(m_pChannel);
    // Taken before the list is cleared, since channelOfEntry looks the channel up in it. With
    // nothing selected, channel 0 is tried.
    const int noted = qMax(0, channelOfEntry(m_previous));
    m_pChannel->clear();
    m_channelMask = 0;
    const QVector<KVChannelStatus> *table = m_channelStatusTable;
    const bool hybrid = hybridToo && m_hybrid == 1;
    for (int i = 0; i < m_cap; ++i) {
        // Channels that are not online are left out, except analog ones on a hybrid device. Online
        // channels without ability bit 0x40 are listed but stay out of the mask, so on type 3 they
        // can be seen but not selected.
        const bool online = table && i < table->size() && table->at(i).state == 2;
        const bool able = online && (table->at(i).ability & 0x40);
        if (hybrid && i < m_analog) {
            m_pChannel->addItem(PageChannels::channelText(i), i);
            m_channelMask |= quint64(1) << i;
        } else if (online) {
            // On a hybrid device the channels after the analog ones are counted from the start
            // again: with 4 analog channels, channel 6 gets the text of channel 2 behind the
            // prefix.
            const QString text = hybrid ? getText(527) + QLatin1Char(' ')
                    + PageChannels::channelText(i - m_analog)
                                        : PageChannels::channelText(i);
            m_pChannel->addItem(text, i);
            if (able)
                m_channelMask |= quint64(1) << i;
        }
    }
    int select = -1;
    // The channel shown before is kept if it is still in the mask. Otherwise the first listed
    // channel in the mask is taken, and if there is none the selection is empty.
    if (m_channelMask & (quint64(1) << noted))
        select = m_pChannel->findData(noted);
    for (int e = 0; select < 0 && e < m_pChannel->count(); ++e) {
        if (m_channelMask & (quint64(1) << channelOfEntry(e)))
            select = e;
    }
    m_pChannel->setCurrentIndex(select);
    // The signal is blocked, so the handler does not set this.
    m_previous = select;
    qCDebug(lcConfig) << "m_nPreSel" << m_previous;
}

int PrivacyZonePage::query(bool defaults)
{
    // onRecord appends, so the old records have to go first. After a failure the list may be empty
    // or short, which the channel handler and setParam test for.
    m_records.clear();
    PageChannels::RecordQuery query;
    query.paramId = ParamId;
    query.itemSize = RecordSize;
    query.item = &PrivacyZonePage::onRecord;
    query.user = this;
    const int result = PageChannels::queryRecords(this, m_loginHandle, query, defaults);
    if (result != 0)
        return result;
    edits().setReadItems(ParamId, PageChannels::joined(m_records), RecordSize);
    // Drawings made before this read no longer count as changes to the new records.
    m_zonesChanged.clear();
    if (m_type == 3 || (!defaults && m_hybrid == 1)) {
        rebuildList(!defaults);
    } else {
        // Here the list from initControls stays and every channel may be chosen, so all bits are
        // set.
        m_channelMask = ~quint64(0);
        if (m_previous < 0 && m_pChannel->count() > 0) {
            const QSignalBlocker blocker(m_pChannel);
            m_pChannel->setCurrentIndex(0);
            m_previous = 0;
        }
    }
    // Loads without storing: the box and shapes still belong to the records just replaced.
    if (!m_records.isEmpty())
        syncZones(m_previous, false, true);
    RemoteConfig::setPageReady(true);
    // Sent after the zones are loaded. A preview that is already running is left alone by
    // doPreview.
    emit previewRequest();
    setEnabled(true);
    // Default values on show are not yet what the device holds, so the page counts as modified.
    if (defaults)
        PageChannels::postModified(this);
    return defaults ? 0 : result;
}

int PrivacyZonePage::queryParam()
{
    return query(false);
}

int PrivacyZonePage::queryDefaultParam()
{
    return query(true);
}

void PrivacyZonePage::syncZones(int entry, bool store, bool load)
{
    // The channel box may already point to the new channel, so the source of the store is
    // m_previous.
    const int from = channelOfEntry(m_previous);
    if (store && from >= 0 && from < m_records.size()) {
        ByteRecord &r = m_records[from];
        const bool on = m_pEnable->isChecked();
        const QByteArray read = edits().readBytes(ParamId, from);
        // True only if a full record was read, no zone was drawn, removed or copied in, and the
        // box stands as read. A box ticked and unticked again therefore leaves the record byte for
        // byte as it was.
        const bool asRead = read.size() == RecordSize && !m_zonesChanged.contains(from)
            && (read.at(kEnable) != 0) == on;
        if (asRead) {
            // The zones and the box as read: the slots go back as the device sent them.
            r.assign(read);
        } else if ((r.u8(kEnable) != 0) != on) {
            r.setU8(kEnable, on ? 1 : 0);
        }
        // Held to the end of the store, so that the count and the shapes read below belong
        // together.
        QMutexLocker locker(&m_shapeLock);
        const int n = qMin(int(m_shapes.size()), int(Slots));
        // The box alone turns masking off and on: the device keeps the zones as read, so
        // ticking it again brings them back. Zones the operator drew are written whole.
        const bool zonesDrawn = m_zonesChanged.contains(from);
        for (int k = 0; k < Slots && !asRead && zonesDrawn; ++k) {
            const int at = slotAt(k);
            // Each slot gets its size, 24, whether or not a zone fills it.
            r.setU32(at, kSlotSize);
            if (k < n && on) {
                const QVector<qint32> d = toDevice(m_shapes.at(k), m_width, m_height);
                r.setU32(at + 4, 1);
                for (int v = 0; v < 4; ++v)
                    r.setI32(at + 8 + 4 * v, d.at(v));
            } else if (k < n) {
                const QVector<qint32> d = toDevice(m_shapes.at(k), m_width, m_height);
                // With the box off, the coordinates are still written and only the slot's flag is
                // 0.
                r.setU32(at + 4, 0);
                for (int v = 0; v < 4; ++v)
                    r.setI32(at + 8 + 4 * v, d.at(v));
            } else {
                // An unused slot keeps its old coordinates; the flag alone marks it as empty.
                r.setU32(at + 4, 0);
            }
        }
    }
    const int to = channelOfEntry(entry);
    if (load && to >= 0)
        edits().showItem(ParamId, to);
    if (load && to >= 0 && to < m_records.size()) {
        const ByteRecord &r = m_records.at(to);
        {
            // Loading is no tick by the operator, so nothing connected to the box may hear of it.
            const QSignalBlocker blocker(m_pEnable);
            m_pEnable->setChecked(r.u8(kEnable) != 0);
        }
        QMutexLocker locker(&m_shapeLock);
        m_shapes.clear();
        // Stops at the first slot not in use, so a used slot behind an empty one would not be
        // shown. The store fills slots from the front for this reason.
        for (int k = 0; k < Slots && r.u32(slotAt(k) + 4) != 0; ++k) {
            const int at = slotAt(k) + 8;
            ZoneShape s = toPreview({r.i32(at), r.i32(at + 4), r.i32(at + 8), r.i32(at + 12)},
                                    m_width, m_height);
            // Loaded zones start out selected, so the clear button removes them without a click on
            // each.
            s.selected = true;
            m_shapes.append(s);
        }
    }
    // Set last, because the store above still needs the old entry.
    m_previous = entry;
}

int PrivacyZonePage::setParam()
{
    // Saving needs exactly one record per channel; after a failed or partial read it is refused.
    if (m_cap == 0 || m_records.size() != m_cap)
        return 1;
    if (!checkEdits())
        return SaveRefused;
    // Stores the shown channel and loads it again at once, so the shapes match the whole units
    // that will be sent.
    syncZones(m_previous, true, true);
    const int result = PageChannels::saveRecords(this, ParamId, nullptr, m_records);
    qCDebug(lcConfig) << "ret = " << result;
    syncZones(m_pChannel->currentIndex(), false, true);
    return result;
}

void PrivacyZonePage::OnCbnSelchangeComboCh()
{
    if (m_records.isEmpty())
        return;
    const int entry = m_pChannel->currentIndex();
    const int channel = channelOfEntry(entry);
    // For type 3 a channel outside the mask is refused. The box goes back to the old entry with
    // its signal blocked, or this handler would run again for the way back.
    if (m_type == 3 && channel >= 0 && !(m_channelMask & (quint64(1) << channel))) {
        {
            const QSignalBlocker blocker(m_pChannel);
            m_pChannel->setCurrentIndex(m_previous);
        }
        // Channels count from 0 inside and from 1 on screen.
        const QString text = getText(1487) + QString::number(channel + 1) + QLatin1Char(' ')
            + getText(1752);
        if (RemoteConfigPages *pages = Model_ServiceLocator::getRemoteConfigPages())
            pages->showToast(text);
        else if (Model_MsgHelper *toasts = Model_ServiceLocator::getMsgHelper())
            toasts->showText(text);
        return;
    }
    // doPreview does nothing while a preview runs, so the old channel's has to be stopped first.
    stopPreview();
    doPreview();
    // Stores into the old channel through m_previous, then loads the new one.
    syncZones(entry, true, true);
}

void PrivacyZonePage::copyWindows()
{
    if (m_cap == 0 || m_records.size() != m_cap)
        return;
    // At most one copy window exists; an older one goes before the new one opens.
    delete m_pCopyWindow.data();
    m_pCopyWindow = new CopyWidget(nullptr, m_cap, CopyWidget::Channels, m_channelMask);
    // Closing deletes the window, and m_pCopyWindow is then null, which clickCopyButtonOk checks.
    m_pCopyWindow->setAttribute(Qt::WA_DeleteOnClose);
    m_pCopyWindow->popUnder(m_pCopy, -1);
    const int shown = channelOfEntry(m_pChannel->currentIndex());
    if (shown >= 0 && shown < m_cap) {
        // The source is ticked and locked, so it cannot be unticked or taken for a target.
        m_pCopyWindow->channelBoxes[shown]->setChecked(true);
        m_pCopyWindow->channelBoxes[shown]->setEnabled(false);
    }
    connect(m_pCopyWindow->okButton, &QPushButton::clicked, this,
            &PrivacyZonePage::clickCopyButtonOk);
}

void PrivacyZonePage::clickCopyButtonOk()
{
    CopyWidget *w = m_pCopyWindow;
    if (!w)
        return;
    const int shown = channelOfEntry(m_pChannel->currentIndex());
    bool any = false;
    // The source is ticked too, so it must be left out, or every OK would mark the page as
    // modified.
    for (int i = 0; i < w->channelCount; ++i)
        any = any || (i != shown && w->isChannelChecked(i));
    if (any)
        PageChannels::postModified(this);
    w->collectResult();
    // Stores only, so that the source record holds the box and zones on show before it is copied.
    syncZones(m_pChannel->currentIndex(), true, false);
    if (shown >= 0 && shown < m_records.size()) {
        // The shown channel as a Save would send it.
        const QByteArray source = edits().compose(ParamId, shown, m_records.at(shown).bytes());
        for (int t = 0; t < m_records.size(); ++t) {
            if (t == shown || !(w->resultMask[t / 32] & (1u << (t % 32))))
                continue;
            QByteArray bytes = m_records.at(t).bytes();
            // A target takes over byte 8 and everything from byte 12 on; its other bytes, 0 to 7
            // and 9 to 11, stay its own.
            bytes[kEnable] = source.at(kEnable);
            bytes.replace(kFirstSlot, RecordSize - kFirstSlot,
                          source.mid(kFirstSlot, RecordSize - kFirstSlot));
            m_records[t] = ByteRecord::fromBytes(bytes);
            // Without this, showing the target and leaving it could look untouched to syncZones,
            // which would then put the record as read back over the copy.
            m_zonesChanged.insert(t);
            edits().markEdited(ParamId, t, kPrivacyEnableField);
            edits().markEdited(ParamId, t, kPrivacyZones);
        }
    }
    w->close();
}

// ---- preview and zones

void PrivacyZonePage::doPreview()
{
    if (m_preview.running() || !m_loginHandle)
        return;
    const int channel = channelOfEntry(m_pChannel->currentIndex());
    if (channel < 0)
        return;
    const PagePreview::Stream stream
        = PagePreview::analyticsStream(m_type, m_hybrid, m_channelStatusTable, channel);
    // The shared flag is set only when a preview has really started.
    if (m_preview.start(m_loginHandle, channel, stream, &PrivacyZonePage::drawCallback))
        s_privacyPreviewRunning = true;
}

void PrivacyZonePage::stopPreview()
{
    if (!m_preview.running())
        return;
    m_preview.stop(m_loginHandle);
    s_privacyPreviewRunning = false;
}

void PrivacyZonePage::startPreviewIfStopped()
{
    if (!m_preview.running())
        doPreview();
}

void PrivacyZonePage::repaintPreview()
{
    m_preview.repaint(m_loginHandle);
}

int PrivacyZonePage::drawCallback(QPainter *dc, int, int, void *user, int, int)
{
    // The pointer was handed over as a QObject, so it is cast back to that first and then to the
    // page.
    auto *page = static_cast<PrivacyZonePage *>(static_cast<QObject *>(user));
    if (page && dc)
        page->paintZones(dc);
    return 0;
}

void PrivacyZonePage::paintZones(QPainter *dc)
{
    // A call that arrives with no preview running draws nothing.
    if (!m_preview.running())
        return;
    // Saved and restored so that the pen and brush set here do not carry over to the owner of the
    // painter.
    dc->save();
    dc->setRenderHint(QPainter::Antialiasing, false);
    dc->setBrush(Qt::NoBrush);
    {
        // This lock and m_bandLock are taken one after the other and never nested, here and in
        // eventFilter, so the two cannot block each other.
        QMutexLocker locker(&m_shapeLock);
        for (const ZoneShape &s : std::as_const(m_shapes)) {
            const QRect rect(int(s.x), int(s.y), int(s.width), int(s.height));
            dc->setPen(QPen(QColor::fromRgba(s.selected ? SelectedOutline : Outline), 1));
            dc->drawRect(rect);
            dc->fillRect(rect, QColor::fromRgba(ZoneFill));
        }
    }
    {
        QMutexLocker locker(&m_bandLock);
        if (m_drawing) {
            const QPointF extent = m_bandCurrent - m_bandStart;
            dc->setPen(QPen(QColor::fromRgba(Outline), 1));
            dc->drawRect(QRect(int(m_bandStart.x()), int(m_bandStart.y()), int(extent.x()),
                               int(extent.y())));
            // The extent is negative when the band is dragged left or up, and a filled rectangle
            // needs a positive size. From (100, 80) to (40, 30) the fill starts at (40, 30) and
            // measures 60 by 50.
            const QRect fill(int(qMin(m_bandStart.x(), m_bandCurrent.x())),
                             int(qMin(m_bandStart.y(), m_bandCurrent.y())),
                             int(qAbs(extent.x())), int(qAbs(extent.y())));
            dc->fillRect(fill, QColor::fromRgba(ZoneFill));
        }
    }
    dc->restore();
}

bool PrivacyZonePage::eventFilter(QObject *watched, QEvent *event)
{
    // Returns false here and in all cases below, so the event also goes on to its receiver.
    if (watched != m_pPreview)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const QPointF p = static_cast<QMouseEvent *>(event)->position();
        {
            QMutexLocker locker(&m_shapeLock);
            for (ZoneShape &s : m_shapes) {
                // Where zones overlap, the one earliest in the list is taken. A hit only switches
                // its selection, which is not part of the record, so the zones are not marked as
                // edited.
                if (QRectF(s.x, s.y, s.width, s.height).contains(p)) {
                    s.selected = !s.selected;
                    // Released before the repaint, which can lead to the draw callback, and that
                    // takes the same lock.
                    locker.unlock();
                    PageChannels::postModified(this);
                    repaintPreview();
                    return false;
                }
            }
        }
        // With all permitted zones present, a press starts no band. shapes() takes the shape lock
        // itself, so it is called after the block above has let go of it.
        const bool room = shapes().size() < m_maxZones;
        QMutexLocker locker(&m_bandLock);
        m_drawing = room;
        if (room)
            m_bandStart = m_bandCurrent = p;
        return false;
    }
    case QEvent::MouseMove: {
        // Read without the lock because only this function writes the band's state; the paint code
        // just reads it.
        if (!m_drawing)
            return false;
        const QPointF p = static_cast<QMouseEvent *>(event)->position();
        // Small movements do not count, so a plain click adds no zone. From a press at (100, 100),
        // a move to (103, 98) is ignored and one to (104, 100) starts the band.
        if (qAbs(p.x() - m_bandStart.x()) <= 3 && qAbs(p.y() - m_bandStart.y()) <= 3)
            return false;
        PageChannels::postModified(this);
        m_moved = true;
        {
            QMutexLocker locker(&m_bandLock);
            // A drag beyond the edge ends at the edge, so no zone reaches outside the picture.
            m_bandCurrent = QPointF(qBound(0.0, p.x(), double(m_pPreview->width())),
                                    qBound(0.0, p.y(), double(m_pPreview->height())));
        }
        repaintPreview();
        return false;
    }
    case QEvent::MouseButtonRelease: {
        QPointF a, b;
        bool add = false;
        {
            QMutexLocker locker(&m_bandLock);
            // Both are needed: the press had room for a zone, and the mouse moved far enough.
            add = m_drawing && m_moved;
            a = m_bandStart;
            b = m_bandCurrent;
            m_drawing = false;
        }
        m_moved = false;
        if (add) {
            ZoneShape s;
            // The corners are put in order, since the drag may have gone in any direction; width
            // and height are never negative.
            s.x = qMin(a.x(), b.x());
            s.y = qMin(a.y(), b.y());
            s.width = qAbs(b.x() - a.x());
            s.height = qAbs(b.y() - a.y());
            {
                QMutexLocker locker(&m_shapeLock);
                m_shapes.append(s);
            }
            markZonesEdited();
        }
        repaintPreview();
        return false;
    }
    default:
        return false;
    }
}

void PrivacyZonePage::clearMaskZone()
{
    int removed = 0;
    {
        QMutexLocker locker(&m_shapeLock);
        // Runs from the back, so that removing a zone does not shift those still to be looked at.
        for (int k = int(m_shapes.size()) - 1; k >= 0; --k) {
            if (m_shapes.at(k).selected) {
                m_shapes.remove(k);
                ++removed;
            }
        }
    }
    for (int k = 0; k < removed; ++k)
        PageChannels::postModified(this);
    // Marked only if something was removed, so that pressing the button with nothing selected
    // leaves the record as read.
    if (removed > 0)
        markZonesEdited();
    repaintPreview();
}
