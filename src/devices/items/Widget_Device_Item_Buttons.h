#pragma once

#include "Widget_Device_Item.h"

#include <QFrame>
#include <QPointer>

class QPushButton;

// The modify, delete and remote configuration buttons of the device item list: one set for the
// whole list, laid over the header row under the mouse and following that row's item.
class Widget_Device_Item_Buttons : public QFrame
{
    Q_OBJECT
public:
    explicit Widget_Device_Item_Buttons(QWidget *parent);

    // Shows the buttons for an item (null hides them).
    void setItem(Widget_Device_Item *item);
    Widget_Device_Item *item() const { return m_item; }

    QPushButton *modifyButton() const { return M_pModity; }
    QPushButton *deleteButton() const { return M_pDelete; }
    QPushButton *controlButton() const { return m_pControl; }

private:
    void follow(Widget_Device_Item *item);

    QPointer<Widget_Device_Item> m_item;
    QPushButton *M_pModity = nullptr;
    QPushButton *M_pDelete = nullptr;
    QPushButton *m_pControl = nullptr;
};
