#pragma once

#include <QPoint>
#include <QTreeWidget>

class QAction;
class QMenu;
class QMimeData;

// A check-box tree of groups (level 0), their devices (level 1) and the devices' channels
// (level 2), filled by its owner. Ticking a group or device ticks its enabled descendants;
// a changed channel recomputes its device and group. Groups have an expand/collapse menu, and
// channels can be dragged out carrying the pointer their owner stored under Qt::UserRole.
class Widget_Playback_GroupTree : public QTreeWidget
{
    Q_OBJECT
public:
    static const char *const DragFormat; // "Item"

    explicit Widget_Playback_GroupTree(QWidget *parent = nullptr);

    void setDragEnabled(bool enabled);
    bool isDragEnabled() const { return m_dragEnabled; }

    QMenu *groupMenu() const { return m_pMenu; }
    QAction *expandAction() const { return m_pExpand; }
    QAction *collapseAction() const { return m_pCollapse; }
    QTreeWidgetItem *contextItem() const { return m_pContextItem; }

    // The drag data of a channel item: one 64-bit integer, the item's Qt::UserRole pointer.
    static QMimeData *channelMimeData(const QTreeWidgetItem *item);
    static bool isChannelItem(const QTreeWidgetItem *item);

    // The context menu's target as if the menu had been opened on that item: null for anything
    // but a group, which is then the item expand and collapse act on.
    bool setContextItem(QTreeWidgetItem *item);

    // Recomputes the device and group above a channel item from their children, as a change of
    // the channel does. An owner that sets many channels with the tree's signals blocked calls
    // it once per device afterwards instead of paying it for every channel.
    void updateAncestors(QTreeWidgetItem *item);

public slots:
    void expandGroup();
    void collapseGroup();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private slots:
    void treeItemChanged(QTreeWidgetItem *item, int column);

private:
    QPoint m_pressPos;
    QMenu *m_pMenu = nullptr;
    QAction *m_pExpand = nullptr;
    QAction *m_pCollapse = nullptr;
    QTreeWidgetItem *m_pContextItem = nullptr;
    bool m_dragEnabled = true;
};
