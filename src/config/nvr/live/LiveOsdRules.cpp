/*
 * Scales label positions between the device's frame and the preview area, and builds the format
 * strings of the clock label. Both format functions take the date part from one helper, so an
 * unknown date index empties either.
 */
#include "LiveOsdRules.h"

#include <QtMath>

namespace LiveOsdRules {

namespace {

QString datePart(int dateIndex)
{
    switch (dateIndex) {
    case 0: return QStringLiteral("MM-dd-yyyy");
    case 1: return QStringLiteral("yyyy-MM-dd");
    case 2: return QStringLiteral("dd-MM-yyyy");
    default: return QString();
    }
}

} // namespace

QPoint toArea(int frameX, int frameY, int w, int h)
{
    // In an area 352 pixels wide, frame x 101 gives 50.5 and lands on pixel 50.
    return QPoint(int(double(frameX) * w / FrameWidth), int(double(frameY) * h / FrameHeight));
}

QPoint toFrame(const QPoint &area, int w, int h)
{
    if (w <= 0 || h <= 0)
        return QPoint();
    return QPoint(qRound(double(area.x()) * FrameWidth / w),
                  qRound(double(area.y()) * FrameHeight / h));
}

QString clockFormat(int dateIndex, int timeIndex)
{
    const QString date = datePart(dateIndex);
    if (date.isEmpty())
        return QString();
    if (timeIndex == 0)
        return date + QStringLiteral(" HH:mm:ss");
    if (timeIndex == 1)
        return date + QStringLiteral(" hh:mm:ss AP");
    return QString();
}

QString immediateFormat(int dateIndex, int timeIndex)
{
    const QString date = datePart(dateIndex);
    if (date.isEmpty())
        return QString();
    // Unlike clockFormat, a time index other than 1 falls back to the two-digit hour.
    return date + (timeIndex == 1 ? QStringLiteral(" H:mm:ss") : QStringLiteral(" HH:mm:ss"));
}

} // namespace LiveOsdRules
