/*
 * Declares the month calendar and the plain date it converts to. The shown month and the selected
 * day are separate states: navigation changes the first alone, a pick changes both.
 */
#pragma once

#include <QDate>
#include <QFrame>
#include <QList>
#include <QStringList>

class KvCalendarButton;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;
class QWidget;

// Date in the Solar Hijri calendar (arithmetic approximation of the Gregorian date).
struct KvPersianDate
{
    int year = 0;
    int month = 0;
    int day = 0;
    QString toString() const;
};

// The small month calendar: 42 consecutive days, Sunday first, navigation within 2000-2036, and
// days the owner marks as holding recordings.
class KvCalendar : public QFrame
{
    Q_OBJECT
public:
    static constexpr int ButtonCount = 42;
    static constexpr int FirstYear = 2000;
    static constexpr int LastYear = 2036;

    explicit KvCalendar(const QDate &date, QWidget *parent = nullptr);

    // The shown month (its first day).
    QDate currentDate() const { return m_curDate; }
    QDate firstSelectedDate() const;
    void setSelectedDate(const QDate &date);
    void markDate(const QDate &date);
    void clearMarks();

    // Null for an index outside 0 to 41.
    KvCalendarButton *dayButton(int index) const { return m_buttons.value(index); }
    QString monthLabelText() const;
    QString yearLabelText() const;
    QLabel *persianLabel() const { return m_pPersian; }

    static KvPersianDate toPersian(const QDate &date);

public slots:
    void backTOLastMonth();
    void forwordToMonth();
    void backTolastyear();
    void forwordToyear();
    void currentDateChanged();

signals:
    // Emitted at the end of each rebuild, after navigation and after a pick, even when the month
    // stays the same; currentDate and the buttons are up to date by then.
    void dateChanged();

private:
    void setupForm();
    void rebuild(const QDate &date);
    void fillSelected(int buttonIndex, const QDate &date);
    void fillDay(int buttonIndex, const QDate &date, int style);

    QFrame *m_pTitle = nullptr;
    QToolButton *m_pBtnMonthBack = nullptr;
    QToolButton *m_pBtnMonthForward = nullptr;
    QToolButton *m_pBtnYearBack = nullptr;
    QToolButton *m_pBtnYearForward = nullptr;
    QLabel *m_pMonthLabel = nullptr;
    QLabel *m_pYearLabel = nullptr;
    QLabel *m_pPersian = nullptr;
    QFrame *m_pWeekFrame = nullptr;
    QList<QLabel *> m_weekLabels;
    QGridLayout *m_pGrid = nullptr;

    QStringList m_monthNames;
    QDate m_curDate;
    int m_firstWeekday = 1;
    // Holds one date: the constructor adds it and setSelectedDate replaces it.
    QList<QDate> m_selected;
    // Children of the calendar in grid order, left to right, then down.
    QList<KvCalendarButton *> m_buttons;
};
