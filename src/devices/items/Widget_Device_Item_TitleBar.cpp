/*
 * Lays out one header row and turns mouse events on it into calls on its item and its list: a
 * press selects the item as a whole, a double-click calls showDevice. The selected look lives in a
 * dynamic property that the style has to read anew after a change. The state picture and the tool
 * tip are taken from the device passed in; no pointer to it is kept.
 */
#include "Widget_Device_Item_TitleBar.h"

#include "KVDevice.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "Widget_Device_Item.h"
#include "Widget_Device_Items.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>

Widget_Device_Item_TitleBar::Widget_Device_Item_TitleBar(Widget_Device_Items *owner,
                                                         Widget_Device_Item *item)
    : QFrame(item)
    , m_pOwner(owner)
    , m_pItem(item)
{
    setObjectName(QStringLiteral("Widget_Device_Item_TitleBar"));
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    setFixedHeight(28);
    resize(321, 28);
    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pInfo = new QLabel(this);
    m_pInfo->setObjectName(QStringLiteral("m_pInfo"));
    m_pName = new QLabel(this);
    m_pName->setObjectName(QStringLiteral("m_pName"));
    layout->addWidget(m_pInfo);
    layout->addWidget(m_pName);
    layout->addStretch();
    auto make = [this, layout](const char *name) {
        auto *b = new QPushButton(this);
        b->setObjectName(QLatin1String(name));
        b->setFixedSize(35, 25);
        layout->addWidget(b);
        // Hidden until enterEvent finds the mouse over the row.
        b->hide();
        return b;
    };
    M_pModity = make("M_pModity");
    M_pDelete = make("M_pDelete");
    m_pControl = make("m_pControl");
    setProperty("selected", 0);
    M_pModity->setToolTip(getText(1628));
    M_pDelete->setToolTip(getText(1629));
    m_pControl->setToolTip(getText(988));
}

void Widget_Device_Item_TitleBar::setSelectedLook(bool selected)
{
    setProperty("selected", selected ? 1 : 0);
    // A style sheet rule that tests a property is not evaluated again when the property changes.
    // Without unpolish and polish the row would keep its old look.
    style()->unpolish(this);
    style()->polish(this);
    update();
}

bool Widget_Device_Item_TitleBar::isSelectedLook() const
{
    return property("selected").toInt() == 1;
}

void Widget_Device_Item_TitleBar::selectWhole()
{
    // The previous item may be this very item, with a channel chosen. It is cleared as well, so
    // the selected look has to be set last.
    if (Widget_Device_Item *previous = m_pOwner ? m_pOwner->currentItem() : nullptr) {
        previous->clearCurrentChannel();
        previous->clearSelectedLook();
    }
    if (m_pOwner)
        m_pOwner->setCurrentItem(m_pItem);
    setSelectedLook(true);
}

void Widget_Device_Item_TitleBar::itemClickedResponse(QListWidgetItem *item)
{
    Q_UNUSED(item)
    if (Widget_Device_Item *previous = m_pOwner ? m_pOwner->currentItem() : nullptr) {
        previous->clearSelectedLook();
        // A click within the same item keeps its current channel; another item loses its channel
        // together with its look.
        if (previous != m_pItem)
            previous->clearCurrentChannel();
    }
    if (m_pOwner)
        m_pOwner->setCurrentItem(m_pItem);
}

void Widget_Device_Item_TitleBar::setDeviceState(const KVDevice *device)
{
    static const struct { const char *icon; int height; } states[] = {
        {"device", 25}, {"device-logout", 15}, {"device-offline", 15}};
    const int status = device->status();
    // A status outside 0 to 2 has no entry in the table: icon name, picture and tool tip stay as
    // they are.
    if (status < 0 || status > 2)
        return;
    // Three pictures for every title bar of the list: decoded and scaled once.
    static QPixmap scaled[3];
    static bool made[3] = {};
    if (!made[status]) {
        const QPixmap pixmap(iconPath(QLatin1String(states[status].icon)));
        scaled[status] = pixmap.isNull() ? pixmap
                                         : pixmap.scaledToHeight(states[status].height,
                                                                 Qt::SmoothTransformation);
        // Set for a null pixmap too, so a picture that did not load is not tried again. Status 1,
        // for example, gives "device-logout", 15 pixels high.
        made[status] = true;
    }
    m_stateIcon = QLatin1String(states[status].icon);
    m_pInfo->setPixmap(scaled[status]);
    updateToolTip(device);
}

void Widget_Device_Item_TitleBar::updateToolTip(const KVDevice *device)
{
    const QString head = getText(969) + QLatin1Char(':');
    // With an address the tip has three lines: address, port and status. Without one the name
    // takes the address's place and the port line is left out.
    if (!device->Address.isEmpty()) {
        setToolTip(head + device->Address + QLatin1Char('\n') + getText(949)
                   + QString::number(device->Port) + QLatin1Char('\n') + getText(165)
                   + device->statusText());
    } else {
        setToolTip(head + device->Name + QLatin1Char('\n') + getText(165) + device->statusText());
    }
}

void Widget_Device_Item_TitleBar::mousePressEvent(QMouseEvent *event)
{
    selectWhole();
    QFrame::mousePressEvent(event);
}

void Widget_Device_Item_TitleBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    m_pItem->showDevice();
    QFrame::mouseDoubleClickEvent(event);
}

void Widget_Device_Item_TitleBar::enterEvent(QEnterEvent *event)
{
    // Moving on to one of these buttons does not end the hover: they are children of the bar, and
    // Qt sends the bar no leave event for that.
    for (QPushButton *b : {m_pControl, M_pDelete, M_pModity})
        b->setVisible(true);
    QFrame::enterEvent(event);
}

void Widget_Device_Item_TitleBar::leaveEvent(QEvent *event)
{
    for (QPushButton *b : {m_pControl, M_pDelete, M_pModity})
        b->setVisible(false);
    QFrame::leaveEvent(event);
}
