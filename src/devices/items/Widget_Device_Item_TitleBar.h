#pragma once

#include <QFrame>

class KVDevice;
class QLabel;
class QListWidgetItem;
class QPushButton;
class Widget_Device_Item;
class Widget_Device_Items;

// The header row of a device item: the state pixmap, the name with the channel count, and the
// modify, delete and remote configuration buttons shown while the mouse is over the row. The
// int property "selected" (0 or 1) gives the style sheet the selected look.
class Widget_Device_Item_TitleBar : public QFrame
{
    Q_OBJECT
public:
    Widget_Device_Item_TitleBar(Widget_Device_Items *owner, Widget_Device_Item *item);

    // Makes the item the list's current item, selected as a whole.
    void selectWhole();
    void setSelectedLook(bool selected);
    bool isSelectedLook() const;
    void setDeviceState(const KVDevice *device);
    void updateToolTip(const KVDevice *device);

    QLabel *infoLabel() const { return m_pInfo; }
    QLabel *nameLabel() const { return m_pName; }
    QPushButton *modifyButton() const { return M_pModity; }
    QPushButton *deleteButton() const { return M_pDelete; }
    QPushButton *controlButton() const { return m_pControl; }
    // The state icon shown now, by name ("device", "device-logout", "device-offline").
    const QString &stateIconName() const { return m_stateIcon; }

public slots:
    void itemClickedResponse(QListWidgetItem *item);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Widget_Device_Items *m_pOwner = nullptr;
    Widget_Device_Item *m_pItem = nullptr;
    QString m_stateIcon;
    QLabel *m_pInfo = nullptr;
    QLabel *m_pName = nullptr;
    QPushButton *M_pModity = nullptr;
    QPushButton *M_pDelete = nullptr;
    QPushButton *m_pControl = nullptr;
};
