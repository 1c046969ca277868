#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>

// Base of the client's table models: one object per row, one title per column, and the row
// under the mouse pointer (written by KvTableView) painted with the hover colour.
class KvTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit KvTableModel(QObject *parent = nullptr);

    int hoverRow() const { return m_hoverRow; }
    void setHoverRow(int row) { m_hoverRow = row; }
    static QColor hoverColor() { return QColor(251, 251, 194, 255); }

    QModelIndex index(int row, int column,
                      const QModelIndex &parent = QModelIndex()) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // Answers the background role of the hovered row; derived models add their own roles and
    // fall back to this.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    QObject *rowObject(int row) const;
    const QList<QObject *> &rowObjects() const { return m_rows; }
    const QStringList &titles() const { return m_titles; }

protected:
    // The list of row objects and column titles; derived models fill them inside
    // beginResetModel()/endResetModel() or the row insert/remove brackets.
    QList<QObject *> m_rows;
    QStringList m_titles;
    int m_hoverRow = -1;
};
