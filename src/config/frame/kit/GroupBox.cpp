/*
 * Reports the operator's toggling of the box as an edit of the page. It listens to clicked rather
 * than toggled because setChecked emits toggled alone, so a page loading its values stays silent.
 */
#include "GroupBox.h"

#include "PageProtocol.h"

GroupBox::GroupBox(QWidget *parent)
    : QGroupBox(parent)
{
    setCheckable(true);
    connect(this, &QGroupBox::clicked, this, &GroupBox::doGroupClicked, Qt::DirectConnection);
}

GroupBox::~GroupBox() = default;

bool GroupBox::event(QEvent *event)
{
    // Noted only: the click signal alone already tells the operator's change.
    if (event->type() == QEvent::Enter)
        m_hovered = true;
    else if (event->type() == QEvent::Leave)
        m_hovered = false;
    return QGroupBox::event(event);
}

void GroupBox::doGroupClicked()
{
    if (RemoteConfig::pageReady())
        RemoteConfig::postPageModified(this);
}
