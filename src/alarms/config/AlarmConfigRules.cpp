#include "AlarmConfigRules.h"

#include "VexaLog.h"

namespace AlarmConfigRules {
namespace {
bool readNumber(const QString &text, int *value)
{
    bool ok = false;
    *value = text.toInt(&ok, 10);
    return ok;
}

bool outOfRange(int value)
{
    return value < MinMinutes || value > MaxMinutes;
}
} // namespace

Refusal checkSave(const SaveInput &in)
{
    int v = 0;
    if (!readNumber(in.inputPopupTime, &v))
        return {InputPopupTime, 849};
    if (in.inputPopupOn && outOfRange(v))
        return {InputPopupTime, 850};
    if (!readNumber(in.motionPopupTime, &v))
        return {MotionPopupTime, 849};
    if (in.motionPopupOn && outOfRange(v))
        return {MotionPopupTime, 850};
    if (!readNumber(in.motionRecordTime, &v))
        return {MotionRecordTime, 846};
    if (in.motionRecordOn && outOfRange(v))
        return {MotionRecordTime, 847};
    if (!readNumber(in.pictureCount, &v))
        return {PictureCount, 859};
    if (!readNumber(in.inputRecordTime, &v))
        return {InputRecordTime, 846};
    if (in.inputRecordOn && outOfRange(v))
        return {InputRecordTime, 847};
    return {};
}

int typingTipId(Field field, const QString &text)
{
    int v = 0;
    if (readNumber(text, &v))
        return 0;
    switch (field) {
    case MotionRecordTime:
    case InputRecordTime:
        return 846;
    case MotionPopupTime:
    case InputPopupTime:
        return 849;
    case PictureCount:
        return 859;
    default:
        return 0;
    }
}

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
