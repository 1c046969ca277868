/*
 * Draws the part of a map picture chosen by zoom and pan, and keeps an object widget over each
 * stored point. The overview owns the view rectangle, the object list and the selection; the
 * canvas asks it for them and keeps only the picture, the zoom rate and the two drawing
 * rectangles. A zoom passes through the slider to valueChangedRes and applyZoomRate, which sets
 * the target rectangle and hands the overview a new view size. The overview's update request then
 * leads to updateEditEmapRes, which derives the source rectangle, repaints and places the objects.
 * An opening needs the picture first, then the fit rate, then the panels.
 */
#include "KVEditEmapWidget.h"

#include "EmapFiles.h"
#include "EmapNamePlace.h"
#include "Dialog_Base.h"
#include "KVCurUserRight.h"
#include "KVDevice.h"
#include "KVEMapsModel.h"
#include "KVEmap.h"
#include "KVEmapObject.h"
#include "KVEmapObjectTable.h"
#include "KVEmapTable.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "KVPicLable.h"
#include "KVPreviewVideoForEmap.h"
#include "KVRegistryNotices.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "SqlConnection.h"
#include "Widget_emap_Object.h"
#include "Widget_emap_movePanel.h"
#include "widget_emap_thumbnails_preview.h"
#include "PopupOnTop.h"

#include <QAbstractButton>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>

#include <cmath>

namespace {
constexpr double kAreaW = widget_emap_thumbnails_preview::AreaWidth;
constexpr double kAreaH = widget_emap_thumbnails_preview::AreaHeight;

// Turns a zoom rate into the slider's whole percent by cutting off, not rounding: 0.537 gives 53.
// A rate that has been through the slider may therefore be slightly smaller than before.
int trunc100(double v)
{
    return int(std::trunc(v * 100));
}

// The whole pixels of a canvas position, as objects were always placed, without the rounding
// error of the way there and back through map coordinates (599 px stored and shown again came
// back as 598.99999 and moved the icon a pixel).
int wholePx(double v)
{
    // The tiny push goes away from zero, so 598.99999999 becomes 599 and -9.00000001 stays -9,
    // while a true fraction such as 598.5 is still cut to 598.
    return int(std::trunc(v + (v < 0 ? -1e-6 : 1e-6)));
}
} // namespace

KVEditEmapWidget::KVEditEmapWidget(QWidget *parent, KVEMapsModel *model)
    : QWidget(parent)
    , m_model(model ? model : Model_ServiceLocator::getEMapsModel())
{
    setAcceptDrops(true);
    m_movePanel = new Widget_emap_movePanel(this);
    m_overview = new widget_emap_thumbnails_preview(this);
    m_movePanel->hide();
    m_overview->hide();
    connect(m_movePanel, &Widget_emap_movePanel::forwordToDown, this,
            &KVEditEmapWidget::forwordToDown);
    connect(m_movePanel, &Widget_emap_movePanel::fullScreen, this, &KVEditEmapWidget::fullScreen);
    connect(m_movePanel, &Widget_emap_movePanel::forwordToRight, this,
            &KVEditEmapWidget::forwordToRight);
    connect(m_movePanel, &Widget_emap_movePanel::forwordToUp, this,
            &KVEditEmapWidget::forwordToUp);
    connect(m_movePanel, &Widget_emap_movePanel::forwordToLeft, this,
            &KVEditEmapWidget::forwordToLeft);
    connect(m_movePanel, &Widget_emap_movePanel::larger, this, &KVEditEmapWidget::largerres);
    connect(m_movePanel, &Widget_emap_movePanel::smaller, this, &KVEditEmapWidget::smaller);
    connect(m_movePanel, &Widget_emap_movePanel::valueChangedReq, this,
            &KVEditEmapWidget::valueChangedRes);
    // Each view change the overview reports ends in updateEditEmapRes, so the source rectangle and
    // the objects are recomputed in one place whether the change came from a zoom, a pan or the
    // overview itself.
    connect(m_overview, &widget_emap_thumbnails_preview::updateEditEmapRequest, this,
            &KVEditEmapWidget::updateEditEmapRes);
    if (KVGroupsModel *groups = Model_ServiceLocator::getGroupsModel()) {
        connect(groups, &KVGroupsModel::deleteItemForhotSpotDeleted, this,
                qOverload<const QList<int> &>(&KVEditEmapWidget::deleteEmapObject));
    }
}

KVEditEmapWidget::~KVEditEmapWidget()
{
    // The video popup is created without this canvas as its parent, so it is deleted here
    // explicitly.
    closePopupVideo();
}

QRectF KVEditEmapWidget::viewRect() const
{
    return m_overview->viewRect();
}

const QList<Widget_emap_Object *> &KVEditEmapWidget::objectWidgets() const
{
    return m_overview->objects();
}

Widget_emap_Object *KVEditEmapWidget::selectedObject() const
{
    return m_overview->selected();
}

// Inverse of the mapping in placeObjectWidget. With a target of 400 x 300 at (100, 0) and the view
// (0, 0, 210, 180), the canvas point (300, 150) gives (105, 90). An empty target would mean
// dividing by zero, so the view's corner is answered instead.
QPointF KVEditEmapWidget::mapPoint(const QPointF &p) const
{
    const QRectF v = viewRect();
    if (m_target.width() <= 0 || m_target.height() <= 0)
        return v.topLeft();
    return QPointF(v.x() + v.width() * (p.x() - m_target.x()) / m_target.width(),
                   v.y() + v.height() * (p.y() - m_target.y()) / m_target.height());
}

KVEditEmapWidget::NameRoom KVEditEmapWidget::nameRoom(const QWidget *except) const
{
    NameRoom room;
    // The pixels the picture covers whole: a name never reaches into the margin beside it.
    room.picture = QRect(QPoint(int(std::ceil(m_target.left())), int(std::ceil(m_target.top()))),
                         QPoint(int(std::floor(m_target.right())) - 1,
                                int(std::floor(m_target.bottom())) - 1));
    if (m_picture.isNull() || m_target.isEmpty())
        room.picture = QRect();
    // The canvas as far as each widget around it shows it.
    QRect shown = rect();
    QPoint offset;
    // offset grows into this canvas's position within each ancestor in turn; moving the ancestor's
    // rectangle back by it expresses that rectangle in canvas coordinates, where it can be
    // intersected. The walk ends at the window.
    for (const QWidget *w = this; w->parentWidget() && !w->isWindow(); w = w->parentWidget()) {
        offset += w->pos();
        shown &= w->parentWidget()->rect().translated(-offset);
    }
    room.visible = shown;
    // Each panel as one rectangle: a name between its buttons would be read as one of them.
    for (const QWidget *panel : {static_cast<QWidget *>(m_movePanel),
                                 static_cast<QWidget *>(m_overview)}) {
        if (panel->isHidden())
            continue;
        // Laid out now: a canvas not yet shown has not placed its panels' buttons.
        for (const QWidget *w : panel->findChildren<QWidget *>()) {
            if (QLayout *layout = w->layout())
                layout->activate();
        }
        if (QLayout *layout = panel->layout())
            layout->activate();
        QRect controls;
        for (const QWidget *w : panel->findChildren<QWidget *>()) {
            const bool control = qobject_cast<const QAbstractButton *>(w)
                                 || qobject_cast<const QSlider *>(w)
                                 || w == m_overview->drawingArea();
            // isVisibleTo asks whether the control would show once its panel does, so the answer
            // also holds before the window is on screen; isVisible would be false for all of them
            // then.
            if (control && w->isVisibleTo(panel))
                controls |= QRect(w->mapTo(this, QPoint(0, 0)), w->size());
        }
        if (!controls.isEmpty())
            room.buttons.append(controls);
    }
    room.namesLater = m_iconsOnly;
    for (const Widget_emap_Object *object : objectWidgets()) {
        if (object == except || object->isHidden())
            continue;
        // An object takes up two rectangles, its icon's picture and its names. The names'
        // rectangle is relative to the object widget and must be moved by its position before it
        // can be compared with the rest.
        room.taken.append(EmapNamePlace::iconPicture(object->anchor()));
        if (!object->namesRect().isEmpty())
            room.taken.append(object->namesRect().translated(object->pos()));
    }
    return room;
}

// After a false answer no member may be touched, not even to clean up, because the canvas itself
// is gone. Each caller therefore returns at once.
bool KVEditEmapWidget::loadPicture()
{
    // The overview reads the open map's picture, once per opening, and the canvas paints the
    // same picture.
    if (!m_overview->setMap(m_openMap))
        return false;
    m_picture = m_openMap ? m_overview->mapPicture() : QImage();
    if (m_picture.isNull()) {
        // Nothing to draw, zoom or pan: an empty canvas.
        m_target = QRectF();
        m_source = QRectF();
    }
    return true;
}

// The fit rate is the largest at which the whole picture shows: a 1600 x 900 picture on an 800 x
// 600 canvas gives min(0.5, 0.667) = 0.5. A zero width or height stands for the canvas's current
// one, and with no picture the rate is 1.
void KVEditEmapWidget::computeFitZoomRate(int w, int h)
{
    if (m_picture.isNull()) {
        m_fit = 1.0;
        return;
    }
    const double cw = w ? w : width();
    const double ch = h ? h : height();
    m_fit = std::min(cw / m_picture.width(), ch / m_picture.height());
}

// A picture that fits is centred at its zoomed size: 1000 x 500 at rate 0.5 on 800 x 600 becomes
// 500 x 250 at (150, 175). One too large both ways fills the canvas, and one too large one way
// fills that side and is centred on the other. The caller must have checked that there is a
// picture.
QRectF KVEditEmapWidget::targetFor(int w, int h, bool *fits) const
{
    const double sw = m_picture.width() * m_zoom;
    const double sh = m_picture.height() * m_zoom;
    *fits = sw <= w && sh <= h;
    if (*fits)
        return QRectF((w - sw) / 2, (h - sh) / 2, sw, sh);
    if (sw > w && sh > h)
        return QRectF(0, 0, w, h);
    if (sw < w)
        return QRectF((w - sw) / 2, 0, sw, height());
    if (sw > w && sh < h)
        return QRectF(0, (h - sh) / 2, width(), sh);
    return m_target;
}

void KVEditEmapWidget::applyZoomRate(int w, int h)
{
    if (!m_overview || m_picture.isNull())
        return;
    if (w == 0 && h == 0) {
        w = width();
        h = height();
    }
    bool fits = false;
    // Set before the overview hears of the new view, because updateEditEmapRes places the objects
    // by m_target.
    m_target = targetFor(w, h, &fits);
    if (fits) {
        m_overview->setViewRect(0, 0, 0, 0);
        return;
    }
    const double sw = m_picture.width() * m_zoom;
    const double sh = m_picture.height() * m_zoom;
    // The view's size is the canvas's share of the zoomed picture in overview units: 800 px of a
    // picture zoomed to 1600 px wide gives 105 of 210. A side that does not overflow gives more
    // than the full area. The two zeros ask for no shift.
    m_overview->setViewRect(w * kAreaW / sw, kAreaH * h / sh, 0, 0);
}

// Recomputes the target as applyZoomRate does but leaves the view's size and position alone. That
// is what a stored view needs just after it is restored, since applyZoomRate would replace its
// size.
void KVEditEmapWidget::layoutPicture(int w, int h)
{
    if (!m_picture.isNull()) {
        if (w == 0 && h == 0) {
            w = width();
            h = height();
        }
        bool fits = false;
        m_target = targetFor(w, h, &fits);
    }
    m_overview->refresh();
}

void KVEditEmapWidget::updateEditEmapRes()
{
    if (!m_picture.isNull()) {
        const QRectF v = viewRect();
        const double pw = m_picture.width(), ph = m_picture.height();
        // The view is scaled from overview units to picture pixels: on a 2100 x 1800 picture the
        // view (21, 18, 105, 90) shows the source (210, 180, 1050, 900). The full view takes the
        // picture's own size directly, without going through the scaling.
        if (v == QRectF(0, 0, kAreaW, kAreaH))
            m_source = QRectF(0, 0, pw, ph);
        else
            m_source = QRectF(v.x() * pw / kAreaW, v.y() * ph / kAreaH, v.width() * pw / kAreaW,
                              v.height() * ph / kAreaH);
    }
    update();
    placeObjectWidgets();
}

void KVEditEmapWidget::placeObjectWidgets()
{
    // The icons first, beside the map's controls where their points lie under them; then the
    // names, one object after another, each kept off every icon and the names placed before.
    const NameRoom room = nameRoom();
    // nameRoom passes this flag on as namesLater while the icons move. The room taken above stays
    // good for the whole loop, because placeObjectWidget reads only the visible part and the
    // buttons from it, and neither depends on the objects.
    m_iconsOnly = true;
    for (Widget_emap_Object *object : objectWidgets()) {
        if (!object->isHidden())
            placeObjectWidget(object, room);
    }
    m_iconsOnly = false;
    for (Widget_emap_Object *object : objectWidgets()) {
        if (!object->isHidden())
            object->placeAt(object->anchor());
    }
}

void KVEditEmapWidget::placeObjectWidget(Widget_emap_Object *object, const NameRoom &room)
{
    const KVEmapObject *record = object->emapObject();
    const QRectF v = viewRect();
    if (!record || v.width() <= 0 || v.height() <= 0)
        return;
    // The whole pixels of the corner 20 px up and left of the point, as objects always were.
    const double x = m_target.width() * (record->CoordinateX - v.x()) / v.width() - 20
                     + m_target.x();
    const double y = (record->CoordinateY - v.y()) * m_target.height() / v.height() - 20
                     + m_target.y();
    object->placeAt(EmapNamePlace::iconPoint(room.visible, room.buttons,
                                             QPoint(wholePx(x) + 20, wholePx(y) + 20)));
}

// The buttons, the wheel and the opening of a map all set the zoom through the slider, so the
// slider's position and m_zoom follow each other. The new rate comes back in valueChangedRes.
void KVEditEmapWidget::setSliderValue(int value)
{
    m_movePanel->slider()->setValue(value);
}

// The four pan steps keep the view's size and shift it by 3 overview units, so a step covers more
// pixels the further the map is zoomed in: with 105 units across 840 px it is 24 px.
void KVEditEmapWidget::forwordToLeft()
{
    const QRectF v = viewRect();
    m_overview->setViewRect(v.width(), v.height(), -3, 0);
}

void KVEditEmapWidget::forwordToUp()
{
    const QRectF v = viewRect();
    m_overview->setViewRect(v.width(), v.height(), 0, -3);
}

void KVEditEmapWidget::forwordToDown()
{
    const QRectF v = viewRect();
    m_overview->setViewRect(v.width(), v.height(), 0, 3);
}

void KVEditEmapWidget::forwordToRight()
{
    const QRectF v = viewRect();
    m_overview->setViewRect(v.width(), v.height(), 3, 0);
}

void KVEditEmapWidget::fullScreen()
{
    if (!m_picture.isNull())
        setSliderValue(trunc100(m_fit));
}

void KVEditEmapWidget::largerres()
{
    if (m_picture.isNull())
        return;
    int v = trunc100(m_zoom * 1.07);
    // At low rates 7 percent is less than one slider step and the value would stay where it is:
    // 0.10 gives 10.7, cut to 10, so 4 is added and it goes to 14. From 0.15 on the factor alone
    // is enough.
    if (v == trunc100(m_zoom))
        v += 4;
    setSliderValue(v);
}

void KVEditEmapWidget::smaller()
{
    // No extra step is needed on the way down, since the cut itself lowers the value: 0.10 / 1.07
    // gives 9.
    if (!m_picture.isNull())
        setSliderValue(trunc100(m_zoom / 1.07));
}

// The slider's value is the zoom rate in percent. The zeros make applyZoomRate use the canvas's
// current size.
void KVEditEmapWidget::valueChangedRes(int value)
{
    m_zoom = value / 100.0;
    applyZoomRate(0, 0);
}

// Needs m_fit already computed for the open picture. A zoom rate of zero, as closeEmap and
// clearEmap leave it, means none is chosen yet and the fit rate is taken.
void KVEditEmapWidget::showPanels(int w)
{
    m_movePanel->show();
    m_movePanel->move(10, 10);
    if (m_zoom > 1e-12) {
        setSliderValue(trunc100(m_zoom));
    } else {
        setSliderValue(trunc100(m_fit));
        // Assigned after the slider, which can carry only whole percents: a fit of 0.537 would
        // come back as 0.53, and this restores the exact rate.
        m_zoom = m_fit;
    }
    m_overview->move(w - m_overview->width(), height() - m_overview->height());
    m_overview->show();
    setObjectName(QStringLiteral("Emap_edit"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void KVEditEmapWidget::showEmap(KVPicLable *label, int w, int h)
{
    m_openMap = label;
    KVEmap *record = label ? label->emap() : nullptr;
    if (!record)
        return;
    if (std::fabs(record->ZoomRate) < 1e-9) {
        // Never stored by the editor: it opens at the canvas's own zoom rate, in edit mode for
        // a user who may edit maps; anyone else sees it in view mode with its objects.
        const bool edit = mayEdit();
        setEditMode(edit);
        if (!loadPicture())
            return;
        if (edit)
            emit showMapEditButtonsReq();
        computeFitZoomRate(w, h);
        showPanels(w);
        if (!edit)
            loadEmapObjects(-1, -1);
        applyZoomRate(w, h);
    } else {
        // A negative stored rate is not taken over here; loadEmapObjects replaces it with the fit
        // rate.
        if (record->ZoomRate > 1e-9)
            m_zoom = record->ZoomRate;
        setEditMode(false);
        if (!loadPicture())
            return;
        computeFitZoomRate(w, h);
        showPanels(w);
        loadEmapObjects(w, h);
    }
    // The panels stay over the objects: an icon or a name never covers a button.
    m_movePanel->raise();
    m_overview->raise();
    update();
}

void KVEditEmapWidget::loadEmapObjects(int w, int h)
{
    KVEmap *record = m_openMap->emap();
    // w < 0: the objects only, the view being laid out by the caller.
    const bool restoreView = w >= 0;
    // Set again although showEmap has already done so, because showPanels has since sent the rate
    // through the slider, which cuts it to whole percents.
    if (restoreView)
        m_zoom = record->ZoomRate >= 0 ? record->ZoomRate : m_fit;
    qDeleteAll(m_overview->objects());
    m_overview->objects().clear();
    QList<KVEmapObject *> records;
    {
        KVEmapObjectTable table;
        SqlRead<QList<KVEmapObject *>> read = table.selectByEmap(record->ID);
        if (!read.ok())
            KVRegistryNotices::showText(getText(kMapObjectsNotReadText).arg(read.error()));
        records = read.take();
    }
    QList<int> channelIds;
    for (KVEmapObject *o : std::as_const(records)) {
        addObjectWidget(o)->show();
        channelIds.append(int(o->ChannelID));
    }
    // The channels are looked up for all objects at once, and the naming follows in a second pass
    // because nameHotSpot reads the map filled here.
    if (KVGroupsModel *groups = Model_ServiceLocator::getGroupsModel())
        m_hotSpotChannels = groups->markHotSpotChannels(channelIds);
    for (Widget_emap_Object *object : std::as_const(m_overview->objects()))
        nameHotSpot(object);
    if (!restoreView)
        return;
    // The view goes back to its stored place first; layoutPicture then computes the target for the
    // restored rate and has the overview refresh.
    m_overview->restoreViewRect(
        QRectF(record->CoordinateX, record->CoordinateY, record->Width, record->Height));
    layoutPicture(w, h);
}

// The widget is a child of the canvas and is listed in the overview, so whoever deletes it must
// also take it off that list. It is returned hidden, and the caller shows it.
Widget_emap_Object *KVEditEmapWidget::addObjectWidget(KVEmapObject *record)
{
    auto *object = new Widget_emap_Object(record, this);
    m_overview->objects().append(object);
    connect(object, &Widget_emap_Object::eMapObjectPress, this,
            &KVEditEmapWidget::ProcessEmapObjectPress);
    connect(object, &Widget_emap_Object::eMapObjectDBPress, this,
            &KVEditEmapWidget::ProcessEmapObjectDBPress);
    return object;
}

void KVEditEmapWidget::setEditMode(bool on)
{
    if (m_editMode == on)
        return;
    m_editMode = on;
    emit editModeChanged(on);
}

// Hot regions keep their own text, and so does a hot spot whose channel or group device is not
// found.
void KVEditEmapWidget::nameHotSpot(Widget_emap_Object *object) const
{
    const KVEmapObject *record = object ? object->emapObject() : nullptr;
    if (!record || record->Type != KVEmapObject::HotSpot)
        return;
    const KVGroupChannel *channel = m_hotSpotChannels.value(int(record->ChannelID), nullptr);
    const KVGroupDevice *device = channel ? channel->groupDevice() : nullptr;
    if (device)
        object->setChannelNames(device->Name, channel->Name);
}

void KVEditEmapWidget::closeEmap()
{
    if (!m_openMap)
        return;
    {
        // The block bounds the life of the transaction, so the map's row and those of all its
        // objects are written within one.
        SqlTransaction transaction;
        if (KVEmap *record = m_openMap->emap()) {
            // A map's view is the map's own setting: only an operator who may change maps
            // leaves it where he zoomed; anyone else looks around without moving it.
            if (mayEdit()) {
                const QRectF v = viewRect();
                // A nonzero rate stored here makes the next showEmap restore this view and open
                // the map in view mode.
                record->ZoomRate = m_zoom;
                record->CoordinateX = v.x();
                record->CoordinateY = v.y();
                record->Width = v.width();
                record->Height = v.height();
                KVEmapTable maps;
                maps.update(record);
            }
            record->IsOpen = false;
        }
        KVEmapObjectTable objects;
        for (Widget_emap_Object *object : std::as_const(m_overview->objects())) {
            objects.update(object->emapObject());
            object->setParent(nullptr);
            delete object;
        }
    }
    m_overview->objects().clear();
    m_overview->setSelected(nullptr);
    // Zero makes showPanels start the next map at its fit rate unless that map has a stored rate
    // of its own.
    m_zoom = 0;
    m_openMap = nullptr;
}

void KVEditEmapWidget::clearEmap()
{
    qDeleteAll(m_overview->objects());
    m_overview->objects().clear();
    m_overview->setSelected(nullptr);
    m_zoom = 0;
    m_openMap = nullptr;
    // Without a picture, painting, zooming and panning all return early, so the canvas stays blank
    // until another map is shown.
    m_picture = QImage();
    m_fit = 0;
}

void KVEditEmapWidget::reloadEmap(const KVEmap *edited)
{
    if (!m_openMap || !m_openMap->emap() || !edited)
        return;
    KVEmap *record = m_openMap->emap();
    // The edited record is copied over whole, but whether the map is open is known here and must
    // survive the copy. The zoom rate in use stays as it is; only the fit rate follows the new
    // picture.
    const bool open = record->IsOpen;
    *record = *edited;
    record->IsOpen = open;
    if (!loadPicture())
        return;
    computeFitZoomRate(0, 0);
    m_openMap->update();
    update();
}

void KVEditEmapWidget::selectChannelObject(int channelId)
{
    if (Widget_emap_Object *previous = selectedObject())
        previous->unselect();
    m_overview->setSelected(nullptr);
    if (!m_openMap || !m_openMap->emap())
        return;
    for (Widget_emap_Object *object : objectWidgets()) {
        const KVEmapObject *record = object->emapObject();
        // Both the channel and the map must match. The first such object is selected, and if there
        // is none the selection stays empty.
        if (record && record->ChannelID == qint64(channelId)
            && record->EmapID == m_openMap->emap()->ID) {
            m_overview->setSelected(object);
            object->select();
            return;
        }
    }
}

void KVEditEmapWidget::closePopupVideo()
{
    if (m_popup) {
        delete m_popup.data();
    }
    m_popup = nullptr;
}

bool KVEditEmapWidget::hasChannel(int channelId) const
{
    for (Widget_emap_Object *object : objectWidgets()) {
        if (object->emapObject() && object->emapObject()->ChannelID == qint64(channelId))
            return true;
    }
    return false;
}

// Only forgets the dialog: it deletes itself on closing, so deleting it here as well would destroy
// it twice.
void KVEditEmapWidget::delDialog()
{
    m_popup = nullptr;
}

// Unselects the previous object but does not call select() on the new one; that is left to the
// caller.
void KVEditEmapWidget::setSelectedObject(Widget_emap_Object *object)
{
    if (Widget_emap_Object *previous = selectedObject())
        previous->unselect();
    m_overview->setSelected(object);
}

void KVEditEmapWidget::ProcessEmapObjectPress()
{
    // sender() is set only while a signal is being delivered, so a direct call of this slot does
    // nothing. The list check also turns away a widget that no longer belongs to the open map.
    auto *object = qobject_cast<Widget_emap_Object *>(sender());
    if (!object || !objectWidgets().contains(object))
        return;
    setSelectedObject(object);
    object->hideAlarm();
    // The pressed object comes above its neighbours, and the two panels are then raised again so
    // that it cannot cover their buttons.
    object->raise();
    m_movePanel->raise();
    m_overview->raise();
    const KVEmapObject *record = object->emapObject();
    emit showEditEmapObjectButton(m_editMode, record ? int(record->Type) : -1);
    object->select();
    emit pressEmaoObjectReq(record ? int(record->ChannelID) : 0);
}

// In edit mode a double click edits the object. In view mode a hot region hides this canvas and
// asks for its linked map, while a hot spot opens live video if the user may view the channel and
// its device's status is 0.
void KVEditEmapWidget::ProcessEmapObjectDBPress()
{
    auto *object = qobject_cast<Widget_emap_Object *>(sender());
    if (!object || !objectWidgets().contains(object))
        return;
    const KVEmapObject *record = object->emapObject();
    if (m_editMode) {
        setSelectedObject(object);
        modifyEmapObject();
        return;
    }
    if (!record)
        return;
    if (record->Type == KVEmapObject::HotRegion) {
        hide();
        emit jumpTOTargetMap(int(record->LinkMapID), false);
        return;
    }
    if (record->Type != KVEmapObject::HotSpot)
        return;
    KVGroupChannel *channel = m_hotSpotChannels.value(int(record->ChannelID), nullptr);
    if (!channel)
        return;
    const KVCurUserRight *right = Model_ServiceLocator::getCurUserRight();
    if (!right || !right->canLiveView(channel)) {
        KVRegistryNotices::showTextId(1482);
        return;
    }
    if (!channel->m_device || channel->m_device->status() != 0) {
        KVRegistryNotices::showTextId(463);
        return;
    }
    // One video popup at a time: while it is open, double clicks on other hot spots are ignored.
    if (m_popup)
        return;
    auto *dialog =
        new Dialog_Base(new KVPreviewVideoForEmap(channel),
                        KVPreviewVideoForEmap::titleFor(channel));
    m_popup = dialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &Dialog_Base::sendCloseReq, this, &KVEditEmapWidget::delDialog);
    PopupOnTop::show(dialog, this, PopupOnTop::Focus::Take);
}

// The corner has the size of the overview's drawing area, 210 x 180, so on an 800 x 600 canvas it
// starts at (590, 420). Presses and moves inside it do not pan the map.
QRect KVEditEmapWidget::overviewCorner() const
{
    return QRect(width() - int(kAreaW), height() - int(kAreaH), int(kAreaW), int(kAreaH));
}

// There is nothing to pan when the zoomed picture is smaller than the canvas both ways. If one
// side overflows, dragging stays on.
bool KVEditEmapWidget::panInert() const
{
    if (m_picture.isNull() || std::fabs(m_fit) < 1e-10)
        return true;
    const double sw = m_picture.width() * m_zoom;
    const double sh = m_picture.height() * m_zoom;
    return sw < width() && sh < height();
}

void KVEditEmapWidget::mousePressEvent(QMouseEvent *event)
{
    if (Widget_emap_Object *previous = selectedObject()) {
        previous->unselect();
    }
    m_overview->setSelected(nullptr);
    emit showEditEmapObjectButton(false, -1);
    const QPoint p = event->position().toPoint();
    if (overviewCorner().contains(p)) {
        // -1 marks a drag that began over the overview, and mouseMoveEvent refuses to pan for it.
        // No real start can have this value, because accepted points lie inside the canvas.
        m_panStart.setX(-1);
        event->ignore();
        return;
    }
    if (rect().contains(p)) {
        m_panStart = p;
        event->accept();
        return;
    }
    event->ignore();
}

void KVEditEmapWidget::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    Widget_emap_Object *object = selectedObject();
    if (object) {
        // While an object is selected, moves drag it and never pan.
        if (m_editMode && object->isSelected() && m_target.contains(p)) {
            // The target contained the point, so it is not empty and the divisions below are
            // defined. Only the record in memory changes here, as mapPoint would compute it;
            // closeEmap writes it to the database.
            object->placeAt(p);
            const QRectF v = viewRect();
            KVEmapObject *record = object->emapObject();
            if (record) {
                record->CoordinateX =
                    v.x() + std::trunc(p.x() - m_target.x()) * v.width() / m_target.width();
                record->CoordinateY =
                    v.y() + std::trunc(p.y() - m_target.y()) * v.height() / m_target.height();
            }
        }
        event->ignore();
        return;
    }
    if (overviewCorner().contains(p) || m_panStart.x() == -1 || panInert()
        || !rect().contains(p)) {
        event->ignore();
        return;
    }
    const QRectF v = viewRect();
    // The view moves against the mouse so that the picture follows it: with a view 105 units wide
    // on an 800 px canvas, dragging 80 px to the left shifts the view by +10.5.
    m_overview->setViewRect(v.width(), v.height(), v.width() * (m_panStart.x() - p.x()) / width(),
                            (m_panStart.y() - p.y()) * v.height() / height());
    // The start moves along with the mouse, so the next event adds only its own distance and not
    // the whole drag again.
    m_panStart = p;
    event->accept();
}

void KVEditEmapWidget::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget *child = childAt(event->position().toPoint());
    auto *object = qobject_cast<Widget_emap_Object *>(child);
    if (object && objectWidgets().contains(object) && object->emapObject()) {
        const QRectF v = viewRect();
        // The position handed over is relative to the view's corner, not to the whole map, so the
        // view's origin is taken off first.
        m_overview->storeObjectPosition(object->emapObject()->CoordinateX - v.x(),
                                        object->emapObject()->CoordinateY - v.y(), object);
        event->accept();
        return;
    }
    event->ignore();
}

void KVEditEmapWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit modifyMapReq();
        event->accept();
        return;
    }
    event->ignore();
}

void KVEditEmapWidget::wheelEvent(QWheelEvent *event)
{
    if (m_picture.isNull())
        return;
    const int delta = event->angleDelta().y();
    // The wheel takes larger steps than the buttons, a factor of 1.1: from 0.5 one notch up gives
    // 55 and one notch down 45.
    setSliderValue(delta > 0 ? trunc100(m_zoom * 1.1) : trunc100(m_zoom / 1.1));
}

void KVEditEmapWidget::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull() || m_target.isEmpty())
        return;
    QPainter painter(this);
    // Scales the source part of the picture into the target. The objects are child widgets and
    // draw themselves above it.
    painter.drawImage(m_target, m_picture, m_source);
}

void KVEditEmapWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The fit rate follows the new size while the zoom rate stays, so resizing shows more or less
    // of the map at the same scale.
    if (!m_picture.isNull())
        m_fit = std::min(double(width()) / m_picture.width(),
                         double(height()) / m_picture.height());
    // The overview first: the objects placed anew keep their names off where it is now.
    m_overview->move(width() - m_overview->width(), height() - m_overview->height());
    applyZoomRate(0, 0);
}
