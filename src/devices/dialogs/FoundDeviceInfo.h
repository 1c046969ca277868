#pragma once

#include <QString>

struct LanSearchResult;

// The LAN search dialog's own copy of one found device, richer than the found-devices model's
// row: the detail fields and the network settings of the device come from it.
struct FoundDeviceInfo
{
    // Copies every field of a search result; texts end at their zero byte or their field's end.
    static FoundDeviceInfo fromResult(const LanSearchResult &result);

    QString mac;
    QString version;
    QString ip;
    quint16 port = 0;
    qint32 channelCount = 0;
    QString typeName;
    QString deviceName;
    QString netMask;
    QString webPort;
    QString gateway;
    QString user;
    QString password;
    QString extraAddress1;
    QString extraAddress2;
    qint32 addressMode = 0;
    qint32 passThrough1 = 0;
    qint32 passThrough2 = 0;
    QString p2pId;
};
