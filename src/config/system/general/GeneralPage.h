#pragma once

#include "GeneralRecord.h"
#include "ParamDlg.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <functional>

class ComboBox;
class DateEdit;
class GroupBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class TimeEdit;

// The device's clock and general settings (parameter 524): device date and time with their
// formats, daylight saving by week or by date, network time with the time zone, and a few
// general choices. The shown clock runs on from the time read, so a save sets the device to
// the running value.
class GeneralPage : public ParamDlg
{
    Q_OBJECT
public:
    enum { CatalogueIndex = 22 };

    explicit GeneralPage(QWidget *parent = nullptr);

    int queryParam() override;
    int queryDefaultParam() override;
    int setParam() override;
    void initControls() override;

    const GeneralRecord &record() const { return m_record; }
    // The shown clock runs on a monotonic clock; tests give it their own.
    void setElapsedSource(std::function<qint64()> elapsedMs);

    DateEdit *dateEdit() const { return m_pDate; }
    TimeEdit *timeEdit() const { return m_pTime; }
    ComboBox *dateFormatCombo() const { return m_pDateFormat; }
    ComboBox *timeFormatCombo() const { return m_pTimeFormat; }
    QLineEdit *regionEdit() const { return m_pRegion; }
    QLineEdit *videoEdit() const { return m_pVideo; }
    QLineEdit *meridiemEdit() const { return m_pMeridiem; }
    ComboBox *choice135Combo() const { return m_pChoice135; }
    ComboBox *choice154Combo() const { return m_pChoice154; }
    QPushButton *pcClockButton() const { return m_pPcClock; }
    GroupBox *dstGroup() const { return m_pDst; }
    ComboBox *dstRuleCombo() const { return m_pRule; }
    QGroupBox *weekRuleGroup() const { return m_pWeekGroup; }
    QGroupBox *dateRuleGroup() const { return m_pDateGroup; }
    // 0..5: start month, week, weekday, end month, week, weekday.
    ComboBox *weekRuleCombo(int k) const { return m_pWeekRule[k]; }
    DateEdit *ruleDateEdit(bool end) const { return end ? m_pEndDate : m_pStartDate; }
    TimeEdit *ruleTimeEdit(bool byDate, bool end) const;
    GroupBox *networkTimeGroup() const { return m_pNtp; }
    ComboBox *serverCombo() const { return m_pServer; }
    ComboBox *zoneCombo() const { return m_pZone; }

public slots:
    void timeAdd();

private slots:
    void OnBnClickedButtonPc();
    void OnCbnSelchangeDstmode();
    void OnBnClickedCheckDst();
    void OnCbnSelchangeTimeformat();
    void OnCbnSelchangeDateformat();
    void OnDtnDatetimechangeTime();
    void clockEdited();

private:
    int query(bool defaults);
    void showRecord();
    void setClock(const QDateTime &deviceClock);
    // The date the date field shows, as the device counts it (Gregorian).
    QDate shownDate() const;
    void bindFields();
    void bindLayoutFields();
    QDateTime shownClock() const;
    // Writes the controls' values into the record's fields.
    void controlsInto(GeneralRecord &record) const;
    bool nvrOrHybrid() const;
    bool ownServerList() const;
    bool trosk() const;
    void buildControls();
    void setRowShown(QLabel *label, QWidget *field, bool shown);
    void showRuleGroup();
    static void fitToText(QLineEdit *edit);

    GeneralRecord m_record;
    // The device clock as read (Gregorian) and the time since, in milliseconds.
    QDateTime m_clockBase;
    QElapsedTimer m_clock;
    std::function<qint64()> m_elapsedMs;
    qint64 m_baseElapsedMs = 0;
    QTimer *m_pTick = nullptr;

    DateEdit *m_pDate = nullptr;
    TimeEdit *m_pTime = nullptr;
    ComboBox *m_pDateFormat = nullptr;
    ComboBox *m_pTimeFormat = nullptr;
    QLineEdit *m_pRegion = nullptr;
    QLineEdit *m_pVideo = nullptr;
    ComboBox *m_pChoice135 = nullptr;
    ComboBox *m_pChoice154 = nullptr;
    ComboBox *m_pChoice1821 = nullptr;
    QLabel *m_pRowLabels[9] = {};
    QLineEdit *m_pMeridiem = nullptr;
    QPushButton *m_pPcClock = nullptr;
    GroupBox *m_pDst = nullptr;
    ComboBox *m_pDstChoice = nullptr;
    ComboBox *m_pRule = nullptr;
    QGroupBox *m_pWeekGroup = nullptr;
    QGroupBox *m_pDateGroup = nullptr;
    ComboBox *m_pWeekRule[6] = {};
    TimeEdit *m_pWeekStartTime = nullptr;
    TimeEdit *m_pWeekEndTime = nullptr;
    DateEdit *m_pStartDate = nullptr;
    DateEdit *m_pEndDate = nullptr;
    TimeEdit *m_pDateStartTime = nullptr;
    TimeEdit *m_pDateEndTime = nullptr;
    GroupBox *m_pNtp = nullptr;
    ComboBox *m_pServer = nullptr;
    ComboBox *m_pZone = nullptr;
};
