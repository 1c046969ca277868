#pragma once

#include "ByteRecord.h"

#include <QList>
#include <QString>

// The IP-channel record (parameter 530, 416 bytes) by field, and the rules the IP-channel page
// and its dialogs share: the channel selector word, the address pattern, the protocol names.
namespace IpChannel {

enum {
    ParamId = 530,
    RecordSize = 416,
    Size = 0,
    Selector = 4,
    Port = 12,
    User = 16,
    Password = 52,
    TextWidth = 36,
    Protocol = 89,
    InUse = 90,
    PoeUnlock = 94,
    Column11Text = 104,
    Column9Text = 176,
    Column8Text = 212,
    Column12Text = 248,
    Mask = 284,
    Alias = 288,
    AliasPosition = 324,
    Address = 328,
    AddressWidth = 64
};

// 1 << n below 32, 0xFFFF0000 + n from 32 on.
quint32 selectorWord(int channel);
// The channel a selector word names (its lowest bit, or the low half after 0xFFFF); -1 none.
int channelOfSelector(quint32 word);

// Four decimal numbers 0-255 (leading zeros to three digits), the whole text: the address rule
// of every page and dialog (ValueRules).
bool isIpv4(const QString &text);
// "192.168.001.010" -> "192.168.1.10"; other texts unchanged.
QString normalizeIpv4(const QString &text);
// A host name (ValueRules) of at most 63 bytes, the room of the record's field.
bool isHostName(const QString &text);
// The address as it goes into the record: a normalised IPv4 address or a host name; empty
// when the text is neither.
QString storedAddress(const QString &text);

// Four octets from "a.b.c.d": missing parts and parts that are not numbers give 0, each part
// must be 0-255. False when a part is out of range.
bool parseMask(const QString &text, quint8 octets[4]);
QString maskText(const ByteRecord &record);

// The language text of a channel status protocol word (column 10).
int protocolTextId(quint32 word);

// A row action is refused on a POE row while the first record keeps the POE ports locked.
bool poeLocked(int row, int poePorts, const QList<ByteRecord> &records);

} // namespace IpChannel
