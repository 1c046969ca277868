#pragma once

#include <QObject>

class KVConfig;
class QAction;
class QMenu;
class QMenuBar;
class Window_Base;

// The main window's menu bar: five menus and the 22 entries of the client's commands. Every
// entry exists and is connected in every edition; the edition only decides which entries are
// added to their menu, and the hidden ones are added invisible. The window-size entries are the
// window's own actions.
class KVMainMenu : public QObject
{
    Q_OBJECT

public:
    enum Entry {
        OpenPicture,
        OpenVideo,
        OpenLog,
        Exit,
        Lock,
        SwitchUser,
        LocalSettings,
        ImportConfiguration,
        ExportConfiguration,
        AlarmConfiguration,
        ControlPanel,
        LiveView,
        RemotePlayback,
        LocalRecordSchedule,
        LocalPlayback,
        Emap,
        Accounts,
        ImportDevices,
        Wizard,
        Manual,
        About,
        Contact,
        EntryCount
    };
    static constexpr int MenuCount = 5;

    // Builds the bar with the window as parent of the bar and of every action, and checks the
    // window-size entry the user settings ask for.
    KVMainMenu(Window_Base *window, const KVConfig &config);

    QMenuBar *menuBar() const { return m_pMenuBar; }
    QMenu *menu(int index) const { return m_menus[index]; }
    QAction *action(Entry entry) const { return m_actions[entry]; }

    // The size entry to check at start: full screen when "mainwindow/fullscreen" holds, else
    // 1280x1024 for exactly that stored size, else 1024x768.
    static QAction *startSizeAction(Window_Base *window, bool fullScreen, const QSize &size);

private:
    QMenuBar *m_pMenuBar = nullptr;
    QMenu *m_menus[MenuCount] = {};
    QAction *m_actions[EntryCount] = {};
};
