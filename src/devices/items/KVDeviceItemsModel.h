#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QList>

class Widget_Device_Item;

// The device item list as a two-level model: one top row per item (its header row) and under
// it one row per channel entry. It holds the items in list order and reads everything it shows
// from them when a row is asked for, so a list of thousands of channels costs only the rows in
// view.
class KVDeviceItemsModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum Role {
        // Header rows: 1 while the item is selected as a whole; channel rows: 1 for the
        // item's current entry.
        SelectedRole = Qt::UserRole + 40,
        // The icon's name: "device", "device-logout", "device-offline", "channel" or
        // "channel-disconnect".
        IconNameRole,
    };
    enum { HeaderHeight = 32, EntryHeight = 20 };

    explicit KVDeviceItemsModel(QObject *parent = nullptr);

    const QList<Widget_Device_Item *> &items() const { return m_items; }
    void appendItems(const QList<Widget_Device_Item *> &items);
    void removeItem(Widget_Device_Item *item);
    // Takes every item out (the caller disposes of them).
    void clear();
    // Changes how many channel entries the item shows, announcing the rows that come or go.
    void setChannelRows(Widget_Device_Item *item, int rows);

    QModelIndex indexOf(const Widget_Device_Item *item) const;
    // The item a row belongs to (its header row or one of its channel rows).
    Widget_Device_Item *itemAt(const QModelIndex &index) const;
    static bool isChannelRow(const QModelIndex &index);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    void itemChanged(Widget_Device_Item *item);
    int rowOf(const Widget_Device_Item *item) const;

    QList<Widget_Device_Item *> m_items;
    // Each item's row, made again after rows come or go: a channel row's parent is asked for
    // often while the view lays out and draws.
    mutable QHash<const Widget_Device_Item *, int> m_rows;
    mutable bool m_rowsValid = false;
};
