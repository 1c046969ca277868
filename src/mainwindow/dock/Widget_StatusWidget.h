#pragma once

#include <QModelIndex>
#include <QWidget>

class KVAlarmTableView;
class QStackedWidget;
class QVBoxLayout;
class Widget_StatusBottom;

// The dock's content: the alarm table (page 0) and the event table (page 1) above the filter
// row. A click in the picture column shows the alarm's snapshot, in the record column its
// recording.
class Widget_StatusWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int PictureColumn = 6;
    static constexpr int RecordColumn = 7;

    explicit Widget_StatusWidget(QWidget *parent = nullptr);

    KVAlarmTableView *alarmTable() const { return m_pAlarmTable; }
    KVAlarmTableView *eventTable() const { return m_pEventTable; }
    Widget_StatusBottom *bottom() const { return m_pBottom; }
    QStackedWidget *stack() const { return m_pStack; }
    // The types the three visible filter boxes let through (first 0, second 2, third 1).
    QVector<int> shownTypes() const;

signals:
    void alarmInserted(QObject *alarm);

public slots:
    void setCurrentIndex(int index);
    void setColumnWidth();
    void clicked(const QModelIndex &index);
    void stateChanged(int state);

private:
    void setUpTable(KVAlarmTableView *table);

    QVBoxLayout *m_pLayout = nullptr;
    QStackedWidget *m_pStack = nullptr;
    Widget_StatusBottom *m_pBottom = nullptr;
    KVAlarmTableView *m_pAlarmTable = nullptr;
    KVAlarmTableView *m_pEventTable = nullptr;
};
