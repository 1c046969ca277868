#pragma once

#include <QFrame>
#include <QIcon>
#include <QPointer>

#include <functional>

class KvScrollArea;
class QAction;
class QActionGroup;
class QDrag;
class QMenu;
class QVBoxLayout;
class TabBar;
class Widget_TabWidget;
class Widget_TitleBar;

// A top-level shell window without a system frame: its own title bar above a tab widget of
// pages. The main window is one; every other one is a detached window, made when a tab is
// dragged out and dropped where no window takes it. The window moves itself by its title bar,
// switches its sizes, locks the client, and runs the tab drag-out and drop between windows.
class Window_Base : public QFrame
{
    Q_OBJECT

public:
    // What a window hands over with a dragged tab. The drag carries the record's address.
    struct TabDragData
    {
        QWidget *page = nullptr;
        QIcon icon;
        QString text;
    };

    // Runs a started tab drag; tests replace it. Returns the drop action (Qt::IgnoreAction
    // when nobody took the drop).
    using DragRunner = std::function<Qt::DropAction(QDrag *drag)>;

    static constexpr int TabSpace1024 = 811;
    static constexpr int TabSpace1280 = 1050;
    static const char *const TabDragFormat;

    // A detached window is a tool window: no task-bar entry, but the window manager still
    // manages it. Built with these flags, it is not re-parented when it is made detached.
    static constexpr Qt::WindowFlags DetachedFlags = Qt::Tool | Qt::FramelessWindowHint;

    explicit Window_Base(QWidget *parent = nullptr,
                         Qt::WindowFlags flags = Qt::FramelessWindowHint);
    ~Window_Base() override;

    void addTab(QWidget *page, const QIcon &icon, const QString &text);
    void addHiddenTab(QWidget *page, const QIcon &icon, const QString &text);
    // Turns a freshly built window into a detached window.
    void makeDetached();
    // A new detached window, built with its flags from the start.
    static Window_Base *newDetached();
    void selectSizeAction(QAction *action);
    void insertTitleBarWidget(QWidget *widget);

    bool isDetached() const { return m_bDetached; }
    bool isFullScreenMarked() const { return m_bFullScreen; }
    Widget_TitleBar *titleBar() const { return m_pTitleBar; }
    Widget_TabWidget *tabWidget() const { return m_pTabWidget; }
    TabBar *tabBar() const { return m_pTabBar; }
    QFrame *innerFrame() const { return m_pInnerFrame; }
    QVBoxLayout *topLayout() const { return m_pTopLayout; }
    QMenu *sizeMenu() const { return m_pSizeMenu; }
    QAction *fullScreenAction() const { return m_pActFullScreen; }
    QAction *size1024Action() const { return m_pAct1024; }
    QAction *size1280Action() const { return m_pAct1280; }

    // Every page in every window; only the main window's list is used.
    QList<QWidget *> pageList;

    // The top-left a move or a drop may take: inside the available area less 3 px at its right
    // and bottom edges; y never negative, x left free.
    static QPoint clampedPosition(const QPoint &position, const QRect &available);
    // Where a tab dropped at x lands (-1 append, else the index to insert at), and where the
    // drop mark shows for it (-1 before the first tab, n after tab n, -2 none).
    static int dropIndex(const TabBar *bar, const QPoint &pos);
    static int dropMarkIndex(const TabBar *bar, const QPoint &pos);

    static void setDragRunner(DragRunner runner);

signals:
    void closeWindowRequest();

public slots:
    void show1024768Response();
    void show12801024Response();
    void showFullScreenResponse() { showMaxResponse(); }

public:
    // The size a restored session asks for: one of the two fixed sizes, or the operator's own
    // (a dragged edge) kept as it was within the room of the window's screen.
    void showSavedSize(const QSize &size);

protected slots:
    void MaxButtonClicked();
    void showMaxResponse();
    void showMinResponse();
    void CloseButtonClicked();
    void LockButtonClicked();
    void MoveWindow(QPoint point);
    void tabClosed(QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // A detached window closed any other way than its close button (the window manager, the
    // session end) still stops and deletes its pages first.
    void closeEvent(QCloseEvent *event) override;
    // The alarm dock's tab was closed and the dock is a child of this window again.
    virtual void dockReturned(QWidget *dock);
    // Takes the page off the main window's page list and deletes it.
    static void deletePage(QWidget *page);

private:
    bool tabBarMousePress(QMouseEvent *event);
    bool tabBarMouseMove(QMouseEvent *event);
    bool tabBarDrop(QDropEvent *event);
    // The window that started the drag, when it is one of ours and its page is still listed.
    static Window_Base *trustedSource(const QDropEvent *event, TabDragData *record);
    void setSize(const QSize &size, int tabSpace, QAction *action);
    void closeDetached();
    void lastTabGone();

    bool m_bFullScreen = false;
    QVBoxLayout *m_pTopLayout = nullptr;
    Widget_TitleBar *m_pTitleBar = nullptr;
    Widget_TabWidget *m_pTabWidget = nullptr;
    TabBar *m_pTabBar = nullptr;
    QFrame *m_pInnerFrame = nullptr;
    QVBoxLayout *m_pInnerLayout = nullptr;
    KvScrollArea *m_pScrollArea = nullptr;
    bool m_bDragArmed = false;
    QPointer<QWidget> m_pPressedPage;
    QActionGroup *m_pSizeGroup = nullptr;
    QAction *m_pActFullScreen = nullptr;
    QAction *m_pAct1024 = nullptr;
    QAction *m_pAct1280 = nullptr;
    TabDragData m_tabDragData;
    bool m_bDetached = false;
    bool m_bClosing = false;
    QMenu *m_pSizeMenu = nullptr;
};

// The main window, set once it is completely built.
extern QPointer<Window_Base> g_mainWindow;
