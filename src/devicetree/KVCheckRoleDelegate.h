#pragma once

#include <QStyledItemDelegate>

// A check box kept in one model role: an integer check state, or "UnShowCheckBox" for a row
// without a box. Clicks inside the indicator toggle it; keys never do.
class KVCheckRoleDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    KVCheckRoleDelegate(int role, bool focusDrawnDisabled, QObject *parent = nullptr);

    int checkRole() const { return m_role; }

    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    int m_role;
    bool m_focusDrawnDisabled;
};

// The remote playback page's channel selection.
class KVGroupsModelDelege : public KVCheckRoleDelegate
{
    Q_OBJECT
public:
    explicit KVGroupsModelDelege(QObject *parent = nullptr);
};
