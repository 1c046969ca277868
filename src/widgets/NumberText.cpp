#include "NumberText.h"

#include "LanguageTable.h"
#include "ValueRules.h"

// A port out of its range is refused in the words of every number out of its range.
static_assert(int(ValueRules::PortText) == NumberText::RangeTextId);

bool NumberText::parse(const QString &text, qint64 minimum, qint64 maximum, qint64 *value)
{
    return ValueRules::wholeNumber(text, minimum, maximum, value);
}

QString NumberText::rangeMessage(const QString &label, qint64 minimum, qint64 maximum)
{
    // Words without places for the bounds are shown as they are; no words at all still give
    // the bounds.
    const QString words = getText(RangeTextId);
    const QString range = words.isEmpty()
        ? QStringLiteral("%1 - %2").arg(minimum).arg(maximum)
        : words.contains(QLatin1String("%1")) ? words.arg(minimum).arg(maximum) : words;
    return label.isEmpty() ? range : label + QStringLiteral(": ") + range;
}
