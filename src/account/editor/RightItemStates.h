/*
 * Small helpers that compare before they write, so handlers which set ticks on other items do not
 * start further rounds of change signals for states already reached.
 */
#pragma once

// The account editor's check items: ticks and enabled states set only when they change (each
// change runs the views' handlers), and the records the items carry.

#include <QListWidgetItem>
#include <QTreeWidgetItem>
#include <QVariant>

namespace RightItemStates {
inline Qt::CheckState stateOf(bool on)
{
    return on ? Qt::Checked : Qt::Unchecked;
}

// The flags replace an item's whole set, so other flags, such as Qt's default drag flag, are
// dropped at the first call. A disabled item lacks only ItemIsEnabled and keeps its box.
inline const Qt::ItemFlags kEnabledFlags =
    Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
inline const Qt::ItemFlags kDisabledFlags = Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;

inline void setTreeItemEnabled(QTreeWidgetItem *item, bool on)
{
    if (item && item->flags() != (on ? kEnabledFlags : kDisabledFlags))
        item->setFlags(on ? kEnabledFlags : kDisabledFlags);
}

inline void setListItemEnabled(QListWidgetItem *item, bool on)
{
    if (item && item->flags() != (on ? kEnabledFlags : kDisabledFlags))
        item->setFlags(on ? kEnabledFlags : kDisabledFlags);
}

// Unlike the enable helpers, this one and those below need a non-null item.
inline void setTreeState(QTreeWidgetItem *item, Qt::CheckState state)
{
    if (item->checkState(0) != state)
        item->setCheckState(0, state);
}

inline void setListState(QListWidgetItem *item, Qt::CheckState state)
{
    if (item->checkState() != state)
        item->setCheckState(state);
}

inline bool isChecked(const QTreeWidgetItem *item)
{
    return item->checkState(0) == Qt::Checked;
}

inline bool isChecked(const QListWidgetItem *item)
{
    return item->checkState() == Qt::Checked;
}

// T is not checked: it must be the very type whose address was stored as void *. An empty variant
// gives null.
template<class T>
inline T *pointerOf(const QVariant &v)
{
    return static_cast<T *>(v.value<void *>());
}
} // namespace RightItemStates
