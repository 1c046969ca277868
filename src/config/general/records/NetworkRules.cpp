/*
 * Decides from device facts and edition which IP modes and rows the network page offers, then
 * judges the rows' texts before a save. setup builds one row table per mode family, rowsForMode
 * picks from it, and checkSave reports the first refusal it meets. No state is kept here, so the
 * caller holds the Setup and passes it back in.
 */
#include "NetworkRules.h"

namespace NetworkRules {

namespace {

RowTable table(std::initializer_list<int> bits)
{
    RowTable t = {};
    int k = 0;
    for (int b : bits)
        t[size_t(k++)] = b != 0;
    return t;
}

// A text that is no number leaves 0 in value, which callers here rely on instead of testing the
// result.
bool readNumber(const QString &text, quint64 *value)
{
    bool ok = false;
    const quint64 v = text.trimmed().toULongLong(&ok);
    *value = ok ? v : 0;
    return ok;
}

} // namespace

bool mode3Offered(const DeviceFacts &f, const Editions &e)
{
    // Bit 0x04 says that the device answers for itself in bit 0x08, so this comes before edition
    // and model: 0x0C offers mode 3 even in an edition that refuses it below, 0x04 alone refuses
    // it.
    if (f.byte229 & 0x04)
        return (f.byte229 & 0x08) != 0;
    if (e.castrow || e.brenlow || e.mordane || e.stellwick)
        return false;
    switch (f.modelHalf) {
    case 0x4B560000u:
        return f.classLow == 0x60300 || f.classLow == 0x70500 || f.classLow == 0x90100;
    case 0x4B560001u:
        return f.classLow == 0x80200 || f.classLow == 0x90100;
    case 0x4B560002u:
    case 0x4B560003u:
    case 0x4B560005u:
        return true;
    case 0x4B560101u:
        return f.classLow == 0x10100 || f.classLow == 0x90100;
    default:
        return f.classLow == 0x90100;
    }
}

Setup setup(const DeviceFacts &f, int deviceType, const Editions &e)
{
    Setup s;
    s.a = table({1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0});
    s.b = table({1, 1, 0, 1, 1, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1, 0});
    s.c = table({1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 0});
    if (e.havisk)
        s.a[Switch2] = s.b[Switch2] = s.c[Switch2] = true;
    // Only a zero byte 223 touches the extra row, and table b is left alone because mode 1 has no
    // extra row unless the device type is 4.
    if (f.byte223 == 0) {
        const bool hide = e.brenlow || e.mordane || f.modelByte == 2;
        s.extraRowShown = !hide;
        s.a[Extra] = s.c[Extra] = !hide;
    }
    if ((f.byte240 & 0x80) && deviceType != 4)
        s.modes = {0, 2};
    else
        s.modes = {0, 1, 2};
    s.mode3Offered = mode3Offered(f, e);
    if (s.mode3Offered)
        s.modes.append(3);
    // Takes out the second entry: {0, 1, 2} becomes {0, 2}, which fits castrowMode, where position
    // 1 is mode 2.
    if (e.castrow && s.modes.size() > 1)
        s.modes.removeAt(1);
    // Comes last because it overrides the extra row hidden above.
    if (deviceType == 4) {
        s.b = table({1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0});
        s.extraRowShown = true;
        s.a[Extra] = s.c[Extra] = true;
    }
    return s;
}

bool rowsForMode(const Setup &s, int mode, RowTable *visible)
{
    const RowTable *t = nullptr;
    if (mode == 0 || mode == 2)
        t = &s.a;
    else if (mode == 1)
        t = &s.b;
    else if (mode == 3)
        t = &s.c;
    if (!t)
        return false;
    *visible = *t;
    return true;
}

Enable enableForMode(int mode, int row)
{
    if (row < Ip || row > Dns1)
        return Enable::Keep;
    switch (mode) {
    case 0:
    case 3:
        return Enable::Off;
    case 1:
        return row == Dns1 ? Enable::On : Enable::Off;
    case 2:
        return Enable::On;
    default:
        return Enable::Keep;
    }
}

int castrowPosition(int mode)
{
    return mode == 0 ? 0 : mode - 1;
}

int castrowMode(int position)
{
    return position == 0 ? 0 : position + 1;
}

QString addressText(const NetworkSettings::Address &a)
{
    return QStringLiteral("%1.%2.%3.%4").arg(a[0]).arg(a[1]).arg(a[2]).arg(a[3]);
}

std::array<int, 4> addressGroups(const QString &text)
{
    std::array<int, 4> groups = {};
    const QStringList parts = text.split(QLatin1Char('.'));
    for (int k = 0; k < 4 && k < parts.size(); ++k) {
        quint64 v = 0;
        readNumber(parts.at(k), &v);
        // Capped before the cast, so that a huge group stays above 255 and is refused instead of
        // wrapping to a negative int.
        groups[size_t(k)] = int(qMin<quint64>(v, 0x7FFFFFFF));
    }
    return groups;
}

Refusal checkSave(int mode, const QStringList &texts, const RowTable &checked)
{
    Refusal r;
    const std::array<int, 4> ip = addressGroups(texts.value(Ip));
    const bool none = ip == std::array<int, 4>{0, 0, 0, 0}
        || ip == std::array<int, 4>{255, 255, 255, 255};
    if (mode == 2 && checked[Ip] && none) {
        r.messageId = 371;
        r.row = Ip;
        return r;
    }
    // Relies on Ip to Dns2 being consecutive in Row. For "300.1" the groups are 300, 1, 0, 0, and
    // the 300 is refused.
    for (int row = Ip; row <= Dns2; ++row) {
        if (!checked[size_t(row)])
            continue;
        for (int g : addressGroups(texts.value(row))) {
            if (g > 255) {
                r.messageId = 371;
                r.row = row;
                return r;
            }
        }
    }
    for (int row : {int(MediaPort), int(WebPort), int(Extra)}) {
        if (!checked[size_t(row)])
            continue;
        quint64 v = 0;
        readNumber(texts.value(row), &v);
        // An empty text reads 0, which is refused for the two ports but accepted for the extra
        // value.
        const bool bad = row == Extra ? v > 65535 : (v < 1 || v > 65535);
        if (bad) {
            r.messageId = OutOfRangeText;
            r.row = row;
            return r;
        }
    }
    return r;
}

} // namespace NetworkRules
