#pragma once

class QLineEdit;

// Typing of dotted IPv4 addresses in a line edit.
namespace AddressInput {

// Accepts four numbers of 0 to 255 between dots (and their beginnings while typing). An input
// mask "000.000.000.000" showed "192.168.77.13" as "192.168.77 .13": each number took three
// places whether it had them or not.
void apply(QLineEdit *edit);

} // namespace AddressInput
