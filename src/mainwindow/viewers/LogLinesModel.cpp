#include "LogLinesModel.h"


LogLinesModel::LogLinesModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

LogLinesModel::~LogLinesModel()
{
    clear();
}

void LogLinesModel::setLines(LogTextRead::Lines lines)
{
    // The text and the rows' starts are two blocks, each of its own mapping when large: what
    // was held goes back to the system at once, in a time that does not grow with the file.
    beginResetModel();
    m_lines = std::move(lines);
    endResetModel();
}

void LogLinesModel::clear()
{
    setLines(LogTextRead::Lines());
}

int LogLinesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_lines.starts.size());
}

QVariant LogLinesModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    return rowText(index.row()).toString();
}

QStringView LogLinesModel::rowText(int row) const
{
    const qsizetype from = m_lines.starts.at(row);
    // Each row but the last ends where the next begins, less its line end.
    const qsizetype to = row + 1 < m_lines.starts.size() ? m_lines.starts.at(row + 1) - 1
                                                          : m_lines.text.size();
    return QStringView(m_lines.text).mid(from, to - from);
}

qsizetype LogLinesModel::offset(int row, int column) const
{
    row = qBound(0, row, rowCount() - 1);
    return m_lines.starts.at(row) + qBound(0, column, int(rowText(row).size()));
}

QString LogLinesModel::textBetween(int fromRow, int fromColumn, int toRow, int toColumn) const
{
    if (m_lines.starts.isEmpty())
        return {};
    qsizetype from = offset(fromRow, fromColumn);
    qsizetype to = offset(toRow, toColumn);
    if (from > to)
        std::swap(from, to);
    return m_lines.text.mid(from, to - from);
}
