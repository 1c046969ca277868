#pragma once

#include <QList>
#include <QWidget>

class KVDevice;
class KVGroupChannel;
class QLabel;
class QListWidget;
class QPushButton;
class Widget_Device_Item_TitleBar;
class Widget_Device_Items;

// One device of the device item list: its title bar and, under it, the collapsible list of its
// channels with a connected or disconnected icon each. The device belongs to the devices model;
// every change to it goes through that model.
class Widget_Device_Item : public QWidget
{
    Q_OBJECT
public:
    Widget_Device_Item(KVDevice *device, Widget_Device_Items *owner, QWidget *parent = nullptr);

    KVDevice *device() const { return m_pDevice; }
    // Called when the item leaves its list: from then on it never reads its device, which may
    // be deleted before the item is.
    void detach();
    // The device's database ID, taken at construction: removals find the item by it without
    // reading a device that may be gone.
    qint64 deviceId() const { return m_deviceId; }
    // A new channel node (the caller owns it) for the current channel entry, or null.
    KVGroupChannel *currentChannel() const;

    void refreshItem();
    void refreshForRealDevice(KVDevice *realDevice);
    void updateFromDevice(KVDevice *edited);
    bool dependsOnDevices(const QList<KVDevice *> &devices);
    void fillChannels(KVDevice *device, bool create);
    void applyRights();
    void clearSelectedLook();
    void clearCurrentChannel();

    bool isExpanded() const { return m_expanded; }
    // Made on first use: a list of a few hundred devices shows their title bars only, and the
    // channel lists cost most of the item.
    QListWidget *channelList();
    Widget_Device_Item_TitleBar *titleBar() const { return m_pTitleBar; }
    // The icon name of each channel entry ("channel" or "channel-disconnect").
    QStringList channelIconNames();

    // Whether a channel counts as connected: by its state record where the device keeps them
    // (records used: real devices of type 3 or 6, sources of virtual channels of type 3),
    // otherwise by the device being logged in.
    static bool channelConnected(const KVDevice *device, int channelNo, bool virtualSource);
    // Yes on a confirmation box titled with one text and asking another (text IDs).
    static bool confirmed(int textId, int titleId);

signals:
    void deleteVirtualDeviceRequest(KVDevice *device);
    void modifyVirtualDeviceRequest();

public slots:
    void showDevice();
    void deleteDevice();
    void modifyDevice();
    void deviceRemoteConfig();
    // These two expand and collapse the channel list; the item itself stays visible.
    void show();
    void hide();
    void curuserChangeRes();
    void deviceLoginStatus(bool b);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void expand();
    void collapse();
    void setChannelEntry(int row, bool connected, const QString &text, bool create);
    void updateNameLabel(const QString &name);
    void followLogin();

    KVDevice *m_pDevice = nullptr;
    qint64 m_deviceId = -1;
    Widget_Device_Items *m_pOwner = nullptr;
    bool m_expanded = false;
    Widget_Device_Item_TitleBar *m_pTitleBar = nullptr;
    QListWidget *m_pChannels = nullptr;
    // Channel entries of the last fill, whether the list is made yet or not.
    int m_channelRows = 0;
    QPushButton *M_pModity = nullptr;
    QPushButton *M_pDelete = nullptr;
    QPushButton *m_pControl = nullptr;
    QLabel *m_pName = nullptr;
};
