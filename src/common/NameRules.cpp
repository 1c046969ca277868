/*
 * Refusal works on the trimmed name, while comparison drops inner white space and invisible
 * characters too, so two names can both be accepted and still count as one.
 */
#include "NameRules.h"

#include <QTextBoundaryFinder>

namespace NameRules {

int characters(const QString &text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // The finder starts at 0 and returns -1 past the end, so each positive boundary closes one
    // cluster: "e" followed by U+0301 counts 1.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

bool isInvisible(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x200B && u <= 0x200F) || (u >= 0x202A && u <= 0x202E)
        || (u >= 0x2060 && u <= 0x2064) || (u >= 0x2066 && u <= 0x2069) || u == 0xFEFF
        || u == 0x061C || u == 0x180E || u == 0x00AD;
}

bool isControl(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029;
}

int refusal(const QString &name, int limit)
{
    const QString t = stored(name);
    // The first reason found wins: an overlong name with a tab inside gets ControlText, not
    // TooLongText.
    for (const QChar c : t) {
        if (isControl(c))
            return ControlText;
    }
    if (!QStringView(t).isValidUtf16())
        return BrokenText;
    for (const QChar c : t) {
        if (isInvisible(c))
            return InvisibleText;
    }
    if (limit > 0 && characters(t) > limit)
        return TooLongText;
    return 0;
}

QString stored(const QString &name)
{
    return name.trimmed();
}

QString comparedForm(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        if (!c.isSpace() && !isInvisible(c))
            out += c;
    }
    return out;
}

bool sameName(const QString &a, const QString &b)
{
    // Case still counts: "Gate 1" matches "Gate1" but not "gate1".
    return comparedForm(a) == comparedForm(b);
}

} // namespace NameRules
