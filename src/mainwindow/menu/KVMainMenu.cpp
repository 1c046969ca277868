/*
 * Builds the menu bar from a table of entries: first the menus, then one action for each table
 * row, and last the placing of the actions in their menus. Only the placing looks at the edition
 * flags, so action() returns a valid pointer even for an entry that its edition leaves out.
 */
#include "KVMainMenu.h"

#include "KVConfig.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "Window_Base.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSize>

namespace {

// A row's position in Entries is its Entry value: Lock is 4, so the fifth row describes it. A new
// entry needs its row at the same place as its enum member.
struct EntryText
{
    int textId;
    // Must not be null, since the constructor reads the first character to see whether there is an
    // icon.
    const char *icon; // empty: no icon
    bool hidden;
};

// In the order of KVMainMenu::Entry.
const EntryText Entries[KVMainMenu::EntryCount] = {
    {1324, "openpicture", false},
    {1325, "openvideo", false},
    {1326, "openlog", true},
    {1327, "exit", false},
    {1328, "lockmenu", false},
    {1329, "switchuser", false},
    {1330, "system", false},
    {1331, "mainwindow-import-out", true},
    // The icon file's name ends with a blank too.
    {1332, "mainwindow-import-in ", true},
    {1333, "alarm-config", true},
    {1319, "controlpanel", false},
    {1305, "mainview", false},
    {1307, "playback", false},
    {1315, "local_record_schedule", false},
    {1314, "local_playback", false},
    {1335, "emap-manager", false},
    {1336, "account", false},
    {1337, "importgroup", false},
    {1338, "openwizard", false},
    {1339, "openmanual", false},
    {1340, "about", false},
    {2091, "", false},
};

} // namespace

KVMainMenu::KVMainMenu(Window_Base *window, const KVConfig &config)
    : QObject(window)
{
    m_pMenuBar = new QMenuBar(window);
    const int titles[MenuCount] = {1312, 1320, 1321, 1322, 1323};
    for (int i = 0; i < MenuCount; ++i)
        m_menus[i] = m_pMenuBar->addMenu(getText(titles[i]));

    for (int e = 0; e < EntryCount; ++e) {
        auto *action = new QAction(getText(Entries[e].textId), window);
        if (*Entries[e].icon)
            action->setIcon(iconNamed(QString::fromLatin1(Entries[e].icon)));
        // Hidden entries are still added to their menus below, so showing one later takes no more
        // than setVisible(true).
        if (Entries[e].hidden)
            action->setVisible(false);
        m_actions[e] = action;
    }

    // setChecked can emit toggled but not triggered, so a slot on triggered does not run from this
    // start-up tick.
    startSizeAction(window, config.m_mainWindowFullScreen.boolValue(),
                    config.m_mainWindowSize.sizeValue())
        ->setChecked(true);

    // These editions get no local recording schedule, local playback or map entry in the view
    // menu.
    const bool shortView = config.isBrenlow() || config.isCastrow() || config.isStellwick();
    QMenu *file = m_menus[0];
    file->addActions({action(OpenPicture), action(OpenVideo), action(OpenLog), action(Exit)});
    QMenu *system = m_menus[1];
    system->addActions({action(Lock), action(SwitchUser)});
    system->addSeparator();
    system->addAction(action(LocalSettings));
    system->addSeparator();
    // All three are hidden in the table. QMenu by default collapses a separator with nothing
    // visible after it, so the menu appears to end with the local settings.
    system->addActions({action(ImportConfiguration), action(ExportConfiguration),
                        action(AlarmConfiguration)});
    QMenu *view = m_menus[2];
    view->addActions({window->size1024Action(), window->size1280Action(),
                      window->fullScreenAction()});
    view->addSeparator();
    view->addActions({action(ControlPanel), action(LiveView), action(RemotePlayback)});
    if (!shortView)
        view->addActions({action(LocalRecordSchedule), action(LocalPlayback), action(Emap)});
    m_menus[3]->addActions({action(Accounts), action(ImportDevices)});
    QMenu *help = m_menus[4];
    help->addAction(action(Wizard));
    if (config.isBrenlow() || config.isHavisk())
        help->addAction(action(Manual));
    help->addAction(action(About));
    if (config.isZdravin())
        help->addAction(action(Contact));

    window->insertTitleBarWidget(m_pMenuBar);
}

// Full screen wins over any stored size. A size that matches nothing, such as 1280x960, still
// gives the 1024 entry, so the caller can use the result unchecked.
QAction *KVMainMenu::startSizeAction(Window_Base *window, bool fullScreen, const QSize &size)
{
    if (fullScreen)
        return window->fullScreenAction();
    if (size == QSize(1280, 1024))
        return window->size1280Action();
    return window->size1024Action();
}
