#pragma once

#include <QList>
#include <QString>

#include <functional>

class QWidget;

// The kinds of page the shell can open as tabs. Each page library registers its kind from the
// composition root at start-up; a kind that is not registered has no tab, button or menu entry.
//
// A page built by a factory should implement KVShellPage (src/frame) so the shell can tell it
// which window hosts it and stop its media before its tab or window closes.
struct KVPageKind
{
    // Builds the page as a child of parent: the shell passes the page stack of the window that
    // will show it and names that window the page's owner right after.
    using Factory = std::function<QWidget *(QWidget *parent)>;
    using BusyQuery = std::function<bool(QWidget *page)>;

    // The page kinds of the session file, by view type.
    enum ViewType {
        ControlPanel = 0,
        MainView = 1,
        Playback = 2,
        Import = 3,
        Log = 4,
        Account = 5,
        Device = 6,
        File = 7,
        Emap = 8,
        LocalPlayback = 9,
        LocalRecordSchedule = 10,
        AlarmConfig = 11,
    };

    int viewType = -1;      // the number the session file stores
    QString objectName;     // "mainview", "playback", ...
    int textId = 0;         // tab text
    QString iconName;       // tab icon, by name
    int maxInstances = 1;   // 0: any number
    Factory create;
    // Answers "is playing or recording" at close; empty for pages that never do.
    BusyQuery isBusy;
    // The map a page shows, kept in the session ("emapIDIndex"), and how a restored page
    // opens it again; empty for pages without maps.
    std::function<int(QWidget *page)> currentMapId;
    std::function<void(QWidget *page, int mapId)> openMap;

    // Whether the logged-in user may see pages of this kind, asked at every command and after
    // every change of user.
    bool isPermitted() const;
};

class KVPageRegistry
{
public:
    using LockContentFactory = std::function<QWidget *()>;

    // Adds or replaces the kind with the same object name. Refuses a kind without a name or a
    // factory.
    static bool add(const KVPageKind &kind);
    static const KVPageKind *find(const QString &objectName);
    static const KVPageKind *findByViewType(int viewType);
    // In the order of their view types.
    static QList<KVPageKind> kinds();

    // The content of the lock dialog (the unlock form of the accounts subsystem). It ends its
    // dialog through doneRequest with 1 only once the password is right. Without one the
    // window's lock command is disabled.
    static void setLockContent(LockContentFactory factory);
    static bool hasLockContent();
    static QWidget *createLockContent();

    static void reset();
};
