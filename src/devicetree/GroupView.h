#pragma once

#include "KVDevice.h"

#include <QTreeView>

class KVGroupsModel;
class QIndicatorLineDelegate;
class QAction;
class QMenu;

// The device management tree: shows the group tree, renames and deletes its nodes through the
// group model, and reorders groups, group devices and channels by dragging them in the tree.
class GroupView : public QTreeView
{
    Q_OBJECT
public:
    static const char *const MimeType;

    explicit GroupView(QWidget *parent = nullptr);
    ~GroupView() override;

    void sortGroups();

    // The menu the context-menu request opens for an item (null for none).
    QMenu *menuFor(const QModelIndex &index) const;
    // The drag data of a node: this view's token, the node kind and its row ID.
    QMimeData *mimeDataFor(const QModelIndex &index) const;
    int dragFold() const { return m_dragFold; }
    // The device menu's entry that logs in a device whose session the device ended.
    QAction *loginAgainAction() const { return m_pLoginAgain; }

public slots:
    void modifyItem();
    void deleteItem();
    void addGroup();
    void modifyItem(QModelIndex index);
    void loginAgain();

signals:
    void refresh(QList<KVDevice *> devices, int code);

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private slots:
    void slotCustomContextMenu(const QPoint &pos);
    void expandGroup();
    void collapseGroup();

private:
    bool mayManageGroups() const;
    // The device a group device row stands for; null for other rows and virtual devices.
    KVDevice *deviceAt(const QModelIndex &index) const;
    // A group and every group device under it, so that all its channels show or hide.
    void setGroupExpanded(bool expanded);
    // The start shared by move and drop events: clears the mark, then finds the dragged and
    // hovered nodes; false when the event is not one this view takes.
    bool beginDragEvent(QDropEvent *event, QModelIndex *dragged, QModelIndex *hovered);
    // The dragged node from the drag data, checked against this view and the live tree.
    QModelIndex draggedIndex(const QMimeData *data) const;
    // Chooses and marks the target row; false when nothing can be marked.
    bool chooseTarget(const QModelIndex &dragged, const QModelIndex &hovered, int y,
                      QModelIndex *target, bool *above) const;
    // A channel lands only among the channels of its own group device.
    bool channelMayLandOn(const QModelIndex &dragged, const QModelIndex &hovered) const;
    bool markRow(const QModelIndex &row, int y, bool *above) const;
    void foldForDrag(int kind);

    KVGroupsModel *m_pModel = nullptr;
    QMenu *m_pGroupMenu = nullptr;
    QMenu *m_pDeviceMenu = nullptr;
    QMenu *m_pChannelMenu = nullptr;
    QAction *m_pLoginAgain = nullptr;
    qint32 m_dragFold = -1;
    QIndicatorLineDelegate *m_pDelegate = nullptr;
    quint64 m_token = 0;
};
