#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class KVDevice;

// A long operation a device session carries (a record download, a remote play, a firmware
// upgrade, a remote test or log query of the configuration): it is registered with its device
// while it runs, and the device's session ends every registered operation, with the reason,
// the moment its connection drops or its session ends. The operations need not learn of the
// loss from their own end codes, which a device that went away never sends. GUI thread only.
class KVSessionWork : public QObject
{
    Q_OBJECT
public:
    // Told once, with the device's own words for the loss ("<name> is not connected ...").
    using Ender = std::function<void(const QString &reason)>;

    explicit KVSessionWork(QObject *owner);
    ~KVSessionWork() override;

    // Registers the operation on the device's session until finish(), the ender or the
    // object's end. A device that is not logged in ends it at once (false), with its words.
    bool begin(KVDevice *device, Ender ender);
    void finish();

    // ---- called by the device's session
    // Ends every operation registered on the device, each told the reason; how many.
    static int endAll(KVDevice *device, const QString &reason);
    // Forgets the device's operations without telling them (the device is being destroyed).
    static void forgetDevice(const KVDevice *device);

private:
    QPointer<KVDevice> m_device;
    Ender m_ender;
};
