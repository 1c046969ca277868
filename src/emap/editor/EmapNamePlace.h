#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

// Where a map object's names go on the map editor, without widgets. The icon keeps its point;
// only the names move: under the icon's picture, centred, when that shows them whole on the
// picture and off the map's buttons, else slid along that line or put above the picture or
// beside it, whichever is nearest, else shortened to the widest free place by the icon.
namespace EmapNamePlace {

// The icon's picture relative to the object's point, in the canvas.
QRect iconPicture(const QPoint &point);

// picture: where the map picture is drawn; visible: the part of the canvas the window shows
// (null: all of it); buttons: the map's own controls over it; names: the width the names take
// whole and their height; point: the canvas point the object stands for. Answers the names'
// rectangle on the canvas, never wider than asked: narrower when they must be shortened, and
// empty when the point is not on the picture shown or no free place by the icon holds a name.
QRect place(const QRect &picture, const QRect &visible, const QList<QRect> &buttons,
            const QSize &names, const QPoint &point);

// Where the icon of an object standing for `point` is drawn: on its point, unless its picture
// would lie under one of the map's own controls (a pan button, the overview); then beside that
// control, the nearest way that puts the picture inside `visible` (null: anywhere) and off
// every control. The point itself when no such place is near.
QPoint iconPoint(const QRect &visible, const QList<QRect> &controls, const QPoint &point);

} // namespace EmapNamePlace
