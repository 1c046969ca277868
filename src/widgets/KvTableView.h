#pragma once

#include <QTableView>

class KvTableModel;

// Table view that highlights the row under the pointer through its KvTableModel.
class KvTableView : public QTableView
{
    Q_OBJECT
public:
    explicit KvTableView(QWidget *parent = nullptr);

    int hoverRow() const { return m_hoverRow; }
    void setHoverRow(int row);
    // A new model starts without a highlighted row.
    void setModel(QAbstractItemModel *model) override;

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    KvTableModel *tableModel() const;
    void repaintRow(int row);

    int m_hoverRow = -1;
};
