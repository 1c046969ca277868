#pragma once

#include <QHeaderView>

// The live device tree's header. Its one column fits the widest row; a channel's state only
// swaps the row's icons, all of one size, so a change of the icon roles alone cannot change the
// width. The header would otherwise measure the whole column again at every state change:
// hundreds of times in every live page while a session reopens its cells.
class MainViewTreeHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit MainViewTreeHeader(QWidget *parent = nullptr);

    static bool onlyIconRoles(const QList<int> &roles);

protected:
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles) override;
};
