/*
 * Judges typed text as addresses, masks, ports, names and e-mail addresses, and sizes as numbers;
 * a refusal is a text id, acceptance is 0. refusal() picks the check by kind. Dotted addresses go
 * through addressValue(), whose quint32 the mask, class and subnet tests then work on with bit
 * operations. storedText() leans on the same checks before it changes a text to its stored form.
 * Apart from one constant character set nothing is kept between calls, so they need no order.
 */
#include "ValueRules.h"

#include <QStringList>

#include <limits>

namespace ValueRules {

namespace {

// An empty text is refused, which is how addressValue() turns down the empty part in "1..2.3".
bool digitsOnly(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// Counts the decimal digits without the sign, 1 for zero; wholeNumber() takes its length limit
// from this.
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

bool isLabel(const QString &label)
{
    if (label.isEmpty() || label.size() > 63 || label.startsWith(QLatin1Char('-'))
        || label.endsWith(QLatin1Char('-')))
        return false;
    // Compares ASCII ranges because QChar::isLetter would take letters of every script; with ASCII
    // only, the 63 characters allowed above are also 63 bytes.
    for (const QChar c : label) {
        const bool letter = (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!letter && !digit && c != QLatin1Char('-'))
            return false;
    }
    return true;
}

} // namespace

bool wholeNumber(const QString &text, qint64 minimum, qint64 maximum, qint64 *value)
{
    if (minimum > maximum)
        return false;
    qint64 v = 0;
    if (!text.isEmpty()) {
        const bool negative = text.front() == QLatin1Char('-');
        // Refuses even "-0" where the range starts at zero or above.
        if (negative && minimum >= 0)
            return false;
        const QStringView digits = QStringView(text).mid(negative ? 1 : 0);
        // The sign is not counted. For 1 to 65535 the limit is five digits: "00080" is read as 80,
        // "000080" is refused. The limit also keeps the loop below from overflowing.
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
        // Negates in unsigned arithmetic, where wrapping is defined: a magnitude of 2^63 becomes
        // the lowest qint64, which a signed negation could not reach without overflow.
        v = negative ? qint64(0 - magnitude) : qint64(magnitude);
    }
    if (v < minimum || v > maximum)
        return false;
    if (value)
        *value = v;
    return true;
}

bool addressValue(const QString &text, quint32 *value)
{
    // The split keeps empty parts, so "1.2.3." has four parts and fails on the last one, while
    // "1.2.3" fails on the count.
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    quint32 v = 0;
    for (const QString &part : parts) {
        // At most three digits with the leading zeros a device shows ("010.001.002.003").
        if (!digitsOnly(part) || part.size() > 3)
            return false;
        // Reads base 10 whatever the leading zeros: "010" is ten, not eight. With one to three
        // ASCII digits the conversion cannot fail.
        const int n = part.toInt();
        if (n > 255)
            return false;
        v = (v << 8) | quint32(n);
    }
    if (value)
        *value = v;
    return true;
}

bool isAddress(const QString &text)
{
    return addressValue(text, nullptr);
}

bool isMask(const QString &text)
{
    quint32 v = 0;
    if (!addressValue(text, &v) || v == 0)
        return false;
    // The ones first: the inverted mask plus one is a power of two.
    const quint32 hosts = ~v;
    return (hosts & (hosts + 1)) == 0;
}

bool isPort(const QString &text)
{
    return wholeNumber(text, PortMinimum, PortMaximum);
}

quint16 portValue(const QString &text)
{
    qint64 v = 0;
    // 0 can stand for no port because PortMinimum is 1, and PortMaximum keeps the cast from
    // cutting anything off.
    return wholeNumber(text, PortMinimum, PortMaximum, &v) ? quint16(v) : 0;
}

bool isHostName(const QString &text)
{
    QString t = text;
    // A fully qualified name may end in a dot.
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    // Measured after the closing dot is gone; a lone "." is empty by now and refused.
    if (t.isEmpty() || t.size() > 253)
        return false;
    const QStringList labels = t.split(QLatin1Char('.'));
    for (const QString &label : labels) {
        if (!isLabel(label))
            return false;
    }
    // Numbers between dots are an address, or no value at all.
    return labels.size() == 1 || !digitsOnly(labels.last());
}

bool isEmail(const QString &text)
{
    const QString &t = text;
    // Splits at the last "@", so an earlier one lands in the local part, where the allowed
    // characters do not include it. No "@" at all gives -1, refused together with one at the
    // start.
    const qsizetype at = t.lastIndexOf(QLatin1Char('@'));
    if (at <= 0 || at == t.size() - 1 || t.size() > 254)
        return false;
    const QString local = t.left(at);
    const QString domain = t.mid(at + 1);
    if (local.size() > 64 || local.startsWith(QLatin1Char('.')) || local.endsWith(QLatin1Char('.'))
        || local.contains(QStringLiteral("..")))
        return false;
    static const QString allowed = QStringLiteral("!#$%&'*+/=?^_`{|}~.-");
    for (const QChar c : local) {
        // The bound at 0x80 is needed because isLetterOrNumber() takes letters and digits of every
        // script.
        const bool plain = c.unicode() < 0x80 && c.isLetterOrNumber();
        if (!plain && !allowed.contains(c))
            return false;
    }
    // A domain: a host name with at least two labels, or an address in brackets.
    if (domain.startsWith(QLatin1Char('[')) && domain.endsWith(QLatin1Char(']')))
        return isAddress(domain.mid(1, domain.size() - 2));
    // isHostName() would accept a closing dot, so it is refused here first.
    return domain.contains(QLatin1Char('.')) && !domain.endsWith(QLatin1Char('.'))
        && isHostName(domain);
}

QString normalizedAddress(const QString &text)
{
    quint32 v = 0;
    if (!addressValue(text, &v))
        return text;
    return QStringLiteral("%1.%2.%3.%4")
        .arg(v >> 24).arg((v >> 16) & 0xFF).arg((v >> 8) & 0xFF).arg(v & 0xFF);
}

AddressClass addressClass(quint32 address)
{
    if (address == 0)
        return AddressClass::Unspecified;
    // Has to come before the test for Reserved: the broadcast address has the same top four bits,
    // 0xF.
    if (address == 0xFFFFFFFFu)
        return AddressClass::Broadcast;
    // The top four bits decide the class: a first number of 224 to 239 gives 0xE, 240 to 255 gives
    // 0xF.
    if ((address >> 28) == 0xE)
        return AddressClass::Multicast;
    if ((address >> 28) == 0xF)
        return AddressClass::Reserved;
    return AddressClass::Host;
}

int hostAddressRefusal(quint32 address, int invalidText)
{
    switch (addressClass(address)) {
    case AddressClass::Host:
        return 0;
    case AddressClass::Multicast:
        return MulticastText;
    case AddressClass::Reserved:
        return ReservedText;
    case AddressClass::Unspecified:
    case AddressClass::Broadcast:
        break;
    }
    return invalidText;
}

int refusal(Kind kind, const QString &text)
{
    const QString t = text.trimmed();
    switch (kind) {
    case Kind::None:
        return 0;
    case Kind::Address:
        return isAddress(t) ? 0 : int(AddressText);
    case Kind::DeviceAddress:
        // The empty mask is no mask, so only the address itself is judged, without the subnet
        // test.
        return deviceAddressRefusal(t, QString());
    case Kind::Mask:
        return isMask(t) ? 0 : int(MaskText);
    case Kind::Gateway:
        // 0.0.0.0: no gateway.
        if (quint32 v = 0; addressValue(t, &v))
            return v == 0 ? 0 : hostAddressRefusal(v, GatewayText);
        return GatewayText;
    case Kind::ServerAddress:
        // 0.0.0.0: no server.
        if (quint32 v = 0; addressValue(t, &v))
            return v == 0 ? 0 : hostAddressRefusal(v);
        return AddressText;
    case Kind::Port:
        // As typed: " 80" is no number by the rule every number input follows.
        return isPort(text) ? 0 : int(PortText);
    case Kind::Email:
        return t.isEmpty() || isEmail(t) ? 0 : int(EmailText);
    case Kind::Host:
        return t.isEmpty() || isHostName(t) ? 0 : int(HostText);
    case Kind::HostOrAddress:
        // Four numbers between dots are meant as an address: 300.1.1.1 is no host name.
        if (t.isEmpty())
            return 0;
        if (quint32 v = 0; addressValue(t, &v))
            return hostAddressRefusal(v);
        {
            // Digits alone are refused whatever the number of parts: "12" gets AddressText here,
            // though Kind::Host takes it as a single label.
            const QStringList parts = t.split(QLatin1Char('.'));
            bool numbers = true;
            for (const QString &p : parts)
                numbers = numbers && digitsOnly(p);
            if (numbers)
                return int(AddressText);
        }
        return isHostName(t) ? 0 : int(HostOrAddressText);
    }
    return 0;
}

int gatewayRefusal(const QString &gateway, const QString &address, const QString &mask)
{
    quint32 g = 0, a = 0, m = 0;
    if (!addressValue(gateway.trimmed(), &g))
        return GatewayText;
    // 0.0.0.0: no gateway (a network of its own).
    if (g == 0)
        return 0;
    if (const int none = hostAddressRefusal(g, GatewayText))
        return none;
    // With no valid address or mask beside it there is no subnet to compare, and the gateway
    // passes on its own merits.
    if (!addressValue(address.trimmed(), &a) || !isMask(mask.trimmed())
        || !addressValue(mask.trimmed(), &m))
        return 0;
    if ((g & m) != (a & m) || g == a)
        return SubnetText;
    // A subnet of two or more hosts (up to /30) keeps its first and last address for itself.
    if (~m > 1 && (g == (a & m) || g == (a | ~m)))
        return SubnetEndText;
    return 0;
}

int deviceAddressRefusal(const QString &address, const QString &mask)
{
    quint32 a = 0, m = 0;
    if (!addressValue(address.trimmed(), &a))
        return AddressText;
    if (const int none = hostAddressRefusal(a))
        return none;
    if (!isMask(mask.trimmed()) || !addressValue(mask.trimmed(), &m))
        return 0;
    if (~m > 1 && (a == (a & m) || a == (a | ~m)))
        return SubnetEndText;
    return 0;
}

QString storedText(Kind kind, const QString &text)
{
    const QString t = text.trimmed();
    switch (kind) {
    case Kind::Address:
    case Kind::Mask:
    case Kind::Gateway:
    case Kind::DeviceAddress:
    case Kind::ServerAddress:
    case Kind::HostOrAddress:
        if (isAddress(t))
            return normalizedAddress(t);
        // What is no address may still be a host name, or empty, which this kind accepts; both are
        // stored trimmed.
        if (kind == Kind::HostOrAddress && refusal(kind, text) == 0)
            return t;
        return text;
    case Kind::Email:
    case Kind::Host:
        // Spaces alone are stored as an empty text, since these two kinds accept an empty value.
        return refusal(kind, text) == 0 ? t : text;
    case Kind::None:
    case Kind::Port:
        break;
    }
    return text;
}

int controlRefusal(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Line breaks and tabs lie below 0x20 and are refused too; the second range begins at DEL,
        // and printable characters from 0xA0 on pass.
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            return ControlText;
    }
    return 0;
}

int sizeRefusal(qint64 megabytes, qint64 driveMegabytes, qint64 fieldMaximum)
{
    // With a field maximum of 1000, a size of 600 is refused on a drive of 500 but passes when the
    // drive is 0, unknown. A size of 0 passes unless the field maximum is negative.
    if (megabytes < 0 || megabytes > fieldMaximum
        || (driveMegabytes > 0 && megabytes > driveMegabytes))
        return DriveSizeText;
    return 0;
}

} // namespace ValueRules
