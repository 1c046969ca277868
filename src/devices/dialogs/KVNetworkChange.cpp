/*
 * Validates the typed network settings of a found device and packs them into the fixed-width
 * record the adapter takes. The checks and the packing are separate: building a request refuses
 * nothing, so texts have to be checked before they get there.
 */
#include "KVNetworkChange.h"

#include "FoundDeviceInfo.h"
#include "NumberText.h"
#include "TypedText.h"

#include <QRegularExpression>
#include <QStringList>

#include <cstring>

namespace {
void copyField(char *field, int width, const QByteArray &bytes)
{
    // Clearing first pads a short text with zeros. A text as wide as the field or wider fills it
    // and leaves no terminating zero.
    std::memset(field, 0, size_t(width));
    std::memcpy(field, bytes.constData(), size_t(qMin(width, int(bytes.size()))));
}
} // namespace

bool KVNetworkChange::isAddress(const QString &text)
{
    // The pattern is anchored, so text around an address fails it. Leading zeros are skipped
    // before the range applies: 010 passes as 10, while 256 matches no alternative.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral(
        "(0*([0-9]{1,2}|1[0-9]{2}|2[0-4][0-9]|25[0-5])\\.){3}"
        "0*([0-9]{1,2}|1[0-9]{2}|2[0-4][0-9]|25[0-5])")));
    return pattern.match(text).hasMatch();
}

bool KVNetworkChange::isPort(const QString &text)
{
    // A sign, a blank or a digit too many is no port: it would reach the device as another.
    return NumberText::parse(text, 0, 65535) && !text.isEmpty();
}

void KVNetworkChange::addressBytes(const QString &text, quint8 out[4])
{
    // Parts are read as decimal, so 010 gives 10, and only the low byte is kept: 300 would become
    // 44. isAddress is what rejects such a number.
    const QStringList parts = text.split(QLatin1Char('.'));
    for (int i = 0; i < 4; ++i)
        out[i] = i < parts.size() ? quint8(parts.at(i).toInt() & 0xFF) : 0;
}

DeviceNetworkInfo KVNetworkChange::request(const FoundDeviceInfo &record, const QString &oldIp)
{
    DeviceNetworkInfo info;
    // Whatever is not set below goes to the adapter as zero.
    std::memset(&info, 0, sizeof(info));
    copyField(info.tag, sizeof(info.tag), QByteArrayLiteral(KV_NETWORK_INFO_TAG));
    // Cut to the field between whole characters: the adapter reads these fields by their width.
    copyField(info.user, sizeof(info.user), TypedText::encode(record.user, sizeof(info.user)));
    copyField(info.password, sizeof(info.password),
              TypedText::encode(record.password, sizeof(info.password)));
    addressBytes(oldIp, info.oldIp);
    addressBytes(record.ip, info.newIp);
    addressBytes(record.netMask, info.mask);
    addressBytes(record.gateway, info.gateway);
    addressBytes(record.extraAddress1, info.extra1);
    addressBytes(record.extraAddress2, info.extra2);
    info.mediaPort = record.port;
    info.webPort = quint16(record.webPort.toInt());
    info.passThrough1 = record.passThrough1;
    info.passThrough2 = record.passThrough2;
    copyField(info.mac, sizeof(info.mac), record.mac.toLatin1());
    return info;
}
