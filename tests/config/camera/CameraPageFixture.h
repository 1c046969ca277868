#pragma once

// What the camera page tests share beyond the configuration fixture: a page is opened only
// when the device's catalogue lists it, and the mouse is sent to a page's video panel.

#include "ConfigPageFixture.h"
#include "WidgetMouse.h"

#include <QApplication>
#include <QMouseEvent>

namespace CameraPageFixture {

// Opens the device's dialog and clicks the page's button; null when the device lacks the page.
template <class Page>
Page *openListedPage(ConfigPageFixture::Fixture &env, const QString &device)
{
    RemoteSetWidget *frame = env.open(device);
    if (!frame->isButtonListed(Page::CatalogueIndex))
        return nullptr;
    frame->pageButton(Page::CatalogueIndex)->click();
    return qobject_cast<Page *>(frame->page(Page::CatalogueIndex));
}

using WidgetMouse::mouse;

} // namespace CameraPageFixture
