#include "PageRegistrations.h"

#include "AlarmsSetup.h"
#include "KVPageRegistry.h"
#include "LiveViewSetup.h"
#include "LocalRecordingSetup.h"
#include "PlaybackSetup.h"
#include "UpgradeListSetup.h"
#include "Widget_Log.h"

void registerPages()
{
    KVPageKind log;
    log.viewType = KVPageKind::Log;
    log.objectName = QStringLiteral("log");
    log.textId = 1309;
    log.iconName = QStringLiteral("log");
    log.create = [](QWidget *owner) { return new Widget_Log(owner); };
    KVPageRegistry::add(log);

    LiveViewSetup::install();
    LocalRecordingSetup::registerPage();
    PlaybackSetup::install();
    AlarmsSetup::registerPage();
    UpgradeListSetup::install();
}
