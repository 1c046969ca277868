#pragma once

#include <QPoint>
#include <QString>

// The OSD page's arithmetic without widgets: the device's 704 x 576 frame against the preview
// area, the clock label's formats, and the byte layout of the formats byte.
namespace LiveOsdRules {

enum { FrameWidth = 704, FrameHeight = 576 };

// A frame position shown in an area of w x h pixels (truncated toward zero).
QPoint toArea(int frameX, int frameY, int w, int h);
// An area position stored in the frame, rounded to the nearest unit so that showing and storing
// again gives the same position.
QPoint toFrame(const QPoint &area, int w, int h);

// Byte 58: date format index in the high four bits, time format index in the low four.
inline int dateFormatOf(quint8 formats) { return formats >> 4; }
inline int timeFormatOf(quint8 formats) { return formats & 0x0F; }
inline quint8 formatsByte(int date, int time) { return quint8(date * 16 + (time & 0x0F)); }

// The clock label's refresh format for a date index 0..2 and a time index 0..1; empty for other
// indexes (the label is then left alone).
QString clockFormat(int dateIndex, int timeIndex);
// The format written at once when the operator picks a time format (the hour without a leading
// zero for the 12-hour choice until the next refresh).
QString immediateFormat(int dateIndex, int timeIndex);

} // namespace LiveOsdRules
