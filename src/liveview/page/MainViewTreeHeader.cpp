/*
 * Drops change notices that touch icon roles only, before QHeaderView can react to them; all
 * others pass through unchanged.
 */
#include "MainViewTreeHeader.h"

#include "KVGroupsModel.h"

#include <algorithm>

MainViewTreeHeader::MainViewTreeHeader(QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    // What the tree view gives its own header.
    setSectionsMovable(true);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

// One other role is enough to pass the notice on: DecorationRole together with DisplayRole gives
// false.
bool MainViewTreeHeader::onlyIconRoles(const QList<int> &roles)
{
    // No roles named means anything may have changed.
    return !roles.isEmpty() && std::all_of(roles.begin(), roles.end(), [](int role) {
        return role == Qt::DecorationRole || role == KVGroupsModel::LiveIconRole
               || role == KVGroupsModel::MapIconRole;
    });
}

void MainViewTreeHeader::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                     const QList<int> &roles)
{
    if (!onlyIconRoles(roles))
        QHeaderView::dataChanged(topLeft, bottomRight, roles);
}
