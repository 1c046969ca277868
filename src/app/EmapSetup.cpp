#include "EmapSetup.h"

#include "Dialog_Base.h"
#include "KVActionHooks.h"
#include "KVPreviewVideoForEmap.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"

void EmapSetup::install()
{
    Model_ServiceLocator::setAlarmPopupFactory(
        [](KVGroupChannel *channel) -> QWidget * { return new KVPreviewVideoForEmap(channel); });
    KVActionHooks::install(KVActionHooks::Channel::OpenMapVideo,
                           [](KVGroupChannel *channel) { openMapVideo(channel); });
}

QWidget *EmapSetup::openMapVideo(KVGroupChannel *channel)
{
    if (!channel)
        return nullptr;
    auto *dialog = new Dialog_Base(new KVPreviewVideoForEmap(channel), getText(464));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->activateWindow();
    dialog->show();
    return dialog;
}
