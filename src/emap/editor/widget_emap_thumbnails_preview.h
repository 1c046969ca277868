#pragma once

#include <QList>
#include "EmapFiles.h"

#include <QImage>
#include <QPointer>
#include <QRectF>
#include "KVPicLable.h"
#include "Widget_emap_Object.h"

#include <QWidget>

class KVPicLable;
class QToolButton;
class Widget_emap_Object;

// The overview in the map editor's bottom-right corner: the whole map in miniature with the
// view rectangle, the part of the map the editor shows. Dragging the rectangle pans the
// editor. It also keeps the editor's object widgets and the selected one, so that the editor,
// the overview and the page see the same list.
class widget_emap_thumbnails_preview : public QWidget
{
    Q_OBJECT
public:
    // The drawing area, in which the whole map picture spans the area: map coordinates.
    static constexpr int AreaWidth = 210;
    static constexpr int AreaHeight = 180;

    explicit widget_emap_thumbnails_preview(QWidget *parent = nullptr);
    ~widget_emap_thumbnails_preview() override;

    QWidget *drawingArea() const { return m_area; }
    QToolButton *toggleButton() const { return m_toggle; }
    void refresh();
    // The map's picture is read under a wait that serves the window's events: false when this
    // window was deleted meanwhile (its page closed), and the caller returns without touching
    // it or its page.
    [[nodiscard]] bool setMap(KVPicLable *label);
    void setViewRect(double w, double h, double dx, double dy);
    // Sets the rectangle as stored with a map, without clamping or signalling.
    void restoreViewRect(const QRectF &rect) { m_view = rect; }
    QRectF viewRect() const { return m_view; }
    // The map's picture, ready to paint, and its miniature drawn here.
    const QImage &mapPicture() const { return m_picture.picture; }
    const QImage &miniature() const { return m_picture.miniature; }
    KVPicLable *mapLabel() const { return m_label; }
    void storeObjectPosition(double x, double y, Widget_emap_Object *object);

    QList<Widget_emap_Object *> &objects() { return m_objects; }
    Widget_emap_Object *selected() const { return m_selected; }
    void setSelected(Widget_emap_Object *object) { m_selected = object; }

signals:
    void updateEditEmapRequest();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void showPanel(bool checked);

private:
    void paintArea();

    QToolButton *m_toggle = nullptr;
    QRectF m_view;
    QPoint m_press;
    QPointer<Widget_emap_Object> m_selected;
    QList<Widget_emap_Object *> m_objects;
    QWidget *m_area = nullptr;
    QPointer<KVPicLable> m_label;
    EmapFiles::MapPicture m_picture;
};
