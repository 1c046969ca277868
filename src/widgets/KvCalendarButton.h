#pragma once

#include <QDate>
#include <QPushButton>

class KvCalendar;

// One day of the month calendar's 6 x 7 grid; a marked day carries an orange corner triangle.
class KvCalendarButton : public QPushButton
{
    Q_OBJECT
public:
    enum StyleState { NoStyle = -1, Weekday = 0, Weekend = 1, Selected = 2, OtherMonth = 3 };

    KvCalendarButton(int index, KvCalendar *owner);

    int index() const { return m_index; }
    QDate date() const { return m_date; }
    void setDate(const QDate &date);
    int styleState() const { return m_styleState; }
    // Applies the style sheet of the state only when it differs from the one applied last.
    void setStyleState(int state);
    bool isMarked() const { return m_marked; }
    void setMarked(bool marked);

    static QString styleSheetFor(int state);

    bool m_filled = false;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_index = 0;
    KvCalendar *m_pOwner = nullptr;
    QDate m_date;
    int m_styleState = NoStyle;
    bool m_marked = false;
};
