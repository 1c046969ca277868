#pragma once

#include "LogTextRead.h"

#include <QAbstractListModel>

// The rows of the log file the viewer shows, one row a line (or a piece of a long line), held as
// the one text LogTextRead made ready. Taking the rows over or reading one costs the same
// whatever the file's size, and so does letting them go.
class LogLinesModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit LogLinesModel(QObject *parent = nullptr);
    ~LogLinesModel() override;

    // Shows `lines` in place of the rows held, which go to be freed.
    void setLines(LogTextRead::Lines lines);
    // Holds no rows; those held go to be freed.
    void clear();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The text of `row` (0 <= row < rowCount()).
    QStringView rowText(int row) const;
    // The whole text, a line end between rows.
    const QString &text() const { return m_lines.text; }
    // The text from column `fromColumn` of `fromRow` to column `toColumn` of `toRow` (columns
    // in characters, as many as the row has at most), the line ends between rows included.
    QString textBetween(int fromRow, int fromColumn, int toRow, int toColumn) const;
    // The widest row's width in columns (LogTextRead::columns).
    int widestColumns() const { return m_lines.widestColumns; }

private:
    qsizetype offset(int row, int column) const;

    LogTextRead::Lines m_lines;
};
