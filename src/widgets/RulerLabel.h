#pragma once

#include <QColor>
#include <QList>
#include <QRect>
#include <QString>

class QFontMetrics;
class QPainter;

// The time a ruler prints under the mouse or at its centre, drawn on a box of the ruler's
// background as wide as its words: where it falls on a tick's label ("02:00") it covers it
// instead of being drawn over it.
namespace RulerLabel {

// A tick's label: its words and the box they are drawn in, over the tick at x.
struct TickLabel
{
    QString text;
    int x = 0;
    QRect box;
};

// The labels of ticks at the given x, left to right, within left..right: each as wide as its
// words and centred on its tick, moved inwards as little as it takes to lie whole inside; a
// tick outside, or whose label would then run into the one before, goes without (a word cut
// by the ruler's edge or a button reads as another time: "18:0").
QList<TickLabel> tickLabels(const QFontMetrics &metrics, const QList<int> &xs,
                            const QStringList &texts, int top, int bottom, int left, int right);

// The box the words take, centred on x within the band's height; given an area, moved
// sideways as little as it takes to lie inside it (it still covers x unless x is outside).
QRect boxFor(const QPainter &painter, const QString &text, int x, int top, int bottom,
             const QRect &within = QRect());
// The box moved sideways as little as it takes to lie within left..right: a ruler's buttons
// stand over both ends of its band, and a label under one of them is read cut ("0:00"). A box
// wider than the room keeps its left edge at left.
QRect keptWithin(const QRect &box, int left, int right);
void draw(QPainter &painter, const QString &text, const QRect &box, const QColor &textColour,
          const QColor &background);
void draw(QPainter &painter, const QString &text, int x, int top, int bottom,
          const QColor &textColour, const QColor &background, const QRect &within = QRect());

} // namespace RulerLabel
