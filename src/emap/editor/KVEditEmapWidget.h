#pragma once

#include "Dialog_Base.h"
#include "EmapAlarm.h"
#include "KVPicLable.h"

#include <QList>
#include <QMap>
#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QWidget>

class Dialog_Base;
class KVEMapsModel;
class KVEmap;
class KVEmapObject;
class KVGroupChannel;
class KVPicLable;
class Widget_emap_Object;
class Widget_emap_movePanel;
class widget_emap_thumbnails_preview;

// The map editor: one map picture at a zoom rate, its hot spots and hot regions as child
// widgets, the move panel top-left and the overview bottom-right. Objects are stored in map
// coordinates, the overview's 210 x 180 drawing area stretched over the whole picture, so a
// stored position does not depend on the picture's size or the zoom.
class KVEditEmapWidget : public QWidget
{
    Q_OBJECT
public:
    // model: the maps model; null takes the registry's.
    explicit KVEditEmapWidget(QWidget *parent = nullptr, KVEMapsModel *model = nullptr);
    ~KVEditEmapWidget() override;

    void showEmap(KVPicLable *label, int width, int height);
    // Stores the view and every object of the open map, then empties the canvas.
    void closeEmap();
    // Forgets the open map without storing (it was deleted).
    void clearEmap();
    void reloadEmap(const KVEmap *edited);
    void selectChannelObject(int channelId);
    void closePopupVideo();
    bool hasChannel(int channelId) const;

    bool isEditMode() const { return m_editMode; }
    // Every change of the mode goes through here: the page shows which mode the map is in.
    void setEditMode(bool on);
    KVPicLable *openMap() const { return m_openMap; }
    double zoomRate() const { return m_zoom; }
    double fitZoomRate() const { return m_fit; }
    QRectF pictureRect() const { return m_target; }
    QRectF sourceRect() const { return m_source; }
    QRectF viewRect() const;
    const QImage &picture() const { return m_picture; }
    const QMap<int, KVGroupChannel *> &hotSpotChannels() const { return m_hotSpotChannels; }
    const QList<Widget_emap_Object *> &objectWidgets() const;
    Widget_emap_Object *selectedObject() const;
    Widget_emap_movePanel *movePanel() const { return m_movePanel; }
    widget_emap_thumbnails_preview *overview() const { return m_overview; }
    Dialog_Base *popupDialog() const { return m_popup; }
    // The map coordinates of a canvas point.
    QPointF mapPoint(const QPointF &canvasPoint) const;
    // Where objects may put their names, in the canvas: the whole pixels of the picture, the
    // part of the canvas its window shows, the map's own panels of buttons over it, and the
    // icons and names of the objects other than `except`. namesLater: the icons are being
    // placed first, the names after them.
    struct NameRoom
    {
        QRect picture;
        QRect visible;
        QList<QRect> buttons;
        QList<QRect> taken;
        bool namesLater = false;
    };
    NameRoom nameRoom(const QWidget *except = nullptr) const;

    void computeFitZoomRate(int w, int h);
    void applyZoomRate(int w, int h);
    void layoutPicture(int w, int h);

public slots:
    void forwordToLeft();
    void forwordToUp();
    void forwordToDown();
    void forwordToRight();
    void fullScreen();
    void largerres();
    void smaller();
    void valueChangedRes(int value);
    void moveContinue() {}
    void updateEditEmapRes();
    void ProcessEmapObjectPress();
    void ProcessEmapObjectDBPress();
    void delDialog();

    // Object actions.
    void addHotRegion();
    void modifyEmapObject();
    void updateEmapObjectColor(const QString &color);
    void updateEmapObjectName(const QString &name);
    void deleteEmapObject();
    void deleteEmapObject(const QList<int> &channelIDs);
    void deleteEmapUpdateTree(const QList<int> &channelIds);
    void processArrivedAlarm(const EmapAlarm &alarm, KVGroupChannel *pChannel);
    void ProcessClearAllAlarmReq();
    void clearAllAlarm();

signals:
    void pressEmaoObjectReq(int channelId);
    void showEditEmapObjectButton(bool editMode, int type);
    void jumpTOTargetMap(int emapId, bool fromHistory);
    void modifyMapReq();
    // A never-stored map opened in edit mode: the page shows its edit buttons.
    void showMapEditButtonsReq();
    void editModeChanged(bool editMode);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // The map's objects (or the maps a hot region may lead to) could not be read.
    static constexpr int kMapObjectsNotReadText = 4653;
    void showPanels(int w);
    void loadEmapObjects(int w, int h);
    // The open map's picture read by the overview: false when the canvas was deleted during the
    // read (its page closed), and the caller returns without touching it.
    [[nodiscard]] bool loadPicture();
    void placeObjectWidgets();
    void placeObjectWidget(Widget_emap_Object *object, const NameRoom &room);
    QRectF targetFor(int w, int h, bool *fits) const;
    void setSliderValue(int value);
    Widget_emap_Object *addObjectWidget(KVEmapObject *record);
    void setSelectedObject(Widget_emap_Object *object);
    bool mayEdit() const;
    bool acceptsDrag(const QDropEvent *event) const;
    QRect overviewCorner() const;
    bool panInert() const;
    void unmarkChannel(int channelId, bool refresh);
    // A hot spot's widget names its device and channel, as the tree does.
    void nameHotSpot(Widget_emap_Object *object) const;

    QMap<int, KVGroupChannel *> m_hotSpotChannels;
    bool m_editMode = false;
    QPointer<Dialog_Base> m_popup;
    QPointer<KVPicLable> m_openMap;
    double m_zoom = 1.0;
    QImage m_picture;
    double m_fit = 0;
    QPoint m_panStart;
    QRectF m_target;
    QRectF m_source;
    bool m_iconsOnly = false;
    Widget_emap_movePanel *m_movePanel = nullptr;
    widget_emap_thumbnails_preview *m_overview = nullptr;
    KVEMapsModel *m_model = nullptr;
};
