#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QTreeView>

class KVDevice;
class KVDeviceItemsModel;
class Widget_Device_Item;
class Widget_Device_Item_Buttons;

// The device item list: a view of one header row per listed device with its channel rows
// under it, drawn by one delegate over a model of Widget_Device_Item objects, so that opening
// it costs the same for 16 channels as for thousands. Its host fills it from the devices model,
// forwards the model's change notices to it and reads the current selection from it. Items are
// removed by database ID: a removal notice of the model names devices that are already deleted,
// so their IDs are taken when the devices announce their end.
class Widget_Device_Items : public QTreeView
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
    // The items marked as a whole, in list order: one after a click on a header row, several
    // after Ctrl-clicks (each marks or unmarks its item and keeps the others) and Shift-clicks
    // (the header rows from the item last clicked alone or with Ctrl to this one).
    QList<Widget_Device_Item *> selectedItems() const;
    void toggleItem(Widget_Device_Item *item);
    void selectRange(Widget_Device_Item *item);
    // Every item but `except` loses its mark.
    void clearSelectedLooks(const Widget_Device_Item *except);
    QList<qint64> deviceIds() const;
    void sortByName();
    // The host's answer to the devices model's removal notice (-3). The devices may be deleted
    // already: they are only compared, never read.
    void removeDevices(const QList<KVDevice *> &devices);
    // Virtual devices whose channels all came from the removed real devices are removed with
    // their items; the others lose the channels of those devices. Returns the removed ones.
    QList<KVDevice *> removeDependentVirtualDevices(const QList<KVDevice *> &devices);
    void applyVirtualDevices(QList<KVDevice *> &devices);

    const QList<Widget_Device_Item *> &items() const;
    Widget_Device_Item *itemById(qint64 id) const;
    void removeItemAt(int position);
    void removeItemById(qint64 id);
    void removeItemByAddress(const QString &address, quint16 port);
    void removeItemByDeviceId(const QString &deviceId);

    // For the items: how many channel rows one shows, and whether they are shown.
    void setChannelRows(Widget_Device_Item *item, int rows);
    void setItemExpanded(Widget_Device_Item *item, bool expanded);
    // Whether the view shows the item's channel rows.
    bool isItemExpanded(const Widget_Device_Item *item) const;

    KVDeviceItemsModel *itemModel() const { return m_model; }
    // The row buttons, laid over the header row under the mouse.
    Widget_Device_Item_Buttons *buttons() const { return m_buttons; }
    // The mouse is over one of the item's rows (null: over none); the buttons go to its header
    // row when the mouse is over that.
    void hoverItem(Widget_Device_Item *item, bool overHeader = true);

public slots:
    void deleteDeviceResponse(KVDevice *device);

signals:
    void modifyVirtualDevRequest();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private slots:
    void deleteVirtualDeviceResponse(KVDevice *pDevice);
    void deviceAnnouncedEnd(QObject *node);

private:
    Widget_Device_Item *makeItem(KVDevice *device);
    void removeItem(Widget_Device_Item *item);
    void channelClicked(const QModelIndex &index);
    void hoverAt(const QPoint &pos);
    // Rows moved under a resting mouse: the buttons go to the row now under it.
    void followMouse();
    void placeButtons();

    KVDeviceItemsModel *m_model = nullptr;
    Widget_Device_Item_Buttons *m_buttons = nullptr;
    QPointer<Widget_Device_Item> m_hovered;
    // Where a Shift-click's range begins.
    QPointer<Widget_Device_Item> m_anchor;
    Widget_Device_Item *m_pCurrent = nullptr;
    // Database IDs of listed devices that announced their deletion, by object identity.
    QHash<const QObject *, qint64> m_endedIds;
};
