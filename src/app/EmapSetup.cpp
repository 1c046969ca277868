/*
 * Connects the E-map to the rest of the client through a popup factory, action hooks and a page
 * kind, so that other code can open map tabs and channel videos without naming these classes.
 * Creating a tab also links its map editor to the alarm model. No page or video is built until one
 * of the callbacks runs.
 */
#include "EmapSetup.h"

#include "Dialog_Base.h"
#include "EmapAlarm.h"
#include "EmapChannelRemovals.h"
#include "Window_Base.h"
#include "KVActionHooks.h"
#include "KVEditEmapWidget.h"
#include "KVGroupChannel.h"
#include "KVPageRegistry.h"
#include "KVPreviewVideoForEmap.h"
#include "KVSessionServices.h"
#include "KVTreeServices.h"
#include "LanguageTable.h"
#include "Model_Alarm.h"
#include "Model_Alarms.h"
#include "Model_ServiceLocator.h"
#include "widget_Emap.h"
#include "PopupOnTop.h"

namespace {
// Copies the alarm's fields into a value, so the editor is handed no pointer to the model's
// object. The caller checks for null first.
EmapAlarm emapAlarmOf(const Model_Alarm *alarm)
{
    EmapAlarm out;
    out.kind = alarm->m_type;
    out.time = alarm->m_time;
    out.typeText = alarm->alarmTypeText();
    out.infoText = alarm->m_stateText;
    return out;
}

// The alarm model reaches the hot spots of the page's map editor.
void connectAlarms(widget_Emap *page)
{
    // The link is tried only when a tab is created: one made while there is no alarm model stays
    // without alarms.
    Model_Alarms *alarms = Model_ServiceLocator::getAlarms();
    if (!alarms)
        return;
    KVEditEmapWidget *editor = page->mapEditor();
    // With the editor as context object, Qt drops the connection when the editor is destroyed, so
    // the captured pointer is not used after that.
    QObject::connect(alarms, &Model_Alarms::sendAlarmInfoForEmap, editor,
                     [editor](Model_Alarm *alarm, KVGroupChannel *channel) {
                         if (alarm)
                             editor->processArrivedAlarm(emapAlarmOf(alarm), channel);
                     });
    QObject::connect(alarms, &Model_Alarms::clearAllAlarmForEmap, editor,
                     &KVEditEmapWidget::ProcessClearAllAlarmReq);
}
} // namespace

void EmapSetup::install()
{
    Model_ServiceLocator::setAlarmPopupFactory(
        [](KVGroupChannel *channel) -> QWidget * { return new KVPreviewVideoForEmap(channel); });
    KVActionHooks::install(KVActionHooks::Channel::OpenMapVideo,
                           [](KVGroupChannel *channel) { openMapVideo(channel); });
    KVActionHooks::install(KVActionHooks::Window::CloseMapVideos, [](QWidget *) {
        for (QObject *page : KVSessionServices::pages(QStringLiteral("emap"))) {
            if (auto *emap = qobject_cast<widget_Emap *>(page))
                emap->closePreviewVideo();
        }
    });

    // Channels leave every map as they leave the tree, whether or not a tab is open.
    static EmapChannelRemovals removals;
    // The address is handed out, so the object is static: a local one would be gone once install()
    // returns.
    KVTreeServices::setMap(&removals);

    KVPageKind kind;
    kind.viewType = KVPageKind::Emap;
    kind.objectName = QStringLiteral("emap");
    kind.textId = 1313;
    kind.iconName = QStringLiteral("emap-manager");
    kind.create = [](QWidget *owner) -> QWidget * {
        auto *page = new widget_Emap(owner);
        page->setObjectName(QStringLiteral("emap"));
        connectAlarms(page);
        return page;
    };
    // The answer is -1 for a widget that is not an E-map page.
    kind.currentMapId = [](QWidget *page) {
        auto *emap = qobject_cast<widget_Emap *>(page);
        return emap ? emap->currentMapId() : -1;
    };
    kind.openMap = [](QWidget *page, int mapId) {
        if (auto *emap = qobject_cast<widget_Emap *>(page))
            emap->openMap(mapId);
    };
    KVPageRegistry::add(kind);
}

// A null channel opens nothing and gives null. Otherwise the pointer is good only until the dialog
// closes, so a caller that keeps it needs a QPointer.
QWidget *EmapSetup::openMapVideo(KVGroupChannel *channel)
{
    if (!channel)
        return nullptr;
    auto *dialog =
        new Dialog_Base(new KVPreviewVideoForEmap(channel),
                        KVPreviewVideoForEmap::titleFor(channel));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    PopupOnTop::show(dialog, g_mainWindow, PopupOnTop::Focus::Take);
    return dialog;
}
