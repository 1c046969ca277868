#pragma once

// Where a widget's own painting puts its words. A widget that paints its texts itself (a
// ruler's tick labels, a calendar's days) is invisible to a walk over child widgets, and a
// child button laid over such a text hides part of it ("0:00" for the ruler's "00:00"). The
// widget is painted, without its children, onto a device that keeps only the boxes of the texts
// drawn, as far as the painter's clip lets them show.

#include "WidgetGeometry.h"

#include <QAbstractButton>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QRect>
#include <QStringList>
#include <QTextItem>
#include <QWidget>

#include <QtMath>

namespace PaintedTexts {

struct Text
{
    QRect box;
    QString words;
};

class RecordingEngine : public QPaintEngine
{
public:
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawImage(const QRectF &, const QImage &, const QRectF &,
                   Qt::ImageConversionFlags) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}
    void drawLines(const QLineF *, int) override {}
    void drawLines(const QLine *, int) override {}
    void drawRects(const QRectF *, int) override {}
    void drawRects(const QRect *, int) override {}
    void drawEllipse(const QRectF &) override {}
    void drawPoints(const QPointF *, int) override {}
    Type type() const override { return QPaintEngine::User; }

    void drawTextItem(const QPointF &at, const QTextItem &item) override
    {
        if (item.text().trimmed().isEmpty())
            return;
        const QRectF ink(at.x(), at.y() - item.ascent(), item.width(),
                         item.ascent() + item.descent());
        QRectF shown = painter()->transform().mapRect(ink);
        if (painter()->hasClipping())
            shown &= painter()->transform().mapRect(painter()->clipBoundingRect());
        // Anti-aliasing reaches a fraction of a pixel past the advance: only whole pixels count.
        const QRect whole(QPoint(qCeil(shown.left()), qCeil(shown.top())),
                          QPoint(qFloor(shown.right()) - 1, qFloor(shown.bottom()) - 1));
        if (whole.isValid())
            texts.append({whole, item.text()});
    }

    QList<Text> texts;
};

class RecordingDevice : public QPaintDevice
{
public:
    explicit RecordingDevice(const QWidget *like) : m_like(like) {}

    QPaintEngine *paintEngine() const override { return &m_engine; }
    QList<Text> texts() const { return m_engine.texts; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_like->width();
        case PdmHeight:
            return m_like->height();
        case PdmDpiX:
        case PdmPhysicalDpiX:
            return m_like->logicalDpiX();
        case PdmDpiY:
        case PdmPhysicalDpiY:
            return m_like->logicalDpiY();
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        case PdmWidthMM:
            return m_like->widthMM();
        case PdmHeightMM:
            return m_like->heightMM();
        case PdmNumColors:
            return m_like->colorCount();
        default:
            return m_like->depth();
        }
    }

private:
    const QWidget *m_like;
    mutable RecordingEngine m_engine;
};

// The texts `widget` paints itself, in its own coordinates.
inline QList<Text> of(QWidget *widget)
{
    RecordingDevice device(widget);
    widget->render(&device, QPoint(), QRegion(), QWidget::RenderFlags());
    return device.texts();
}

// Our own widgets under `root` (and `root`) that paint a text where one of their shown child
// buttons lies over it: the button hides that part of the words.
inline QStringList underButtons(QWidget *root)
{
    QStringList found;
    QList<QWidget *> all = root->findChildren<QWidget *>();
    all.prepend(root);
    for (QWidget *w : std::as_const(all)) {
        if ((w != root && !w->isVisibleTo(root)) || w->size().isEmpty()
            || w->metaObject()->className()[0] == 'Q')
            continue;
        const QList<const QAbstractButton *> buttons = WidgetGeometry::shownChildButtons(w, w);
        if (buttons.isEmpty())
            continue;
        for (const Text &text : of(w)) {
            for (const QAbstractButton *b : std::as_const(buttons)) {
                if (!text.box.intersects(b->geometry()))
                    continue;
                const QRect g = b->geometry();
                found << QStringLiteral("%1 %2 paints \"%3\" at %4..%5 under %6 %7 at %8..%9")
                             .arg(QLatin1String(w->metaObject()->className()), w->objectName(),
                                  text.words)
                             .arg(text.box.left()).arg(text.box.right())
                             .arg(QLatin1String(b->metaObject()->className()), b->toolTip())
                             .arg(g.left()).arg(g.right());
            }
        }
    }
    return found;
}

} // namespace PaintedTexts
