#pragma once

#include <QObject>

class KVDevice;
class KVGroupChannel;

// The rule for a window that is not modal and holds a device or a channel: it keeps a watch
// on what it holds and, told that the registry removes it, stops its media and closes. The
// watch reports once, while the objects still exist (a channel's group device and device are
// watched with it). An object freed without the registry's notice (a reload, the program's
// end) is reported from its destruction; the window's QPointers read null by then.
class KVRemovalWatch : public QObject
{
    Q_OBJECT
public:
    explicit KVRemovalWatch(QObject *parent = nullptr);

    void watchChannel(KVGroupChannel *channel);
    void watchDevice(KVDevice *device);

signals:
    void removing();

private:
    void watch(QObject *node);
    void report();

    // A channel's device going takes the channel along, and each of them tells: one report.
    bool m_removed = false;
};
