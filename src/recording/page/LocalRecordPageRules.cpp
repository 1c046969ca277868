#include "LocalRecordPageRules.h"

namespace LocalRecordPageRules {

int switchMinutesError(const QString &text, int *minutes)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        return 1285;
    if (value == 0)
        return 1283;
    // The edit's validator stops at 60; a value set around it is refused all the same.
    if (value < 5 || value > 60)
        return 1284;
    if (minutes)
        *minutes = value;
    return 0;
}

int durationDaysError(const QString &text, int *days)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    // 0 days would let loop recording overwrite files of today.
    if (!ok || value < 1 || value > 999)
        return 1260;
    if (days)
        *days = value;
    return 0;
}

QString scaleLabel(int halfHour)
{
    const int hour = halfHour / 2;
    return QString::number(hour >= 24 ? 0 : hour);
}

} // namespace LocalRecordPageRules
