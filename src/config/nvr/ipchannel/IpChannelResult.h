#pragma once

#include "ByteRecord.h"

#include <QObject>

// The record an IP-channel dialog hands back through doneRequest; the caller deletes it.
class IpChannelResult : public QObject
{
public:
    explicit IpChannelResult(const ByteRecord &r)
        : record(r)
    {
    }
    ByteRecord record;
};
