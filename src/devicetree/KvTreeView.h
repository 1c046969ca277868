#pragma once

#include <QPoint>
#include <QTreeView>

class KVGroupChannel;
class KVGroupsModel;
class QAction;
class QDrag;
class QMenu;
class QMimeData;

// A tree of the group tree (or of local recordings) with an expand/collapse menu on group rows
// and a drag of channel rows in the "DragedIndex" format.
class KvTreeView : public QTreeView
{
    Q_OBJECT
public:
    static const char *const DragFormat;

    explicit KvTreeView(QWidget *parent = nullptr);

    void setChannelDragEnabled(bool on) { m_channelDrag = on; }
    bool channelDragEnabled() const { return m_channelDrag; }
    QMenu *groupMenu() const { return m_pGroupMenu; }
    QAction *expandAction() const { return m_pExpand; }
    QAction *collapseAction() const { return m_pCollapse; }

    // The drag data of a channel row: level 3, the node, and the channel's row ID.
    static QMimeData *channelMimeData(const QModelIndex &index);
    // The group channel a "DragedIndex" drag carries, when it still is in the live tree and
    // the drag came from a KvTreeView; null otherwise.
    static KVGroupChannel *channelFromDrag(const QMimeData *data, const QObject *source,
                                           const KVGroupsModel *model);
    static bool isChannelRow(const QModelIndex &index);

public slots:
    void expandGroup();
    void collapseGroup();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    // Runs a prepared channel drag to its end; blocks in the platform's drag loop.
    virtual void runDrag(QDrag *drag);

private:
    void applyToChildren(bool expandThem);

    QPoint m_pressPos;
    QMenu *m_pGroupMenu = nullptr;
    QAction *m_pExpand = nullptr;
    QAction *m_pCollapse = nullptr;
    bool m_channelDrag = false;
};
