#pragma once

#include "DeviceLogRows.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QPixmap>
#include <QStringList>
#include <QVector>

#include <optional>

// The rows of a device log result for a table view: number, time, type and an icon whose tool
// tip carries the entry's details. The result block is kept as it came and a row is read from
// it only when the view asks for it, so a block of 4,000 records fills the table at once and
// costs no widget per row.
class DeviceLogModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { NumberColumn, TimeColumn, TypeColumn, DetailColumn, ColumnCount };

    explicit DeviceLogModel(QObject *parent = nullptr);

    // Replaces the rows with those of a result block; `logTypes` holds the 74 log-type texts.
    void setBlock(const QByteArray &block, bool ipCamera, const QStringList &logTypes);
    void setHeaderTexts(const QStringList &texts);
    // The detail lines of a row, or "No Info"; empty outside the rows.
    QString detailOf(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    const DeviceLogRows::Row &rowAt(int row) const;

    QByteArray m_block;
    bool m_ipCamera = false;
    QStringList m_logTypes;
    QStringList m_headers;
    // One entry per row of the block, filled when the row is first asked for: a view reads
    // the few it shows and re-reads them often.
    mutable QVector<std::optional<DeviceLogRows::Row>> m_read;
    QPixmap m_info;
};
