#pragma once

#include <QHash>
#include <QList>
#include <QWidget>

class KVDevice;
class QVBoxLayout;
class Widget_Device_Item;

// The device item list: one Widget_Device_Item per listed device, stacked at the top. Its host
// fills it from the devices model, forwards the model's change notices to it and reads the
// current selection from it. Items are removed by database ID: a removal notice of the model
// names devices that are already deleted, so their IDs are taken when the devices announce
// their end.
// Items are made lazily: the first screenful at once, the rest in small batches from the event
// loop, so a list of hundreds of devices shows at once and input is served while it grows.
// Whatever reads or changes the list as a whole makes the waiting items first.
class Widget_Device_Items : public QWidget
{
    Q_OBJECT
public:
    explicit Widget_Device_Items(QWidget *parent = nullptr);

    void addDevice(KVDevice *device);
    void addDevices(const QList<KVDevice *> &devices);
    void removeAll();
    void showAll();
    void hideAll();
    Widget_Device_Item *currentItem() const { return m_pCurrent; }
    void setCurrentItem(Widget_Device_Item *item) { m_pCurrent = item; }
    void selectDevice(const KVDevice *device);
    QList<qint64> deviceIds() const;
    void sortByName();
    // The host's answer to the devices model's removal notice (-3). The devices may be deleted
    // already: they are only compared, never read.
    void removeDevices(const QList<KVDevice *> &devices);
    // Virtual devices whose channels all came from the removed real devices are removed with
    // their items; the others lose the channels of those devices. Returns the removed ones.
    QList<KVDevice *> removeDependentVirtualDevices(const QList<KVDevice *> &devices);
    void applyVirtualDevices(QList<KVDevice *> &devices);

    // Every item, the waiting ones made first.
    const QList<Widget_Device_Item *> &items() const;
    // The items made so far, without making the waiting ones.
    const QList<Widget_Device_Item *> &madeItems() const { return m_items; }
    // Whether the device's item is still to be made (it reads the device when it is).
    bool isWaiting(const KVDevice *device) const { return m_waiting.contains(device); }
    int waitingCount() const { return int(m_waiting.size()); }
    Widget_Device_Item *itemById(qint64 id) const;
    void removeItemAt(int position);
    void removeItemById(qint64 id);
    void removeItemByAddress(const QString &address, quint16 port);
    void removeItemByDeviceId(const QString &deviceId);

public slots:
    void deleteDeviceResponse(KVDevice *device);

signals:
    void modifyVirtualDevRequest();

private slots:
    void deleteVirtualDeviceResponse(KVDevice *pDevice);
    void deviceAnnouncedEnd(QObject *node);

private:
    // About the items a tall screen shows of the list (32 pixels each).
    enum { FirstScreenful = 30, BatchSize = 16 };

    void removeItem(Widget_Device_Item *item);
    void makeItem(KVDevice *device);
    // itemById among the items made so far.
    Widget_Device_Item *madeItemById(qint64 id) const;
    void makeBatch();
    // Makes every waiting item now; logically const: the listed devices stay the same.
    void makeWaiting() const;

    QList<Widget_Device_Item *> m_items;
    // Listed devices whose items are not made yet, in list order after m_items.
    QList<KVDevice *> m_waiting;
    // The virtual channels each waiting virtual device had when it was listed: one that has
    // lost them all to a removal made elsewhere goes as its item would have.
    QHash<const KVDevice *, int> m_waitingChannels;
    bool m_batchQueued = false;
    Widget_Device_Item *m_pCurrent = nullptr;
    QVBoxLayout *m_pLayout = nullptr;
    // Database IDs of listed devices that announced their deletion, by object identity.
    QHash<const QObject *, qint64> m_endedIds;
};
