/*
 * Moves the network settings between their fixed byte offsets in the device's record and a plain
 * struct. decode and encode go through the same offset list, so a field added to one must be added
 * to the other or its value is lost on the way back.
 */
#include "NetworkRecord.h"

namespace {

// Byte positions in the record. Addresses take four bytes and texts TextWidth bytes, so PppoeUser
// at 36 ends where PppoePassword starts at 72, and the last text (216 + 36) ends at 252, where
// Switch2 lies.
enum Offset {
    Size = 0, Ip = 4, Mask = 8, Gateway = 12, MediaPort = 16, WebPort = 20, Mode = 24,
    Switch1 = 25, Extra = 26, Dns1 = 28, Dns2 = 32, PppoeUser = 36, PppoePassword = 72,
    Mode3Text1 = 108, Mode3Text2 = 144, Mode3User = 180, Mode3Password = 216, Switch2 = 252
};

NetworkSettings::Address address(const ByteRecord &r, int offset)
{
    return {r.u8(offset), r.u8(offset + 1), r.u8(offset + 2), r.u8(offset + 3)};
}

void putAddress(ByteRecord &r, int offset, const NetworkSettings::Address &a)
{
    for (int k = 0; k < 4; ++k)
        r.setU8(offset + k, a[size_t(k)]);
}

} // namespace

NetworkSettings NetworkSettings::decode(const ByteRecord &r, bool withSwitch2)
{
    NetworkSettings s;
    s.ip = address(r, Ip);
    s.mask = address(r, Mask);
    s.gateway = address(r, Gateway);
    s.dns1 = address(r, Dns1);
    s.dns2 = address(r, Dns2);
    s.mediaPort = r.u32(MediaPort);
    s.webPort = r.u32(WebPort);
    s.ipMode = r.u8(Mode);
    s.switch1 = r.u8(Switch1);
    s.extraValue = r.u16(Extra);
    s.pppoeUser = r.text(PppoeUser, TextWidth);
    s.pppoePassword = r.text(PppoePassword, TextWidth);
    s.mode3Text1 = r.text(Mode3Text1, TextWidth);
    s.mode3Text2 = r.text(Mode3Text2, TextWidth);
    s.mode3User = r.text(Mode3User, TextWidth);
    s.mode3Password = r.text(Mode3Password, TextWidth);
    // Without the second switch the field keeps the struct's 0, and encode called with the same
    // flag never writes that 0 out.
    if (withSwitch2)
        s.switch2 = r.u8(Switch2);
    return s;
}

void NetworkSettings::encode(ByteRecord &r, bool withSwitch2) const
{
    putAddress(r, Ip, ip);
    putAddress(r, Mask, mask);
    putAddress(r, Gateway, gateway);
    putAddress(r, Dns1, dns1);
    putAddress(r, Dns2, dns2);
    r.setU32(MediaPort, mediaPort);
    r.setU32(WebPort, webPort);
    r.setU8(Mode, ipMode);
    r.setU8(Switch1, switch1);
    r.setU16(Extra, extraValue);
    r.setText(PppoeUser, TextWidth, pppoeUser);
    r.setText(PppoePassword, TextWidth, pppoePassword);
    r.setText(Mode3Text1, TextWidth, mode3Text1);
    r.setText(Mode3Text2, TextWidth, mode3Text2);
    r.setText(Mode3User, TextWidth, mode3User);
    r.setText(Mode3Password, TextWidth, mode3Password);
    if (withSwitch2)
        r.setU8(Switch2, switch2);
}
