#pragma once

#include <QBitArray>
#include <QFrame>

class RecScheduleWidget;

// One week row of the schedule editor. Its disabled flag is what the editor stores: only rows
// whose flag is clear are saved. Locking greys the row for a user who may not edit schedules
// without touching that flag, so a later save by someone allowed keeps the row.
class Widget_RecordSche_time : public QFrame
{
    Q_OBJECT
public:
    explicit Widget_RecordSche_time(QWidget *parent = nullptr);

    void setRowDisabled(bool disabled);
    bool isRowDisabled() const { return m_disabled; }
    void setLocked(bool locked);
    bool isLocked() const { return m_locked; }

    void setSchedule(const QBitArray &bits);
    void clearSchedule();
    QBitArray schedule() const;
    RecScheduleWidget *scheduleWidget() const { return m_pFrame; }

private:
    void applyEnabled();

    RecScheduleWidget *m_pFrame = nullptr;
    bool m_disabled = false;
    bool m_locked = false;
};
