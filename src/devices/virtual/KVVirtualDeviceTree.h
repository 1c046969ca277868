#pragma once

#include <QList>
#include <QPointer>
#include <QTreeWidget>

class KVDevice;

// The builder's right tree: the virtual devices being edited. Registered ones are edited as
// private copies (the registered device only receives delete, rename and channel-removal
// marks); new ones are created here. The tree owns the listed devices until takeDevices().
class KVVirtualDeviceTree : public QTreeWidget
{
    Q_OBJECT
public:
    explicit KVVirtualDeviceTree(QWidget *parent = nullptr);
    ~KVVirtualDeviceTree() override;

    void load(const QList<KVDevice *> &registered);
    const QList<KVDevice *> &devices() const { return m_devices; }

    // Imports one channel (channel >= 0) or all channels (-1) of a source into the device of
    // the current item: the count added, or -1 no target, -2 full, -3 all there, -4 that one
    // there. With messages the outcome is toasted.
    int importSource(KVDevice *source, int channel, bool messages);

    // Yes: the caller takes the devices; the tree no longer deletes them.
    QList<KVDevice *> takeDevices();
    // Cancel or close: every mark set on registered devices goes again.
    void clearMarks();

public slots:
    void OnAddDev();
    void OnModify();
    void OnDelete();

private:
    QTreeWidgetItem *addDeviceItem(KVDevice *registeredOrNew, KVDevice *listed, bool online);
    void addChannelItem(QTreeWidgetItem *deviceItem, KVDevice *source, int no, bool wholeSource,
                        bool connected);
    KVDevice *registeredOf(const QTreeWidgetItem *deviceItem) const;
    bool nameTaken(const QString &name) const;
    // Why a virtual device cannot take the name (empty when it can): the rule of a device's
    // name, then a name another device of the list or a registered device holds (its own
    // counts as taken).
    QString nameRefusal(const QString &typed) const;
    // Asks for a name judged by nameRefusal; false on Cancel or a refused answer (said).
    bool askDeviceName(int titleId, const QString &initial, QString *name) const;
    void removeDevice(QTreeWidgetItem *deviceItem);
    void markForDeletion(KVDevice *registered);

    QList<KVDevice *> m_devices;
    bool m_ownsDevices = true;
    // Registered devices that got a mark here, to clear them when the dialog ends without Yes.
    QList<QPointer<KVDevice>> m_marked;
};
