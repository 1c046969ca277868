#pragma once

#include <QList>
#include <QObject>
#include <QTimer>

class KVDevice;
class KVDevicesModel;

// Registers the devices of a device list in slices, one slice per pass of the event loop and
// one transaction per slice, so that a list at its limit (4,096 devices) never holds the window
// for long: progress() after each slice, finished() once every device was offered to the
// model or the operator cancelled. The devices are ours until the model takes them; those it
// refuses or that a cancel left out are deleted here.
class DeviceListRegistration : public QObject
{
    Q_OBJECT

public:
    // The time one slice may take before it hands the loop back.
    static constexpr int SliceMs = 25;

    DeviceListRegistration(KVDevicesModel *model, const QList<KVDevice *> &devices,
                           QObject *parent = nullptr);
    ~DeviceListRegistration() override;

    void start();
    // Stops after the slice under way; the devices registered so far stay registered.
    void cancel();

    // A device the model refused: its place in the list given, and the text id of the model's
    // reason (an address and port registered meanwhile, or a store the database refused).
    struct Refused
    {
        int at = 0;
        int textId = 0;
    };

    int offered() const { return m_next; }
    QList<Refused> refused() const { return m_refused; }
    int total() const { return int(m_devices.size()); }
    bool isFinished() const { return m_finished; }

signals:
    void progress(int offered, int total);
    void finished();

private:
    void step();
    int refusalOf(const KVDevice *device) const;
    void finish();

    KVDevicesModel *m_model;
    QList<KVDevice *> m_devices;
    QList<KVDevice *> m_taken;
    QList<Refused> m_refused;
    QTimer m_pass;
    int m_next = 0;
    // Devices per slice, adjusted to what the last slice cost.
    int m_sliceSize = 16;
    bool m_finished = false;
};
