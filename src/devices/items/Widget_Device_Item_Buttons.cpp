/*
 * Builds three icon buttons in one row and passes their clicks to the item held in m_item, if
 * there still is one. setItem moves the signal connection from the old item to the new one, brings
 * the buttons up to date through follow and hides the row when the item is null. Later changes
 * reach follow through the item's buttonsChanged signal.
 */
#include "Widget_Device_Item_Buttons.h"

#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "Widget_Device_Item.h"

#include <QHBoxLayout>
#include <QPushButton>

Widget_Device_Item_Buttons::Widget_Device_Item_Buttons(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("Widget_Device_Item_Buttons"));
    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    auto make = [this, layout](const char *name, const char *icon, int tip) {
        auto *b = new QPushButton(this);
        b->setObjectName(QLatin1String(name));
        b->setFixedSize(35, 25);
        b->setIcon(iconNamed(QLatin1String(icon)));
        b->setToolTip(getText(tip));
        layout->addWidget(b);
        return b;
    };
    M_pModity = make("M_pModity", "modify", 1628);
    M_pDelete = make("M_pDelete", "delete", 1629);
    m_pControl = make("m_pControl", "control", 988);
    // 3 * 35 = 105 pixels: the buttons fill the frame exactly, as the layout has no spacing and no
    // margins.
    setFixedSize(3 * 35, 25);
    // The item may go while its own slot runs (its Delete): the click reaches it by pointer.
    connect(M_pModity, &QPushButton::clicked, this, [this] {
        if (m_item)
            m_item->modifyDevice();
    });
    connect(M_pDelete, &QPushButton::clicked, this, [this] {
        if (m_item)
            m_item->deleteDevice();
    });
    connect(m_pControl, &QPushButton::clicked, this, [this] {
        if (m_item)
            m_item->deviceRemoteConfig();
    });
    hide();
}

void Widget_Device_Item_Buttons::setItem(Widget_Device_Item *item)
{
    // Setting the same item again must not connect a second time, or one buttonsChanged would run
    // follow twice.
    if (m_item != item) {
        if (m_item)
            disconnect(m_item, nullptr, this, nullptr);
        m_item = item;
        if (item)
            connect(item, &Widget_Device_Item::buttonsChanged, this,
                    &Widget_Device_Item_Buttons::follow);
    }
    follow(item);
    setVisible(item != nullptr);
}

void Widget_Device_Item_Buttons::follow(Widget_Device_Item *item)
{
    // Null comes from setItem when the row is about to be hidden; the enabled states then stay as
    // they were.
    if (!item || item != m_item)
        return;
    M_pModity->setEnabled(item->modifyEnabled());
    M_pDelete->setEnabled(item->deleteEnabled());
    m_pControl->setEnabled(item->controlEnabled());
}
