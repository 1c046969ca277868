/*
 * Maps the list of items to rows by what an index carries: a header index holds a null pointer, a
 * channel index holds its item. Lookups from index to item go through itemAt(), those from item to
 * index through the row table behind indexOf(), which is rebuilt on first use after the list
 * changes. An item's changed signal comes in at itemChanged() and leaves as dataChanged, upon
 * which the views read the item again through data(). The items are not owned here: removing them
 * cuts their signals and leaves their deletion to others.
 */
#include "KVDeviceItemsModel.h"

#include "Model_ServiceLocator.h"
#include "Widget_Device_Item.h"

#include <QIcon>
#include <QPixmap>
#include <QSize>

namespace {
// Every state's picture at one height: a smaller picture for a device logged out or offline
// moved its name to the left of the names above and below it.
constexpr int StatePictureHeight = 25;

// Five pictures for every row of the list: decoded and scaled once.
QPixmap statePixmap(const QString &name)
{
    static QHash<QString, QPixmap> cache;
    auto it = cache.find(name);
    if (it == cache.end()) {
        const QPixmap pixmap(iconPath(name));
        // A picture that fails to load is kept as a null pixmap, so it is not looked for again at
        // each draw, and Qt is not asked to scale a null pixmap.
        it = cache.insert(name, pixmap.isNull()
                                    ? pixmap
                                    : pixmap.scaledToHeight(StatePictureHeight,
                                                            Qt::SmoothTransformation));
    }
    return it.value();
}
} // namespace

KVDeviceItemsModel::KVDeviceItemsModel(QObject *parent)
    : QAbstractItemModel(parent)
{
}

// An item may stand in the list once, because the row table keeps a single row per pointer.
void KVDeviceItemsModel::appendItems(const QList<Widget_Device_Item *> &items)
{
    // An empty list would announce a range whose last row lies before its first, which
    // beginInsertRows() does not allow.
    if (items.isEmpty())
        return;
    const int first = int(m_items.size());
    // With three items present and two added, the rows announced are 3 to 4.
    beginInsertRows(QModelIndex(), first, first + int(items.size()) - 1);
    m_items.append(items);
    // Marked stale before endInsertRows(), since views may ask for parents and rows from within
    // that call.
    m_rowsValid = false;
    endInsertRows();
    for (Widget_Device_Item *item : items)
        connect(item, &Widget_Device_Item::changed, this, &KVDeviceItemsModel::itemChanged);
}

// An item that is not listed is ignored. The rows below move up by one, so the row table is
// dropped here too, again before the views are told.
void KVDeviceItemsModel::removeItem(Widget_Device_Item *item)
{
    const int row = rowOf(item);
    if (row < 0)
        return;
    disconnect(item, nullptr, this, nullptr);
    beginRemoveRows(QModelIndex(), row, row);
    m_items.removeAt(row);
    m_rowsValid = false;
    endRemoveRows();
}

// The reset invalidates every index held by the views, including channel indexes that carry item
// pointers, before the caller disposes of the items.
void KVDeviceItemsModel::clear()
{
    beginResetModel();
    for (Widget_Device_Item *item : std::as_const(m_items))
        disconnect(item, nullptr, this, nullptr);
    m_items.clear();
    m_rowsValid = false;
    endResetModel();
}

void KVDeviceItemsModel::setChannelRows(Widget_Device_Item *item, int rows)
{
    const int old = item->m_channelRows;
    const QModelIndex parent = indexOf(item);
    // An item outside the list has no rows a view could know of, so its count is stored without an
    // announcement.
    if (!parent.isValid() || rows == old) {
        item->m_channelRows = rows;
        return;
    }
    if (rows > old) {
        // The count changes between the begin and end calls, as Qt requires of a model. Going from
        // 4 to 6 entries inserts rows 4 to 5 under the header; going back removes the same two.
        beginInsertRows(parent, old, rows - 1);
        item->m_channelRows = rows;
        endInsertRows();
    } else {
        beginRemoveRows(parent, rows, old - 1);
        item->m_channelRows = rows;
        endRemoveRows();
    }
}

// Two signals are needed because one dataChanged range cannot span two parents. For 8 entries the
// second covers rows 0 to 7 under the header; with no entries it is left out, as its last row
// would be -1.
void KVDeviceItemsModel::itemChanged(Widget_Device_Item *item)
{
    const QModelIndex header = indexOf(item);
    if (!header.isValid())
        return;
    emit dataChanged(header, header);
    if (item->channelRows() > 0)
        emit dataChanged(index(0, 0, header), index(item->channelRows() - 1, 0, header));
}

// The table is filled in one pass when stale and then answers by hash lookup; -1 means the item is
// not listed.
int KVDeviceItemsModel::rowOf(const Widget_Device_Item *item) const
{
    if (!m_rowsValid) {
        m_rows.clear();
        m_rows.reserve(m_items.size());
        for (int i = 0; i < m_items.size(); ++i)
            m_rows.insert(m_items.at(i), i);
        m_rowsValid = true;
    }
    return m_rows.value(item, -1);
}

QModelIndex KVDeviceItemsModel::indexOf(const Widget_Device_Item *item) const
{
    const int row = rowOf(item);
    return row < 0 ? QModelIndex() : createIndex(row, 0, nullptr);
}

Widget_Device_Item *KVDeviceItemsModel::itemAt(const QModelIndex &index) const
{
    // The pointer may be cast only if this model made the index; one from a proxy could carry
    // something else.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    if (isChannelRow(index))
        return static_cast<Widget_Device_Item *>(index.internalPointer());
    return m_items.value(index.row());
}

// Reads only the pointer and does not check the model, so it is meant for indexes of this model.
// The delegate uses it without having an instance.
bool KVDeviceItemsModel::isChannelRow(const QModelIndex &index)
{
    return index.isValid() && index.internalPointer() != nullptr;
}

QModelIndex KVDeviceItemsModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return QModelIndex();
    if (!parent.isValid())
        return row < m_items.size() ? createIndex(row, 0, nullptr) : QModelIndex();
    // Channel rows have no children; this and the same test in rowCount() keep the tree at two
    // levels.
    if (isChannelRow(parent))
        return QModelIndex();
    Widget_Device_Item *item = m_items.value(parent.row());
    if (!item || row >= item->channelRows())
        return QModelIndex();
    // A channel row carries its item; its header row is found from it.
    return createIndex(row, 0, item);
}

QModelIndex KVDeviceItemsModel::parent(const QModelIndex &child) const
{
    if (!isChannelRow(child))
        return QModelIndex();
    return indexOf(static_cast<Widget_Device_Item *>(child.internalPointer()));
}

int KVDeviceItemsModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_items.size());
    if (isChannelRow(parent))
        return 0;
    const Widget_Device_Item *item = m_items.value(parent.row());
    return item ? item->channelRows() : 0;
}

int KVDeviceItemsModel::columnCount(const QModelIndex &parent) const
{
    Q_UNUSED(parent)
    return 1;
}

QVariant KVDeviceItemsModel::data(const QModelIndex &index, int role) const
{
    const Widget_Device_Item *item = itemAt(index);
    if (!item)
        return QVariant();
    if (!isChannelRow(index)) {
        switch (role) {
        case Qt::DisplayRole:
            return item->nameText();
        case Qt::DecorationRole:
            // An item without a state icon yields no decoration, so the delegate starts the name
            // at the left edge of the bar.
            return item->stateIconName().isEmpty() ? QVariant()
                                                   : statePixmap(item->stateIconName());
        case Qt::ToolTipRole:
            return item->toolTip();
        case IconNameRole:
            return item->stateIconName();
        case SelectedRole:
            return item->isSelectedLook() ? 1 : 0;
        case Qt::SizeHintRole:
            return QSize(321, HeaderHeight);
        default:
            return QVariant();
        }
    }
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
        return item->channelText(row);
    case Qt::DecorationRole:
        return iconNamed(item->channelIconName(row));
    case IconNameRole:
        return item->channelIconName(row);
    case SelectedRole:
        return item->currentChannelRow() == row ? 1 : 0;
    case Qt::SizeHintRole:
        return QSize(EntryHeight, EntryHeight);
    default:
        return QVariant();
    }
}
