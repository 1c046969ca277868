#pragma once

#include <QList>
#include <QObject>
#include <QString>

class KVDevice;
class KVGroupChannel;
class Widget_Device_Items;

// One device of the device item list: what its header row and its channel rows show, its
// expanded and selected state and the actions of its row buttons. It is no widget: the list's
// view draws every item through one delegate, so a list of thousands of channels costs what
// the rows in view cost. The device belongs to the devices model; every change to it goes
// through that model.
class Widget_Device_Item : public QObject
{
    Q_OBJECT
public:
    Widget_Device_Item(KVDevice *device, Widget_Device_Items *owner, QObject *parent = nullptr);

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

    // The header row: the item becomes the list's current item, selected as a whole; every
    // other item loses its mark.
    void selectWhole();
    // Marks or unmarks the item as a whole and leaves the others as they are (Ctrl- and
    // Shift-clicks on header rows).
    void setSelectedLook(bool on);
    // A click on a channel entry: it becomes the item's current entry and the item the list's
    // current item, without the selected look.
    void itemClickedResponse(int row);
    void setCurrentChannelRow(int row);
    int currentChannelRow() const { return m_currentChannel; }
    bool isSelectedLook() const { return m_selectedLook; }
    bool isExpanded() const { return m_expanded; }

    // What the header row shows: the name with the channel count, the state icon by name
    // ("device", "device-logout", "device-offline") and the tool tip.
    QString nameText() const;
    const QString &stateIconName() const { return m_stateIcon; }
    const QString &toolTip() const { return m_toolTip; }
    // The channel entries: their number, and the text and icon name of one.
    int channelRows() const { return m_channelRows; }
    QString channelText(int row) const;
    QString channelIconName(int row) const;
    QStringList channelIconNames() const;

    // Whether the row buttons may be used now: modify, delete, remote configuration.
    bool modifyEnabled() const { return m_manage; }
    bool deleteEnabled() const { return m_manage; }
    bool controlEnabled() const { return m_control; }
    // The mouse came over the item's rows or left them.
    void hoverEntered();
    void hoverLeft();

    // Whether a channel counts as connected: by its state record where the device keeps them
    // (records used: real devices of type 3 or 6, sources of virtual channels of type 3),
    // otherwise by the device being logged in.
    static bool channelConnected(const KVDevice *device, int channelNo, bool virtualSource);
    // Yes on a confirmation box titled with one text and asking another (text IDs).
    static bool confirmed(int textId, int titleId);

signals:
    void deleteVirtualDeviceRequest(KVDevice *device);
    void modifyVirtualDeviceRequest();
    // What the item's rows show changed (their number is announced through the list).
    void changed(Widget_Device_Item *item);
    // The row buttons' enabled states changed.
    void buttonsChanged(Widget_Device_Item *item);

public slots:
    void showDevice();
    void deleteDevice();
    void modifyDevice();
    void deviceRemoteConfig();
    // These two expand and collapse the channel list, as their names did on the item widget.
    void show();
    void hide();
    void curuserChangeRes();
    void deviceLoginStatus(bool b);

private:
    void setExpanded(bool expanded);
    void setChannelRows(int rows);
    void setControl(bool enabled);
    void setDeviceState(const KVDevice *device);
    void updateToolTip(const KVDevice *device);
    void followLogin();

    friend class KVDeviceItemsModel;

    KVDevice *m_pDevice = nullptr;
    qint64 m_deviceId = -1;
    Widget_Device_Items *m_pOwner = nullptr;
    bool m_expanded = false;
    bool m_selectedLook = false;
    int m_currentChannel = -1;
    int m_channelRows = 0;
    bool m_manage = false;
    bool m_control = false;
    QString m_stateIcon;
    QString m_toolTip;
};
