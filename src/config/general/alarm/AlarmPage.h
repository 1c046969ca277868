#pragma once

#include "CopyWidget.h"
#include "ParamDlg.h"

#include <QPointer>

class CheckBox;
class ComboBox;
class KvComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class RecScheduleBox;

// The device's alarm inputs (parameter 518): one 72-byte record per entry saying what kind of
// sensor it is and what an alarm on it triggers. One input is shown at a time; all records go
// back in one save.
class AlarmPage : public ParamDlg
{
    Q_OBJECT
public:
    enum { CatalogueIndex = 16, ParamId = 518, RecordSize = 72, MaxRecords = 64 };

    explicit AlarmPage(QWidget *parent = nullptr);
    ~AlarmPage() override;

    int queryParam() override;
    int queryDefaultParam() override;
    int setParam() override;
    void initControls() override;

    // Device type 0 in the Jorn or Havisk edition: the buzzer-time list and the longer lists.
    static bool extendedLayout(int type, bool jorn, bool havisk);
    // Option 1478 stored as k + 3: Jorn with any type, Havisk except on NVRs.
    static bool extendedCoding(int type, bool jorn, bool havisk);

    KvComboBox *inputCombo() const { return m_pInput; }
    ComboBox *typeCombo() const { return m_pType; }
    ComboBox *option1478() const { return m_pOption1478; }
    ComboBox *buzzerCombo() const { return m_pBuzzerTime; }
    CheckBox *outputBox() const { return m_pOutputBox; }
    RecScheduleBox *outputStrip() const { return m_pStrip; }
    CheckBox *recordBox() const { return m_pRecordBox; }
    CheckBox *allBox() const { return m_pAll; }
    CheckBox *channelBox(int i) const { return m_pChannels[i]; }
    QPushButton *copyButton() const { return m_pCopy; }
    CopyWidget *copyWindow() const { return m_pCopyWindow; }
    const QByteArray &records() const { return m_block; }
    int shownInput() const { return m_shown; }

private slots:
    void OnCbnSelchangeComboCh();
    void OnBnClickedCheckAll();
    void OnBnClickedButtonCopy();
    void clickCopyButtonOk();
    void OnBnClickedCheckRec();
    void OnBnClickedCheckCh1();

private:
    int query(bool defaults);
    quint8 *record(int index);
    void storeShown();
    void show(int index, bool storeFirst);
    int cappedCount() const;
    // Records read and written: one per channel or per alarm input, whichever is more.
    int recordCount() const;

    int m_type = 0;
    int m_inputs = 0;
    int m_outputs = 0;
    int m_shown = -1;
    bool m_layout = false;
    bool m_coding = false;
    bool m_initialised = false;
    QByteArray m_block;

    KvComboBox *m_pInput = nullptr;
    QPushButton *m_pCopy = nullptr;
    QPointer<CopyWidget> m_pCopyWindow;
    QGridLayout *m_pGrid = nullptr;
    ComboBox *m_pType = nullptr;
    QLabel *m_pLabel1478 = nullptr;
    ComboBox *m_pOption1478 = nullptr;
    QLabel *m_pLabel1477 = nullptr;
    ComboBox *m_pOption1477 = nullptr;
    CheckBox *m_pBox1475 = nullptr;
    CheckBox *m_pBox1476 = nullptr;
    CheckBox *m_pBuzzer = nullptr;
    QLabel *m_pBuzzerLabel = nullptr;
    ComboBox *m_pBuzzerTime = nullptr;
    CheckBox *m_pOutputBox = nullptr;
    QLabel *m_pOutputLabel = nullptr;
    RecScheduleBox *m_pStrip = nullptr;
    QGroupBox *m_pRecordGroup = nullptr;
    CheckBox *m_pRecordBox = nullptr;
    ComboBox *m_pRecordList = nullptr;
    CheckBox *m_pAll = nullptr;
    QGroupBox *m_pChannelGroup = nullptr;
    CheckBox *m_pChannels[MaxRecords] = {};
};
