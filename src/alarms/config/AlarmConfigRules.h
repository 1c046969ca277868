#pragma once

#include "NumberText.h"

#include <QString>
#include <QStringList>

// The configuration page's input rules, without widgets.
namespace AlarmConfigRules {

// The edits the save checks look at.
enum Field {
    NoField = -1,
    InputPopupTime,
    MotionPopupTime,
    MotionRecordTime,
    PictureCount,
    InputRecordTime
};

struct SaveInput
{
    QString inputPopupTime;
    bool inputPopupOn = false;
    QString motionPopupTime;
    bool motionPopupOn = false;
    QString motionRecordTime;
    bool motionRecordOn = false;
    QString pictureCount;
    QString inputRecordTime;
    bool inputRecordOn = false;
};

struct Refusal
{
    Field field = NoField;
    int textId = 0;
    bool refused() const { return field != NoField; }
};

constexpr int MinMinutes = 1;
constexpr int MaxMinutes = 10;
// A time that is no whole number of its range: "Enter a whole number from 1 to 10.", the
// words of every number input (NumberText::rangeMessage fills the range in).
constexpr int MinutesText = NumberText::RangeTextId;

// The first failing check in the order the page runs them; a time is checked against 1-10
// only while its box is checked, but must be a number either way.
Refusal checkSave(const SaveInput &input);
// The tool tip of a time or count edit whose text is not a whole number, 0 when it is one.
int typingTipId(Field field, const QString &text);
// The number of a new strategy: one past the largest number read after the first prefixLength
// characters of the names (a name without one counts as 0).
int nextStrategyNumber(const QStringList &names, int prefixLength);

} // namespace AlarmConfigRules
