#pragma once

#include <QFrame>

class QLabel;

// Today's date at the left end of the live page's bottom bar, checked every second.
class Widget_MainView_Date : public QFrame
{
    Q_OBJECT
public:
    explicit Widget_MainView_Date(QWidget *parent = nullptr);

    QLabel *yearLabel() const { return m_year; }
    QLabel *monthLabel() const { return m_month; }
    QLabel *dayLabel() const { return m_day; }
    QLabel *weekLabel() const { return m_week; }

    // The labels' texts for a date.
    void showDate(const QDate &date);

public slots:
    void doCheckDate();

private:
    QLabel *m_year = nullptr;
    QLabel *m_month = nullptr;
    QLabel *m_day = nullptr;
    QLabel *m_week = nullptr;
};
