// The account editor's rights views at work: the current row's right shown in its view, the
// operator's ticks copied into the edited rights, a row's box and Default Privilege.
#include "Widget_Account_Add.h"

#include "ChannelRightRecord.h"
#include "DeviceRightRecord.h"
#include "KVChannelRight.h"
#include "KVDeviceRight.h"
#include "KVPrivilegeRows.h"
#include "KVUserBaseRight.h"
#include "KvRightListWidget.h"
#include "RightItemStates.h"
#include "Widget_Playback_GroupTree.h"

#include <QListWidget>
#include <QPushButton>
#include <QScopedValueRollback>

using namespace RightItemStates;

int Widget_Account_Add::rowOf(QListWidgetItem *row) const
{
    // A null row gives -1, for which the kind lookups fall back to -1 and the switches do nothing.
    return row ? m_pListPrivilege->row(row) : -1;
}

void Widget_Account_Add::showView(int kind)
{
    // The row kinds are distinct, so showing one view hides the other two. Function rows get the
    // blank list because their right sits in the row's own box.
    m_pTreeGroup->setVisible(kind == KVPrivilegeRows::ChannelKind);
    m_pDeviceList->setVisible(kind == KVPrivilegeRows::DeviceKind);
    m_pBlankList->setVisible(kind == KVPrivilegeRows::FunctionKind);
}

void Widget_Account_Add::currentItemChangedResponse(QListWidgetItem *current,
                                                    QListWidgetItem *previous)
{
    // The old row is committed before the new one is loaded because all rows of a kind share the
    // same channel or device items. Loading first would replace the old row's ticks, and the
    // commit would then store the new row's ticks under the old right.
    if (previous)
        commitRow(previous);
    if (current)
        loadCurrentRow();
}

// Redraws the shared view from the records. The limit decides whether a box can be ticked, the
// edited right whether it is ticked. With limit true and edited false the box is open and empty;
// with limit false it is closed and empty, whatever the edited right holds.
void Widget_Account_Add::loadCurrentRow()
{
    QListWidgetItem *current = m_pListPrivilege->currentItem();
    if (!current)
        return;
    m_pTreeGroup->expandAll();
    const int row = rowOf(current);
    switch (m_rowKinds.value(row, -1)) {
    case KVPrivilegeRows::ChannelKind: {
        showView(KVPrivilegeRows::ChannelKind);
        // The flag is a pointer to a member, so one loop serves every channel row: the same flag
        // picks the field in both the limit and the edited right.
        KVPrivilegeRows::ChannelFlag flag = KVPrivilegeRows::channelFlag(row);
        // The channels show the row's stored rights: no operator's tick to follow here.
        const QScopedValueRollback<bool> quiet(m_refreshingTree, true);
        for (QTreeWidgetItem *item : std::as_const(m_channelItems)) {
            const ChannelRightRecord *record = channelRecord(item);
            if (record->limit->*flag) {
                setTreeItemEnabled(item, !m_bReadOnly);
                if (m_bReadOnly) {
                    // Read-only also closes the two levels above the channel. Channel items
                    // therefore have to sit at least two levels deep, or the second parent would
                    // be null here.
                    setTreeItemEnabled(item->parent(), false);
                    setTreeItemEnabled(item->parent()->parent(), false);
                }
                setTreeState(item, stateOf(record->edited->*flag));
            } else {
                setTreeItemEnabled(item, false);
                setTreeState(item, Qt::Unchecked);
            }
            item->setHidden(false);
        }
        // The loop ran with the tree's change handler muted, so the count still belongs to the
        // former row. It has to be rebuilt before the operator's next tick adjusts it by one.
        recountRowTicks();
        break;
    }
    case KVPrivilegeRows::DeviceKind: {
        showView(KVPrivilegeRows::DeviceKind);
        KVPrivilegeRows::DeviceFlag flag = KVPrivilegeRows::deviceFlag(row);
        for (QListWidgetItem *item : std::as_const(m_deviceItems)) {
            const DeviceRightRecord *record = deviceRecord(item);
            if (record->limit->*flag) {
                setListItemEnabled(item, !m_bReadOnly);
                setListState(item, stateOf(record->edited->*flag));
            } else {
                setListItemEnabled(item, false);
                setListState(item, Qt::Unchecked);
            }
        }
        break;
    }
    case KVPrivilegeRows::FunctionKind: {
        showView(KVPrivilegeRows::FunctionKind);
        KVPrivilegeRows::FunctionFlag flag = KVPrivilegeRows::functionFlag(row, m_twoLevels);
        // Without a limit record the row is treated as not granted: its box is closed and empty.
        if (m_baseRights.limit && m_baseRights.limit->*flag) {
            setListItemEnabled(current, true);
            setListState(current, stateOf(m_baseRights.edited->*flag));
        } else {
            setListItemEnabled(current, false);
            setListState(current, Qt::Unchecked);
        }
        break;
    }
    default:
        break;
    }
}

// Copies the ticks on screen into the edited rights, in memory only. The shared view must still
// show this row when it is called, because the ticks carry no mark of the row they belong to.
// Rights outside the limit keep their edited value, and a read-only editor changes none.
void Widget_Account_Add::commitRow(QListWidgetItem *rowItem)
{
    const int row = rowOf(rowItem);
    switch (m_rowKinds.value(row, -1)) {
    case KVPrivilegeRows::ChannelKind: {
        if (m_bReadOnly)
            break;
        KVPrivilegeRows::ChannelFlag flag = KVPrivilegeRows::channelFlag(row);
        // Example of the combined case: a ticked channel whose limit has Playback but not
        // DownloadRecord ends with Playback true and DownloadRecord false. Unticked, it loses
        // both.
        const bool combined = row == KVPrivilegeRows::PlaybackRow && isDrisk();
        for (QTreeWidgetItem *item : std::as_const(m_channelItems)) {
            ChannelRightRecord *record = channelRecord(item);
            if (record->limit->*flag)
                record->edited->*flag = isChecked(item);
            // In this edition the Playback row stands for downloads too, within the limit.
            if (combined && record->limit->Playback) {
                record->edited->Playback = isChecked(item);
                record->edited->DownloadRecord = isChecked(item) && record->limit->DownloadRecord;
            }
        }
        break;
    }
    case KVPrivilegeRows::DeviceKind: {
        if (m_bReadOnly)
            break;
        KVPrivilegeRows::DeviceFlag flag = KVPrivilegeRows::deviceFlag(row);
        for (QListWidgetItem *item : std::as_const(m_deviceItems)) {
            DeviceRightRecord *record = deviceRecord(item);
            if (record->limit->*flag)
                record->edited->*flag = isChecked(item);
        }
        break;
    }
    case KVPrivilegeRows::FunctionKind: {
        // On a change of row this view is brief: loadCurrentRow follows and shows the view of the
        // new row.
        showView(KVPrivilegeRows::FunctionKind);
        KVPrivilegeRows::FunctionFlag flag = KVPrivilegeRows::functionFlag(row, m_twoLevels);
        if (m_baseRights.limit && m_baseRights.limit->*flag && !m_bReadOnly)
            m_baseRights.edited->*flag = isChecked(rowItem);
        break;
    }
    default:
        break;
    }
}

void Widget_Account_Add::itemChangedResponse(QListWidgetItem *item)
{
    if (!item)
        return;
    // The state the operator gave the box: loading the row below may redraw the box.
    const Qt::CheckState state = item->checkState();
    // Making the row current first lets the former row's ticks be committed and this row's rights
    // be loaded. applyRowState then writes over the shared boxes of the right row.
    if (item != m_pListPrivilege->currentItem())
        m_pListPrivilege->setCurrentItem(item);
    applyRowState(state, m_pListPrivilege->currentItem(), 1);
}

// Mode 1 spreads the operator's tick over the granted items in the view and leaves the edited
// rights to commitRow. Any other mode ignores the state given, ticks all that the limit grants and
// writes the edited rights at once, since the next row handled reuses the same items and would
// wipe the ticks.
void Widget_Account_Add::applyRowState(Qt::CheckState state, QListWidgetItem *rowItem, int mode)
{
    const int row = rowOf(rowItem);
    switch (m_rowKinds.value(row, -1)) {
    case KVPrivilegeRows::ChannelKind: {
        showView(KVPrivilegeRows::ChannelKind);
        KVPrivilegeRows::ChannelFlag flag = KVPrivilegeRows::channelFlag(row);
        // The row's box is set here, not by each channel it ticks.
        const QScopedValueRollback<bool> quiet(m_refreshingTree, true);
        for (QTreeWidgetItem *item : std::as_const(m_channelItems)) {
            ChannelRightRecord *record = channelRecord(item);
            // Items outside the limit are left alone in mode 1, so ticking a row cannot tick a
            // channel the limit withholds.
            const bool granted = record->limit->*flag;
            if (mode == 1) {
                if (granted)
                    setTreeState(item, state);
            } else if (granted) {
                setTreeItemEnabled(item, true);
                setTreeState(item, Qt::Checked);
                // One granted channel is enough to tick the row's box. If no channel is granted,
                // the box stays as it was.
                setListState(rowItem, Qt::Checked);
                record->edited->*flag = true;
            } else {
                setTreeItemEnabled(item, false);
                setTreeState(item, Qt::Unchecked);
            }
        }
        // The recount takes its flag from the current row. For another row it would measure these
        // ticks against the wrong right, so it is left out.
        if (rowItem == m_pListPrivilege->currentItem())
            recountRowTicks();
        break;
    }
    case KVPrivilegeRows::DeviceKind: {
        showView(KVPrivilegeRows::DeviceKind);
        KVPrivilegeRows::DeviceFlag flag = KVPrivilegeRows::deviceFlag(row);
        for (QListWidgetItem *item : std::as_const(m_deviceItems)) {
            DeviceRightRecord *record = deviceRecord(item);
            const bool granted = record->limit->*flag;
            if (mode == 1) {
                if (granted)
                    setListState(item, state);
            } else if (granted) {
                setListItemEnabled(item, true);
                setListState(item, Qt::Checked);
                setListState(rowItem, Qt::Checked);
                record->edited->*flag = true;
            } else {
                setListItemEnabled(item, false);
                setListState(item, Qt::Unchecked);
            }
        }
        break;
    }
    case KVPrivilegeRows::FunctionKind: {
        // The report row is passed over in both modes, before the view is switched. A tick on it
        // still reaches the edited rights through commitRow.
        if (row == KVPrivilegeRows::reportRow(m_twoLevels))
            break;
        showView(KVPrivilegeRows::FunctionKind);
        if (!m_baseRights.limit)
            break;
        KVPrivilegeRows::FunctionFlag flag = KVPrivilegeRows::functionFlag(row, m_twoLevels);
        if (mode == 1) {
            // The box keeps what the operator gave it; the right follows at the commit.
            if (m_baseRights.limit->*flag && !m_bReadOnly)
                setListState(rowItem, state);
            break;
        }
        if (m_baseRights.limit->*flag) {
            setListState(rowItem, Qt::Checked);
            // Default Privilege also visits rows that are not current, and no commit follows for
            // those, so the right is written here.
            m_baseRights.edited->*flag = true;
        } else {
            setListState(rowItem, Qt::Unchecked);
        }
        break;
    }
    default:
        break;
    }
}

// Sets the starting point for the tree's change handler: each record remembers whether it is
// counted, and m_rowTicks is the sum. With three granted channels, two of them ticked, the count
// is 2. On a row of another kind the flag is null, so all records are unmarked and the count is 0.
void Widget_Account_Add::recountRowTicks()
{
    m_rowTicks = 0;
    const int row = rowOf(m_pListPrivilege->currentItem());
    KVPrivilegeRows::ChannelFlag flag = m_rowKinds.value(row, -1) == KVPrivilegeRows::ChannelKind
        ? KVPrivilegeRows::channelFlag(row)
        : nullptr;
    for (QTreeWidgetItem *item : std::as_const(m_channelItems)) {
        ChannelRightRecord *record = channelRecord(item);
        record->ticked = flag && record->limit->*flag && isChecked(item);
        m_rowTicks += record->ticked ? 1 : 0;
    }
}

// Keeps the row's box in step with its channels without walking the tree again: the count moves by
// one when a channel's counted state really changes. Changes made by the loading and applying
// loops are ignored, as those recount when they are done.
void Widget_Account_Add::itemChangedResponse(QTreeWidgetItem *item, int column)
{
    Q_UNUSED(column)
    if (m_refreshingTree || !Widget_Playback_GroupTree::isChannelItem(item))
        return;
    QListWidgetItem *current = m_pListPrivilege->currentItem();
    const int row = rowOf(current);
    if (!current || m_rowKinds.value(row, -1) != KVPrivilegeRows::ChannelKind || m_bReadOnly)
        return;
    KVPrivilegeRows::ChannelFlag flag = KVPrivilegeRows::channelFlag(row);
    ChannelRightRecord *record = channelRecord(item);
    if (!record)
        return;
    // Each channel counts once, whatever else of the item changed: the box stays ticked while
    // any channel of any device keeps the right.
    const bool ticked = record->limit->*flag && isChecked(item);
    if (ticked != record->ticked) {
        record->ticked = ticked;
        m_rowTicks += ticked ? 1 : -1;
    }
    // Going from 2 ticks to 1 leaves the row's box ticked; going from 1 to 0 clears it.
    const Qt::CheckState state = stateOf(m_rowTicks > 0);
    if (current->checkState() != state)
        current->setCheckState(state);
}

// Applies the full grant to each row in turn without changing the current row, so no commit runs
// in between.
void Widget_Account_Add::defaultUserRight()
{
    QListWidgetItem *remembered = m_pListPrivilege->currentItem();
    for (int row = 0; row < m_pListPrivilege->count(); ++row)
        applyRowState(Qt::Checked, m_pListPrivilege->item(row), 0);
    // The loop leaves the shared items showing whichever row used them last. Applying the
    // remembered row again brings back its view, ticks and count; otherwise the next commitRow
    // would store another row's ticks under the current right.
    if (remembered)
        applyRowState(Qt::Checked, remembered, 0);
}

// For an existing account opened read-only, typing makes Save available. Emptying the field again
// does not switch it off.
void Widget_Account_Add::myselfPassChange(const QString &text)
{
    if (m_pUser && m_bReadOnly && !text.isEmpty())
        m_pBtnSave->setEnabled(true);
}
