/*
 * Forwards the button's own click signal, connected in the constructor, as an edit report; a click
 * before the page is ready is dropped.
 */
#include "PushButton.h"

#include "PageProtocol.h"

PushButton::PushButton(QWidget *parent)
    : QPushButton(parent)
{
    connect(this, &QPushButton::clicked, this, &PushButton::doClickPushButton,
            Qt::DirectConnection);
}

PushButton::~PushButton() = default;

void PushButton::doClickPushButton()
{
    if (RemoteConfig::pageReady())
        RemoteConfig::postPageModified(this);
}
