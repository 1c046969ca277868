#pragma once

#include "ByteRecord.h"
#include "PageInterfaces.h"
#include "ParamDlg.h"

class ComboBox;
class QLabel;
class QPushButton;
class TimeEdit;

// The device's automatic maintenance reboot (parameter 525): on or off, every day, one weekday
// or one day of the month, at a time, and an optional named entry. The reboot button, after
// the login password is typed again and confirmed, asks the device to reboot at once (test
// 303); the frame shows the outcome.
class MaintainPage : public ParamDlg, public RemoteTestHost
{
    Q_OBJECT
public:
    enum { CatalogueIndex = 29, ParamId = 525, RecordSize = 272, RebootTest = 303 };
    // Where the record keeps the fields the controls edit.
    enum { HourAt = 4, MinuteAt = 5, EnableAt = 8, PeriodAt = 9, DayAt = 10, EntryAt = 11 };

    explicit MaintainPage(QWidget *parent = nullptr);

    int queryParam() override;
    int queryDefaultParam() override;
    int setParam() override;
    void initControls() override;

    // ---- remote test of the frame
    QList<RemoteTestKind> remoteTests() const override;
    QAbstractButton *testButton(RemoteTestKind kind) const override;
    int startRemoteTest(RemoteTestKind kind) override;
    RemoteTestState *remoteTestState(RemoteTestKind kind) override;

    bool plainDay() const;
    ComboBox *enableCombo() const { return m_pEnable; }
    ComboBox *periodCombo() const { return m_pPeriod; }
    ComboBox *dayCombo() const { return m_pDay; }
    ComboBox *meridiemCombo() const { return m_pMeridiem; }
    ComboBox *entryCombo() const { return m_pEntry; }
    TimeEdit *timeEdit() const { return m_pTime; }
    QPushButton *rebootButton() const { return m_pReboot; }
    const ByteRecord &record() const { return m_record; }
    const RemoteTestState &rebootState() const { return m_reboot; }

public slots:
    void disableChose(int position);
    void timeChose(int position);
    void periodPicked(int position);
    int OnBtnInstantReboot();
    void stopRebootTest();

protected:
    void customEvent(QEvent *event) override;

private:
    // The record with the controls' values written in.
    ByteRecord fromControls() const;
    int query(bool defaults);
    static void headerCallback(const void *data, void *user);
    void fillEntries();

    ByteRecord m_record{RecordSize};
    RemoteTestState m_reboot;
    QLabel *m_pEntryLabel = nullptr;
    ComboBox *m_pEnable = nullptr;
    ComboBox *m_pPeriod = nullptr;
    QWidget *m_pDayBox = nullptr;
    ComboBox *m_pDay = nullptr;
    TimeEdit *m_pTime = nullptr;
    ComboBox *m_pMeridiem = nullptr;
    ComboBox *m_pEntry = nullptr;
    QPushButton *m_pReboot = nullptr;
};
