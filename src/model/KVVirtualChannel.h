#pragma once

#include "KVDevice.h"

#include <QObject>
#include <QPointer>

// One channel of a virtual device: which channel of which real device it shows, and where it
// stands in the virtual device. One row of TVirtualChannel.
class KVVirtualChannel : public QObject
{
    Q_OBJECT
public:
    explicit KVVirtualChannel(QObject *parent = nullptr);

    // Copies every field of another channel; the Qt parent stays.
    void assign(const KVVirtualChannel &other);

    KVDevice *realDevice() const { return m_realDevice; }
    void setRealDevice(KVDevice *device) { m_realDevice = device; }

    qint64 ID = -1;
    qint64 VirtualDeviceID = -1;
    qint64 RealDeviceID = -1;
    // Weak: a source device that was removed reads as gone.
    QPointer<KVDevice> m_realDevice;
    qint32 ChannelNo = -1;
    qint32 RowNo = -1;
    bool m_removeMark = false;
    bool m_newMark = false;
};
