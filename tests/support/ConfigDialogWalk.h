#pragma once

// Walking the remote configuration dialog as a user does: a device of each model of the
// simulated fleet logged in, and every page its dialog lists opened in turn, each once the page
// has shown what its query read.

#include "ConfigTestEnv.h"
#include "KVDevice.h"
#include "KVSimFleet.h"
#include "Model_ServiceLocator.h"
#include "PageQuestion.h"
#include "RemoteConfigPages.h"
#include "RemoteConfigSetup.h"
#include "RemoteSetWidget.h"

#include <QGroupBox>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>

namespace ConfigDialogWalk {

// One row a model of the fleet, named after it, in a column "model".
inline void addModelRows()
{
    QTest::addColumn<int>("model");
    for (int m = KVSimDevice::Dvr4; m <= KVSimDevice::OtherCamera; ++m)
        QTest::newRow(qPrintable(KVSimDevice::modelName(KVSimDevice::Model(m)))) << m;
}

// A device of the model, added to the fleet under the model's name and logged in; recorders
// report their channels' state soon after the login, cameras may not. Null when it cannot log in.
inline std::unique_ptr<KVDevice> loginModel(KVSimFleet *fleet, int model)
{
    const auto which = KVSimDevice::Model(model);
    const QString name = KVSimDevice::modelName(which);
    fleet->setLoginDelay(1);
    fleet->setReplyDelay(1);
    fleet->addDevice(ConfigTestEnv::fleetDevice(which, name, 7401));
    std::unique_ptr<KVDevice> device(ConfigTestEnv::loginDevice(fleet->device(name)));
    if (device)
        (void)QTest::qWaitFor([&device] { return device->hasChannelStatus(); }, 2000);
    return device;
}

// The configuration pages registered as the client registers them and a device of the model
// logged in, for one walk; a page's question is answered "cancel" meanwhile, so no modal box
// stops the walk. Undone in the order a later test needs: the question handler, the toasts the
// pages left, the device, then the pages. Declare it after the environment whose fleet it uses.
class ModelPages
{
public:
    ModelPages(KVSimFleet *fleet, int model)
    {
        Model_ServiceLocator::setRemoteConfigPages(&m_pages);
        RemoteConfigSetup::registerPages(&m_pages);
        m_device = loginModel(fleet, model);
        PageQuestion::setHandler([](int, const QString &) { return -1; });
    }
    ~ModelPages()
    {
        PageQuestion::setHandler(nullptr);
        ConfigTestEnv::closeToasts();
        m_device.reset();
        Model_ServiceLocator::setRemoteConfigPages(nullptr);
    }
    ModelPages(const ModelPages &) = delete;
    ModelPages &operator=(const ModelPages &) = delete;

    RemoteConfigPages &pages() { return m_pages; }
    // Null when the device could not log in.
    KVDevice *device() const { return m_device.get(); }

private:
    RemoteConfigPages m_pages;
    std::unique_ptr<KVDevice> m_device;
};

// Clicks the button of every page the dialog lists and waits for the page's query to answer
// (a page that sends none leaves the status line as it was); `onPage` runs after each with the
// page's index. Returns how many pages were opened.
inline int openEveryPage(RemoteSetWidget *frame, const std::function<void(int index)> &onPage)
{
    int opened = 0;
    for (int index = 0; index < RemoteConfig::PageCount; ++index) {
        QPushButton *button = frame->isButtonListed(index) ? frame->pageButton(index) : nullptr;
        if (!button)
            continue;
        const QString before = frame->statusText();
        button->click();
        ++opened;
        (void)QTest::qWaitFor([&] { return frame->statusText() != before; }, 300);
        if (onPage)
            onPage(index);
    }
    return opened;
}

// Ticks every shown group box of `window` that an operator opens by its tick box, as a click
// does (the page hears the click). Returns how many were ticked.
inline int tickEveryGroup(QWidget *window)
{
    int ticked = 0;
    for (QGroupBox *group : window->findChildren<QGroupBox *>()) {
        if (!group->isCheckable() || group->isChecked() || !group->isVisibleTo(window)
            || !group->isEnabled())
            continue;
        group->setChecked(true);
        emit group->clicked(true);
        ++ticked;
    }
    return ticked;
}

} // namespace ConfigDialogWalk
