/*
 * Judges the typed times and picture count of the alarm page and numbers new strategies. Save runs
 * checkSave, which stops at the first failing field, while typing runs typingTipId, which asks
 * only whether the text is a number. Nothing here keeps state between calls, so the same input
 * gives the same answer.
 */
#include "AlarmConfigRules.h"

#include "ValueRules.h"
#include "VexaLog.h"

#include <limits>

namespace AlarmConfigRules {
namespace {
// A number as every number input of the client takes one (ValueRules::wholeNumber): ASCII
// digits, no sign, no more digits than the widest the field holds ("+5" and "0005" are no
// minutes); an empty text is none.
bool readNumber(const QString &text, int *value, qint64 widest = 99)
{
    qint64 v = 0;
    const bool ok = !text.isEmpty() && ValueRules::wholeNumber(text, 0, widest, &v);
    *value = ok ? int(v) : 0;
    return ok;
}

bool readCount(const QString &text, int *value)
{
    return readNumber(text, value, std::numeric_limits<int>::max());
}

bool outOfRange(int value)
{
    return value < MinMinutes || value > MaxMinutes;
}
} // namespace

// Each read overwrites v, so a value is judged before the next field is read. With its box off
// "25" passes; with the box on it is refused, being above 10.
Refusal checkSave(const SaveInput &in)
{
    int v = 0;
    if (!readNumber(in.inputPopupTime, &v))
        return {InputPopupTime, MinutesText};
    if (in.inputPopupOn && outOfRange(v))
        return {InputPopupTime, MinutesText};
    if (!readNumber(in.motionPopupTime, &v))
        return {MotionPopupTime, MinutesText};
    if (in.motionPopupOn && outOfRange(v))
        return {MotionPopupTime, MinutesText};
    if (!readNumber(in.motionRecordTime, &v))
        return {MotionRecordTime, MinutesText};
    if (in.motionRecordOn && outOfRange(v))
        return {MotionRecordTime, MinutesText};
    if (!readCount(in.pictureCount, &v))
        return {PictureCount, 859};
    if (!readNumber(in.inputRecordTime, &v))
        return {InputRecordTime, MinutesText};
    if (in.inputRecordOn && outOfRange(v))
        return {InputRecordTime, MinutesText};
    return {};
}

// A number outside 1-10, such as "11", earns no tip here: readNumber takes it, and only checkSave
// knows whether its box is on.
int typingTipId(Field field, const QString &text)
{
    int v = 0;
    if (field == PictureCount ? readCount(text, &v) : readNumber(text, &v))
        return 0;
    switch (field) {
    case MotionRecordTime:
    case InputRecordTime:
    case MotionPopupTime:
    case InputPopupTime:
        return MinutesText;
    case PictureCount:
        return 859;
    default:
        return 0;
    }
}

// Gaps are not refilled: names numbered 1 and 7 give 8, and an empty list gives 1.
int nextStrategyNumber(const QStringList &names, int prefixLength)
{
    int highest = 0;
    for (const QString &name : names) {
        const QString number = name.mid(prefixLength);
        qCDebug(lcAlarms) << number;
        bool ok = false;
        const int n = number.toInt(&ok, 10);
        if (ok)
            highest = qMax(highest, n);
    }
    return highest + 1;
}

} // namespace AlarmConfigRules
