/*
 * Fills the shell's page registry from two sources. The log and file pages are described here as
 * KVPageKind values, each with a lambda that builds the widget for the owner it is given; the
 * other subsystems are handed to their own setup functions.
 */
#include "PageRegistrations.h"

#include "AlarmsSetup.h"
#include "EmapSetup.h"
#include "KVPageRegistry.h"
#include "LiveViewSetup.h"
#include "LocalPlaybackSetup.h"
#include "LocalRecordingSetup.h"
#include "PlaybackSetup.h"
#include "UpgradeListSetup.h"
#include "Widget_FileManagement.h"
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

    KVPageKind files;
    files.viewType = KVPageKind::File;
    files.objectName = QStringLiteral("file");
    files.textId = 1312;
    files.iconName = QStringLiteral("filemanagement");
    files.create = [](QWidget *owner) {
        auto *page = new Widget_FileManagement(owner);
        // The same string as the kind's objectName above; the log page's lambda sets no name on
        // its widget.
        page->setObjectName(QStringLiteral("file"));
        return page;
    };
    KVPageRegistry::add(files);

    LiveViewSetup::install();
    LocalRecordingSetup::registerPage();
    LocalPlaybackSetup::install();
    PlaybackSetup::install();
    AlarmsSetup::registerPage();
    EmapSetup::install();
    UpgradeListSetup::install();
}
