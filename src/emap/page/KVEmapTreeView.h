#pragma once


#include <QTreeView>

class widget_Emap;

// The channel tree of the E-map page: channels not yet on the open map are dragged from it
// onto the map editor, where the drop makes a hot spot.
class KVEmapTreeView : public QTreeView
{
    Q_OBJECT
public:
    explicit KVEmapTreeView(QWidget *parent = nullptr);
    ~KVEmapTreeView() override;

    void setOwner(widget_Emap *page) { m_owner = page; }
    widget_Emap *owner() const { return m_owner; }
    // The channel ID a drag from the index would carry, or 0 when the row may not be dragged
    // (not a channel, or already on the open map).
    qint64 draggableChannel(const QModelIndex &index) const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    widget_Emap *m_owner = nullptr; // the page holds the tree
    QPoint m_press;
};
