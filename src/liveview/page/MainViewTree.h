#pragma once

#include <QPoint>
#include <QTreeView>

class KVGroup;
class KVGroupChannel;
class KVGroupDevice;
class QAction;
class QActionGroup;
class QDrag;
class QMenu;
class QMimeData;

// The device tree of the live page: one context menu per node kind (the page connects the
// actions to its commands; the tree only sets what is shown, enabled and checked for the node
// under the mouse) and drags of a node onto the video grid.
class MainViewTree : public QTreeView
{
    Q_OBJECT
public:
    static const char DragFormat[];

    explicit MainViewTree(QWidget *parent = nullptr);

    // Group menu
    QMenu *groupMenu() const { return m_groupMenu; }
    QAction *mainStreamAllAction() const { return m_mainAll; }
    QAction *subStreamAllAction() const { return m_subAll; }
    QAction *devTimeAllAction() const { return m_devTime; }
    // Group-device menu
    QMenu *deviceMenu() const { return m_deviceMenu; }
    QAction *openAllAction() const { return m_openAll; }
    QAction *closeAllAction() const { return m_closeAll; }
    QAction *deviceMainAction() const { return m_devMain; }
    QAction *deviceSubAction() const { return m_devSub; }
    QAction *deviceMobileAction() const { return m_devMobile; }
    QAction *alarmAction() const { return m_alarm; }
    QAction *remoteConfigAction() const { return m_remoteConfig; }
    QAction *talkAction() const { return m_talk; }
    // Channel menu
    QMenu *channelMenu() const { return m_channelMenu; }
    QAction *channelMainAction() const { return m_chMain; }
    QAction *channelSubAction() const { return m_chSub; }
    QAction *channelMobileAction() const { return m_chMobile; }

    // Sets the states of the node's menu and returns it; null for no node.
    QMenu *prepareMenu(const QModelIndex &index);
    void prepareGroupMenu(const KVGroup *group);
    void prepareDeviceMenu(const KVGroupDevice *groupDevice);
    void prepareChannelMenu(const KVGroupChannel *channel);

    // The drag data of a node: this view's token, the node kind and its ID.
    QMimeData *mimeDataFor(const QModelIndex &index) const;
    // The node a drag of this view carries, found by its ID in the live tree; null when the
    // data is not this view's or the node is gone.
    QObject *nodeFromDrag(const QMimeData *data, int *kind) const;
    // The tool tip of a node: its whole name, then how its nodes open in the grid (a
    // double-click only folds a group or device).
    static QString toolTipFor(const QModelIndex &index);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    // Runs the drag and the menu; tests replace them to see them without their loops.
    virtual void runDrag(QDrag *drag);
    virtual void runMenu(QMenu *menu, const QPoint &globalPos);

private:
    QAction *addAction(QMenu *menu, QActionGroup *group, int textId, bool checkable = false);

    QPoint m_pressPos;
    quint64 m_token = 0;
    QMenu *m_groupMenu = nullptr;
    QMenu *m_deviceMenu = nullptr;
    QMenu *m_channelMenu = nullptr;
    QAction *m_mainAll = nullptr;
    QAction *m_subAll = nullptr;
    QAction *m_devTime = nullptr;
    QAction *m_openAll = nullptr;
    QAction *m_closeAll = nullptr;
    QAction *m_devMain = nullptr;
    QAction *m_devSub = nullptr;
    QAction *m_devMobile = nullptr;
    QAction *m_alarm = nullptr;
    QAction *m_remoteConfig = nullptr;
    QAction *m_talk = nullptr;
    QAction *m_chMain = nullptr;
    QAction *m_chSub = nullptr;
    QAction *m_chMobile = nullptr;
};
