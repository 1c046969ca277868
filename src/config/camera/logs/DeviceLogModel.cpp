/*
 * Serves a raw log block to a table view, decoding rows on demand. setBlock stores the block and
 * makes one empty slot per record; rowAt fills a slot at its first use, and data and detailOf read
 * from there. The block, the camera flag and the type texts must change together, since the
 * decoded rows depend on all three.
 */
#include "DeviceLogModel.h"

#include "Model_ServiceLocator.h"

#include <QIcon>

DeviceLogModel::DeviceLogModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_info(iconNamed(QStringLiteral("info")).pixmap(16, 16))
{
}

void DeviceLogModel::setBlock(const QByteArray &block, bool ipCamera,
                              const QStringList &logTypes)
{
    beginResetModel();
    m_block = block;
    m_ipCamera = ipCamera;
    m_logTypes = logTypes;
    // A new vector drops the rows decoded from the previous block. recordCount limits the slots to
    // records that fit in the block.
    m_read = QVector<std::optional<DeviceLogRows::Row>>(
        DeviceLogRows::recordCount(m_block.constData(), int(m_block.size())));
    endResetModel();
}

void DeviceLogModel::setHeaderTexts(const QStringList &texts)
{
    m_headers = texts;
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

// The caller must keep `row` within m_read. The reference holds until the next setBlock.
const DeviceLogRows::Row &DeviceLogModel::rowAt(int row) const
{
    std::optional<DeviceLogRows::Row> &entry = m_read[row];
    if (!entry)
        entry = DeviceLogRows::row(m_block.constData(), int(m_block.size()), row, m_ipCamera,
                                   m_logTypes);
    return *entry;
}

QString DeviceLogModel::detailOf(int row) const
{
    return row >= 0 && row < m_read.size() ? rowAt(row).detail : QString();
}

int DeviceLogModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_read.size());
}

int DeviceLogModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant DeviceLogModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_read.size())
        return {};
    const int column = index.column();
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignHCenter | Qt::AlignVCenter);
    // Answered before any decoding: painting the icon needs no row, only the tool tip does.
    if (column == DetailColumn) {
        if (role == Qt::DecorationRole)
            return m_info;
        if (role == Qt::ToolTipRole)
            return rowAt(index.row()).detail;
        return {};
    }
    if (role != Qt::DisplayRole)
        return {};
    if (column == NumberColumn)
        return QString::number(index.row() + 1);
    const DeviceLogRows::Row &r = rowAt(index.row());
    return column == TimeColumn ? r.time : r.type;
}

QVariant DeviceLogModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Sections without a text fall back to the base class, which numbers them.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0
        && section < m_headers.size())
        return m_headers.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags DeviceLogModel::flags(const QModelIndex &index) const
{
    // Enabled but not selectable, so clicking a row does not highlight it.
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}
