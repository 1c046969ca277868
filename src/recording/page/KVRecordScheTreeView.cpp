/*
 * Sets up the schedule editor's tree: a width cap at construction, then model, delegate and look
 * in setUpTree.
 */
#include "KVRecordScheTreeView.h"

#include "KVGroupsModel.h"
#include "KVRecordScheludeDelege.h"

KVRecordScheTreeView::KVRecordScheTreeView(QWidget *parent)
    : KvTreeView(parent)
{
    setMaximumWidth(210);
}

void KVRecordScheTreeView::setUpTree()
{
    // Without a current group model the tree keeps the model it had.
    if (KVGroupsModel *groups = KVGroupsModel::current())
        setModel(groups);
    setObjectName(QStringLiteral("TreeView"));
    setHeaderHidden(true);
    setAnimated(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setItemDelegate(new KVRecordScheludeDelege(this));
    setIconSize(QSize(25, 25));
}
