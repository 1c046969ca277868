#pragma once

#include <QString>

class QWidget;

// The label an operator reads for an input, as the page shows it, to name the field in a
// message: an explicit "fieldLabel" property, else the label whose buddy it is, the label of
// its form row, the label left of it in its grid row or box, else the nearest label shown on
// its left. Trailing colons and spaces are left out; empty when the page shows none.
namespace FieldLabel {

QString of(const QWidget *input);

} // namespace FieldLabel
