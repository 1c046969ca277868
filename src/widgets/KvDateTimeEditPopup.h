#pragma once

#include <QDateTime>
#include <QFrame>

class KvCalendar;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTimeEdit;
class QVBoxLayout;

// The popup of KvDateTimeEdit: a month calendar, the 48 half hours of the day and a time field.
class KvDateTimeEditPopup : public QFrame
{
    Q_OBJECT
public:
    explicit KvDateTimeEditPopup(QWidget *parent = nullptr);

    void setDateTime(const QDateTime &dateTime);
    // When the popup was last hidden; null before the first hide.
    QDateTime hideTime() const { return m_hideTime; }
    void setHideTime(const QDateTime &time) { m_hideTime = time; }

    KvCalendar *calendar() const { return m_pCalendar; }
    QListWidget *timeList() const { return m_pTimeList; }
    QTimeEdit *timeEdit() const { return m_pTimeEdit; }
    QPushButton *confirmButton() const { return m_pBtnYes; }

signals:
    void currentDateTimeChanged(const QDateTime &dateTime);

public slots:
    void currentItemChanged(QListWidgetItem *current, QListWidgetItem *previous);
    void yesResponse();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    KvCalendar *m_pCalendar = nullptr;
    QLabel *m_pTitle = nullptr;
    QListWidget *m_pTimeList = nullptr;
    QTimeEdit *m_pTimeEdit = nullptr;
    QFrame *m_pTimeFrame = nullptr;
    QPushButton *m_pBtnYes = nullptr;
    QVBoxLayout *m_pMainLayout = nullptr;
    QHBoxLayout *m_pTopLayout = nullptr;
    QVBoxLayout *m_pTimeLayout = nullptr;
    QHBoxLayout *m_pBottomLayout = nullptr;
    QDateTime m_hideTime;
};
