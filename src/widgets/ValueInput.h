#pragma once

#include "ValueRules.h"

#include <QList>
#include <QString>

class QLineEdit;
class QWidget;
class RefusalLine;

// An input of a kind of value (an address, a mask, a port ...): marked with its kind where the
// form is built, and checked by the kind's rule (ValueRules) when the form is taken. The mark
// is what tells a reader, and the tests that walk every page and dialog, which rule an input
// follows.
namespace ValueInput {

void mark(QWidget *input, ValueRules::Kind kind);
// The kind the input is marked with (None when it is not).
ValueRules::Kind kindOf(const QWidget *input);
// The text the input holds (a line's, an editable list's).
QString textOf(const QWidget *input);
// The reason its kind's rule refuses what the input holds, 0 when it takes it.
int refusalOf(const QWidget *input);
// The words of a refusal of ValueRules: the text of its id, a port's with the port's bounds
// ("Enter a whole number from 1 to 65535.", as NumberText words every number out of range).
// Every page and dialog words a refused value through this.
QString reasonText(int refusal);
// "<label>: <reason>", the reason alone where the field has no label (a page's status line).
QString labelledReason(const QString &label, int refusal);
// The words of a refusal of NameRules (or of a text standing for one in a field's own words),
// the name's limit filled in.
QString nameReason(int refusal, int limit);
// Refuses each line in the dialog's line, with a hint at it, where it holds NUL or another
// control character a device's text field cannot keep (ValueRules::controlRefusal); true
// when none does. Every dialog whose texts go to a device asks this before it sends.
bool acceptTexts(RefusalLine *line, const QList<QLineEdit *> &edits);
// Refuses the input in the dialog's line, with a hint at it, when its rule refuses what it
// holds; true when it takes it.
bool accept(RefusalLine *line, QWidget *input);

} // namespace ValueInput
