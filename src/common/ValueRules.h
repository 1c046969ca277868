#pragma once

#include <QString>
#include <QtGlobal>

// What the operator may hand a device as an address, a port, a name or a size: one rule per
// kind of value, which every page and dialog that takes one asks, so that a value one of them
// refuses is never taken by another. Each answer is the language text id of the reason (0
// when the text is a value of the kind); the caller shows the text beside the field.
namespace ValueRules {

enum class Kind {
    None,
    Address,        // an IPv4 address: four numbers 0-255 between dots (leading zeros allowed)
    Mask,           // a subnet mask: an address whose ones come first, at least one of them
    Gateway,        // an address, in the subnet of the address and mask beside it
    Port,           // a whole number from 1 to 65535, as typed (NumberText's rule)
    Email,          // name@domain
    Host,           // a host or domain name
    HostOrAddress,  // either (a server the device resolves, or reaches by its address); no
                    // one is reached at 0.0.0.0 or 255.255.255.255
    DeviceAddress,  // the address a device is given: an Address a host can hold (not
                    // 0.0.0.0, 255.255.255.255, multicast nor reserved), and, beside its mask,
                    // neither the network's own address nor its broadcast address
    ServerAddress   // the address of a server a device reaches (a DNS server, a trap
                    // receiver): an Address a host can hold; 0.0.0.0 stands for none
};

enum { PortMinimum = 1, PortMaximum = 65535 };

// "The IP address is not valid.", "The gateway is not valid.", "The subnet mask is not
// valid.", "The host name is not valid."; a port's reason is the words every number out of
// its range gets, "Enter a whole number from %1 to %2." with the port's bounds (ValueInput's
// reasonText fills them in), so a port is refused in the same words wherever it is typed.
enum TextId {
    AddressText = 1777,
    GatewayText = 1778,
    MaskText = 1779,
    HostText = 1690,
    PortText = 4571,
    EmailText = 5422,
    SubnetText = 5423,
    HostOrAddressText = 5424,
    DriveSizeText = 5425,
    // "The address is the network or broadcast address of its subnet."
    SubnetEndText = 5528,
    // "The text holds a control character (such as NUL or a tab) the device cannot keep."
    ControlText = 5529,
    // "The address is a multicast address: no device or server holds it."
    MulticastText = 5543,
    // "The address is reserved: no device or server holds it."
    ReservedText = 5544
};

// What an address is as a host's address: a loopback address is one (devices of the fleet
// answer on one), a multicast (224.0.0.0/4) or reserved (240.0.0.0/4) address is none, nor
// 0.0.0.0 nor the broadcast address 255.255.255.255.
enum class AddressClass { Unspecified, Host, Multicast, Reserved, Broadcast };
AddressClass addressClass(quint32 address);
// The reason no device, gateway or server holds the address, in the words of its class
// (0.0.0.0 and 255.255.255.255: `invalidText`); 0 for an address a host can hold.
int hostAddressRefusal(quint32 address, int invalidText = AddressText);

// The reason the text is not a value of the kind, 0 when it is one. An empty text is refused
// for an address, mask, gateway and port; a host or an e-mail address may be left empty
// (none). Spaces around an address or a name are not part of it; a port is a number as typed,
// where a space makes it no number (wholeNumber).
int refusal(Kind kind, const QString &text);
// A gateway beside its address and mask: refused where it is no address or none a host can
// hold (multicast, reserved, the broadcast address), or where the
// address and mask are valid and it lies outside their subnet (or is the address itself).
// 0.0.0.0 stands for no gateway. The subnet's own address and its broadcast address are no
// gateway either. A gateway is judged again whenever its address or mask changes.
int gatewayRefusal(const QString &gateway, const QString &address, const QString &mask);
// The address a device is given (DeviceAddress), beside its mask (empty or no mask: not
// known, then only the addresses no host holds are refused beyond the address's form).
int deviceAddressRefusal(const QString &address, const QString &mask);

// The text as it is stored and sent once its kind's rule took it: an address (alone, or as a
// host-or-address) in its canonical dotted form ("010.000.000.008" -> "10.0.0.8", spaces and
// tabs around it gone), a host or an e-mail address trimmed; a port, and every text the rule
// refuses, as typed. Comparing two values of a kind compares these forms.
QString storedText(Kind kind, const QString &text);

// ControlText where the text holds NUL or another control character (C0, DEL, C1) a device's
// text field cannot keep: the device would hold the text cut at the NUL, or a byte the
// operator never saw. 0 otherwise.
int controlRefusal(const QString &text);

// The one rule for a whole number typed into a text input (NumberText::parse is this rule):
// ASCII digits, a minus sign only where the range goes below zero, no more digits than the
// range's widest bound has, within the range. An empty text is 0 (refused only where 0 is out
// of range). False when the text is no such number; `value` is then left as it was.
bool wholeNumber(const QString &text, qint64 minimum, qint64 maximum, qint64 *value = nullptr);

// The whole text, spaces included (refusal() leaves the spaces around a value out).
bool isAddress(const QString &text);
bool isMask(const QString &text);
// wholeNumber from PortMinimum to PortMaximum.
bool isPort(const QString &text);
bool isEmail(const QString &text);
// Labels of letters, digits and "-" (not at a label's ends) between dots, 1-63 bytes a label,
// at most 253 in all; the last label is not a number (that would be an address).
bool isHostName(const QString &text);

// The address as a number, first number highest; false when the text is no address.
bool addressValue(const QString &text, quint32 *value);
// "010.001.002.003" -> "10.1.2.3"; other texts as they are.
QString normalizedAddress(const QString &text);
// The port the text names; 0 when it names none.
quint16 portValue(const QString &text);

// A size in megabytes that must fit on a drive of `driveMegabytes` (unknown: 0 or less, then
// only the upper bound of the field, `fieldMaximum`): DriveSizeText when it does not fit.
int sizeRefusal(qint64 megabytes, qint64 driveMegabytes, qint64 fieldMaximum);

} // namespace ValueRules
