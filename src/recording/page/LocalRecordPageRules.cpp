#include "LocalRecordPageRules.h"

#include "NumberText.h"

namespace LocalRecordPageRules {

namespace {
// The rule of every whole number typed into a text input, refused in its words: the text is
// taken whole or not at all, never read into another number.
QString wholeNumberRefusal(const QString &text, int minimum, int maximum, int *value)
{
    qint64 v = 0;
    if (!NumberText::parse(text, minimum, maximum, &v))
        return NumberText::rangeMessage(QString(), minimum, maximum);
    if (value)
        *value = int(v);
    return QString();
}
} // namespace

QString switchMinutesRefusal(const QString &text, int *minutes)
{
    return wholeNumberRefusal(text, 5, 60, minutes);
}

QString durationDaysRefusal(const QString &text, int *days)
{
    return wholeNumberRefusal(text, 1, 999, days);
}

QString scaleLabel(int halfHour)
{
    const int hour = halfHour / 2;
    return QString::number(hour >= 24 ? 0 : hour);
}

} // namespace LocalRecordPageRules
