/*
 * Serves a flat table whose row count is the number of row objects and whose column count is the
 * number of titles. Every valid index carries its row's object as internal pointer. Cell texts are
 * left to derived models, since data answers only the hover background.
 */
#include "KvTableModel.h"

#include <QBrush>

KvTableModel::KvTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

QModelIndex KvTableModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return QModelIndex();
    // Indexes compare by this pointer too, so an index made before the row's object was replaced
    // no longer equals a new one.
    return createIndex(row, column, m_rows.at(row));
}

int KvTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int KvTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_titles.size());
}

QVariant KvTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section >= 0
        && section < m_titles.size())
        return m_titles.at(section);
    return QVariant();
}

QVariant KvTableModel::data(const QModelIndex &index, int role) const
{
    // A hover row of -1 matches no valid index, so nothing is coloured.
    if (index.isValid() && role == Qt::BackgroundRole && index.row() == m_hoverRow)
        return QBrush(hoverColor(), Qt::SolidPattern);
    return QVariant();
}

QObject *KvTableModel::rowObject(int row) const
{
    return (row >= 0 && row < m_rows.size()) ? m_rows.at(row) : nullptr;
}
