#pragma once

#include <QBitArray>
#include <QColor>
#include <QFrame>

class RecScheduleBoard;

// A day strip with its hour scale painted above it: a short tick every half hour, a long one
// and a label every two hours.
class RecScheduleWidget : public QFrame
{
    Q_OBJECT
public:
    explicit RecScheduleWidget(QWidget *parent = nullptr);

    void setSchedule(const QBitArray &bits);
    QBitArray schedule() const;
    RecScheduleBoard *board() const { return m_pBoard; }

public slots:
    void doRefreshSchedule();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    RecScheduleBoard *m_pBoard = nullptr;
    QColor m_labelColor{0, 0, 0};
};
