#include "NumberText.h"

#include "LanguageTable.h"

namespace {

int digitsOf(qint64 v)
{
    // The magnitude of the lowest qint64 does not fit a qint64: count it as the highest.
    quint64 m = v < 0 ? quint64(-(v + 1)) + 1 : quint64(v);
    int digits = 1;
    while (m >= 10) {
        m /= 10;
        ++digits;
    }
    return digits;
}

} // namespace

bool NumberText::parse(const QString &text, qint64 minimum, qint64 maximum, qint64 *value)
{
    if (minimum > maximum)
        return false;
    qint64 v = 0;
    if (!text.isEmpty()) {
        const bool negative = text.front() == QLatin1Char('-');
        if (negative && minimum >= 0)
            return false;
        const QStringView digits = QStringView(text).mid(negative ? 1 : 0);
        const int most = qMax(digitsOf(minimum), digitsOf(maximum));
        if (digits.isEmpty() || digits.size() > most)
            return false;
        quint64 magnitude = 0;
        for (const QChar c : digits) {
            // QChar::isDigit takes every script's digits: only the ASCII ones are a number here.
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
            magnitude = magnitude * 10 + quint64(c.unicode() - '0');
        }
        // At most 19 digits: the magnitude fits; past qint64 it is out of any range.
        if (magnitude > quint64(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0))
            return false;
        v = negative ? qint64(0 - magnitude) : qint64(magnitude);
    }
    if (v < minimum || v > maximum)
        return false;
    if (value)
        *value = v;
    return true;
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
