#pragma once

#include "ByteRecord.h"

#include <array>

// The device's network settings (parameter 511, 272 bytes) as a plain struct, and the codec
// between it and the record. Encoding writes into the record the page keeps, so the bytes no
// field names (and byte 252 outside the edition that owns it) go back as the device sent
// them.
struct NetworkSettings
{
    enum { RecordSize = 272, TextWidth = 36 };
    using Address = std::array<quint8, 4>;

    Address ip = {};
    Address mask = {};
    Address gateway = {};
    Address dns1 = {};
    Address dns2 = {};
    quint32 mediaPort = 0;
    quint32 webPort = 0;
    quint8 ipMode = 0;   // 0 DHCP, 1 PPPoE, 2 static, 3 mode 3
    quint8 switch1 = 0;
    quint16 extraValue = 0;
    QString pppoeUser;
    QString pppoePassword;
    QString mode3Text1;
    QString mode3Text2;
    QString mode3User;
    QString mode3Password;
    quint8 switch2 = 0;  // byte 252, owned by the edition with the second switch

    static NetworkSettings decode(const ByteRecord &record, bool withSwitch2);
    // Writes every field into `record` (switch 2 only when withSwitch2).
    void encode(ByteRecord &record, bool withSwitch2) const;
};
