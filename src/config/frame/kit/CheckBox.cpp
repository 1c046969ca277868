/*
 * Reports a click as a page edit, relying on a hover flag kept in RemoteConfig that enter and
 * leave events update.
 */
#include "CheckBox.h"

#include "PageProtocol.h"

CheckBox::CheckBox(QWidget *parent)
    : QCheckBox(parent)
{
    connect(this, &QCheckBox::clicked, this, &CheckBox::doClicked, Qt::DirectConnection);
}

CheckBox::~CheckBox() = default;

bool CheckBox::event(QEvent *event)
{
    if (event->type() == QEvent::Enter)
        RemoteConfig::setCheckBoxHovered(true);
    else if (event->type() == QEvent::Leave)
        RemoteConfig::setCheckBoxHovered(false);
    // The base class must still get these events for its own handling.
    return QCheckBox::event(event);
}

void CheckBox::doClicked()
{
    if (RemoteConfig::pageReady() && RemoteConfig::checkBoxHovered())
        RemoteConfig::postPageModified(this);
}
