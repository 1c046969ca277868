#pragma once

#include <QString>

// The one rule for a whole number typed into a text input, shared by every page and dialog
// that takes one: the text is the number as typed (ASCII digits, a minus sign only where the
// range goes below zero), no longer than the range's widest bound has digits, and within the
// range. Nothing is read into it: a sign, a space, a separator, another script's digits or a
// digit too many make it no number, so that what the operator typed is never sent cut.
namespace NumberText {

// "Enter a whole number from %1 to %2.": the words of rangeMessage.
constexpr int RangeTextId = 4571;

// The text's value; false when it is not a whole number of the range (an empty text is 0,
// as the pages write it: refused only where 0 is out of range). The rule is
// ValueRules::wholeNumber, which a port's rule follows too.
bool parse(const QString &text, qint64 minimum, qint64 maximum, qint64 *value = nullptr);

// "<label>: Enter a whole number from <minimum> to <maximum>." (without the label where the
// field has none), as a page's status line or a dialog's own line shows it.
QString rangeMessage(const QString &label, qint64 minimum, qint64 maximum);

} // namespace NumberText
