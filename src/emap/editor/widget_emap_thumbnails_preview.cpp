/*
 * Shows the map miniature with the view rectangle m_view on top, and lets the user drag that
 * rectangle. The drawing area is a plain QWidget, so its paint and mouse events are handled in
 * eventFilter(), which calls paintArea() or shifts m_view. setViewRect() changes the same
 * rectangle from outside, by size and by offset, and keeps it inside the area. Both routes emit
 * updateEditEmapRequest(), after which a receiver can read the new state from viewRect(). setMap()
 * resets the rectangle and the selection before it loads the picture, and emits nothing itself.
 */
#include "widget_emap_thumbnails_preview.h"

#include "EmapFiles.h"
#include "KVEmap.h"
#include "KVEmapObject.h"
#include "KVEmapObjectTable.h"
#include "KVPicLable.h"
#include "Model_ServiceLocator.h"
#include "Widget_emap_Object.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include <cmath>

widget_emap_thumbnails_preview::widget_emap_thumbnails_preview(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(230, 180);
    auto *row = new QHBoxLayout(this);
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    // The spacer absorbs the width that is left over: 230 - 15 - 210 = 5 pixels while the area is
    // shown, 215 once it is hidden, which moves the toggle to the right edge.
    row->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_toggle = new QToolButton(this);
    m_toggle->setObjectName(QStringLiteral("toolButton"));
    m_toggle->setFixedSize(15, 45);
    m_toggle->setCheckable(true);
    m_toggle->setChecked(true);
    row->addWidget(m_toggle);
    m_area = new QWidget(this);
    m_area->setObjectName(QStringLiteral("m_Fullwidget"));
    m_area->setFixedSize(AreaWidth, AreaHeight);
    row->addWidget(m_area);
    m_area->installEventFilter(this);
    // The starting rectangle is the whole widget, 230 by 180, and so wider than the 210 of the
    // area. The mouse handling compares m_view with rect() to recognise it, and a drag cannot move
    // it because every step would cross a border.
    m_view = QRectF(0, 0, width(), height());
    connect(m_toggle, &QToolButton::clicked, this, &widget_emap_thumbnails_preview::showPanel);
    m_toggle->setIcon(iconNamed(QStringLiteral("show")));
}

widget_emap_thumbnails_preview::~widget_emap_thumbnails_preview() = default;

void widget_emap_thumbnails_preview::refresh()
{
    // Receivers run first; update() only schedules a paint, which then draws m_view as they left
    // it.
    emit updateEditEmapRequest();
    m_area->update();
}

bool widget_emap_thumbnails_preview::setMap(KVPicLable *label)
{
    // Everything of the former map is cleared before the load, because events are served during
    // the wait and a paint in between must not show the old picture. A null label, or one without
    // a map, stops after this reset and counts as success.
    m_selected = nullptr;
    m_label = label;
    m_view = QRectF(0, 0, width(), height());
    m_picture = EmapFiles::MapPicture();
    if (!label || !label->emap())
        return true;
    // Read into a picture of the call's own: this window may be gone when the read is over.
    EmapFiles::MapPicture read;
    if (!EmapFiles::loadPicture(label->emap()->Path, QSize(AreaWidth, AreaHeight), this, &read))
        return false;
    // Members may be touched again only here, after the load has reported that this object still
    // exists.
    m_picture = std::move(read);
    return true;
}

// Resizes the rectangle to w by h, then shifts it by dx and dy. Both sizes at zero mean the whole
// area, and the shift is ignored; if just one of them is zero or negative the rectangle stays as
// it is, but the signal is still sent.
void widget_emap_thumbnails_preview::setViewRect(double w, double h, double dx, double dy)
{
    // R and B are the last pixel positions, 209 and 179, and limit the right and bottom edges
    // here, while a drag in eventFilter() may go up to the full 210 and 180.
    const double W = AreaWidth, H = AreaHeight, R = W - 1, B = H - 1;
    if (std::fabs(w) < 1e-11 && std::fabs(h) < 1e-11) {
        m_view = QRectF(0, 0, W, H);
        m_area->update();
        emit updateEditEmapRequest();
        return;
    }
    if (w > 1e-11 && h > 1e-11) {
        double x = m_view.x(), y = m_view.y(), vw = m_view.width(), vh = m_view.height();
        if (w != vw) {
            if (w == W) {
                // Asked for exactly the whole width: it is taken.
                x = 0;
                vw = W;
            } else if (x + w > R) {
                // A rectangle that grows past the right edge is pushed left: x = 150 with w = 100
                // would end at 250, so x becomes 109. If w leaves no room for that, it snaps to
                // the full width at x = 0.
                if (R - w < 1e-11) {
                    x = 0;
                    vw = W;
                } else {
                    x = R - w;
                    vw = w;
                }
            } else {
                vw = w;
            }
        }
        if (h != vh) {
            if (h == H) {
                y = 0;
                vh = H;
            } else if (y + h > B) {
                if (B - h < 1e-9) {
                    y = 0;
                    vh = H;
                } else {
                    y = B - h;
                    vh = h;
                }
            } else {
                vh = h;
            }
        }
        // The shift uses the size settled above and stops at the edge: x = 50, width 100 and dx =
        // 80 would end at 230, so x becomes 109. At full width R - vw is -1, which the check below
        // turns into 0.
        if (dx > 1e-9) {
            if (x + vw + dx > R) {
                x = R - vw;
                if (x < 1e-7)
                    x = 0;
            } else {
                x += dx;
            }
        } else if (dx < -1e-9) {
            x = x + dx < 1e-8 ? 0 : x + dx;
        }
        if (dy > 1e-8) {
            if (y + vh + dy > B) {
                y = B - vh;
                if (y < 1e-7)
                    y = 0;
            } else {
                y += dy;
            }
        } else if (std::fabs(dy) > 1e-9) {
            y = y + dy < m_area->y() ? 0 : y + dy;
        }
        m_view = QRectF(x, y, vw, vh);
    }
    emit updateEditEmapRequest();
    m_area->update();
}

void widget_emap_thumbnails_preview::storeObjectPosition(double x, double y,
                                                         Widget_emap_Object *object)
{
    if (!object || !object->emapObject())
        return;
    // A position of exactly (0, 0) or with a negative part is not stored; a single zero, such as
    // (0, 20), is accepted.
    if ((std::fabs(x) < 1e-14 && std::fabs(y) < 1e-14) || x < -1e-14 || y < -1e-14)
        return;
    KVEmapObject *record = object->emapObject();
    // x and y are relative to the view rectangle, so its origin is added to get map coordinates:
    // (30, 20) in a view at (50, 40) is stored as (80, 60).
    record->CoordinateX = x + m_view.x();
    record->CoordinateY = y + m_view.y();
    KVEmapObjectTable table;
    table.update(record);
}

void widget_emap_thumbnails_preview::showPanel(bool)
{
    // The area's visibility decides, not the button's checked state, so the two cannot drift apart
    // in effect.
    if (m_area->isVisible()) {
        m_area->hide();
        m_toggle->setIcon(iconNamed(QStringLiteral("hide")));
    } else {
        m_area->show();
        m_toggle->setIcon(iconNamed(QStringLiteral("show")));
    }
    // The names on the map take the room the overview leaves or keep off it.
    emit updateEditEmapRequest();
}

void widget_emap_thumbnails_preview::paintArea()
{
    // A widget may be painted only during its own paint event, so this must be called from the
    // Paint case of eventFilter() alone. The order matters: miniature, then the half-transparent
    // rectangle that lets it show through, then the frame.
    QPainter painter(m_area);
    painter.save();
    painter.setBrush(QColor(248, 252, 127, 127));
    painter.setPen(QPen(Qt::black, 5));
    const QRect r = m_area->rect();
    if (!m_picture.miniature.isNull())
        painter.drawImage(r, m_picture.miniature);
    painter.drawRect(m_view);
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topRight(), r.bottomRight());
    painter.drawLine(r.bottomRight(), r.bottomLeft());
    painter.drawLine(r.bottomLeft(), r.topLeft());
    painter.restore();
}

bool widget_emap_thumbnails_preview::eventFilter(QObject *watched, QEvent *event)
{
    // Every event of the area ends here with true, including the types the switch ignores, so
    // QWidget's own handlers for it never run. Any new behaviour of the area has to be added as a
    // case.
    if (watched != m_area)
        return QWidget::eventFilter(watched, event);
    const bool shown = !m_area->isHidden();
    switch (event->type()) {
    case QEvent::Paint:
        if (shown)
            paintArea();
        break;
    case QEvent::MouseButtonPress: {
        const QPoint p = static_cast<QMouseEvent *>(event)->position().toPoint();
        if (shown && m_view.contains(p))
            m_press = p;
        if (m_view == QRectF(rect()))
            m_press = QPoint();
        break;
    }
    case QEvent::MouseMove: {
        const QPoint p = static_cast<QMouseEvent *>(event)->position().toPoint();
        if (shown && m_view.contains(p)) {
            // Each step is measured from the previous point, since m_press moves along below: a
            // press at x = 50 followed by moves to 58 and 60 shifts the view by 8 and then by 2.
            int dx = p.x() - m_press.x();
            int dy = p.y() - m_press.y();
            // A move that would leave the area is dropped in that direction, not shortened.
            if ((dx > 0 && m_view.x() + dx + m_view.width() > AreaWidth)
                || (dx < 0 && m_view.x() + dx < 0))
                dx = 0;
            if ((dy > 0 && m_view.y() + dy + m_view.height() > AreaHeight)
                || (dy < 0 && m_view.y() + dy < 0))
                dy = 0;
            m_view.translate(dx, dy);
            m_area->update();
            emit updateEditEmapRequest();
            m_press = p;
        }
        if (m_view == QRectF(rect()))
            m_press = QPoint();
        break;
    }
    default:
        break;
    }
    return true;
}
