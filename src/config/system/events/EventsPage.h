#pragma once

#include "ByteRecord.h"
#include "ParamDlg.h"

class CheckBox;
class ComboBox;
class GroupBox;
class KvComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
class RecScheduleBox;

// How the device reacts to three kinds of device event (parameter 517, three 32-byte records
// sent together): alarm on or off, the alarm outputs it drives, two choices and two on/off
// reactions. The selector shows one event at a time; its entries run in the opposite order of
// the records.
class EventsPage : public ParamDlg
{
    Q_OBJECT
public:
    enum {
        CatalogueIndex = 28,
        ParamId = 517,
        RecordSize = 32,
        RecordCount = 3,
        MaxOutputs = 16 // the record's room
    };

    explicit EventsPage(QWidget *parent = nullptr);

    int queryParam() override;
    int queryDefaultParam() override;
    int setParam() override;
    void initControls() override;

    // Stores the controls into the shown record when asked, then shows record r (0..2).
    void switchEvent(int record, bool store);

    // The record an entry of the selector shows (2, 1, 0), -1 for other entries.
    static int recordOfEntry(int entry);
    // Row 2: the byte stored for a list index, and the list index of a stored byte (-1 when
    // the value has no entry). Shifted: the edition's values 0, 4, 5, 6.
    static int rowTwoValue(int index, bool shifted);
    static int rowTwoIndex(int value, bool shifted);

    const QByteArray &buffer() const { return m_buffer; }
    int shownRecord() const { return m_shown; }
    int outputCount() const { return m_outputs; }
    KvComboBox *eventCombo() const { return m_pEvent; }
    GroupBox *alarmGroup() const { return m_pAlarm; }
    ComboBox *outputCombo() const { return m_pOutput; }
    RecScheduleBox *outputStrip() const { return m_pStrip; }
    ComboBox *rowTwoCombo() const { return m_pRowTwo; }
    ComboBox *rowThreeCombo() const { return m_pRowThree; }
    CheckBox *checkBox1475() const { return m_pCheck1475; }
    CheckBox *checkBox1476() const { return m_pCheck1476; }

private slots:
    void doChannelComboBoxChanged();
    void OnBnClickedCheckOutput();
    void OnBnClickedCheckAlarm();

private:
    int query(bool defaults);
    bool shiftedValues() const;
    quint8 *recordBytes(int r)
    {
        return reinterpret_cast<quint8 *>(m_buffer.data()) + r * RecordSize;
    }
    void applyRowTwoEnabled();

    QByteArray m_buffer{RecordSize * RecordCount, '\0'};
    int m_outputs = 0;
    int m_shown = 2;
    int m_afterQuery = 2;
    bool m_connected = false;
    KvComboBox *m_pEvent = nullptr;
    QPushButton *m_pCopy = nullptr;
    GroupBox *m_pAlarm = nullptr;
    QGridLayout *m_pGrid = nullptr;
    QLabel *m_pOutputLabel = nullptr;
    ComboBox *m_pOutput = nullptr;
    RecScheduleBox *m_pStrip = nullptr;
    QLabel *m_pRowTwoLabel = nullptr;
    ComboBox *m_pRowTwo = nullptr;
    QLabel *m_pRowThreeLabel = nullptr;
    ComboBox *m_pRowThree = nullptr;
    CheckBox *m_pCheck1475 = nullptr;
    CheckBox *m_pCheck1476 = nullptr;
    CheckBox *m_pCheck1472 = nullptr;
};
