#pragma once

#include "ByteRecord.h"
#include "CopyWidget.h"
#include "QueriedPage.h"

#include <QPointer>


class KvComboBox;
class QLabel;
class QPushButton;
class QWidget;
class RecScheduleBox;

// The recorder's record schedule (parameter 520): per channel and weekday up to three rows of
// 24 hour buttons (green, yellow, red), or in the channel's second form two rows and two
// per-day choices. The page keeps all 64 records of 732 bytes and sends them in one save.
class SchedulePage : public QueriedPage
{
    Q_OBJECT
public:
    enum { CatalogueIndex = 4, ParamId = 520, RecordSize = 732, MaxRecords = 64 };
    enum Row { Green, Yellow, Red };

    explicit SchedulePage(QWidget *parent = nullptr);
    ~SchedulePage() override;

    int setParam() override;
    void initControls() override;

    RecScheduleBox *strip(Row row) const { return m_pStrips[row]; }
    QWidget *rowWidget(Row row) const { return m_pRows[row]; }
    QWidget *modeRowWidget(int n) const { return m_pModeRows[n]; }
    KvComboBox *channelCombo() const { return m_pChannel; }
    KvComboBox *weekCombo() const { return m_pWeek; }
    KvComboBox *modeCombo() const { return m_pMode; }
    KvComboBox *modeChoice(int n) const { return m_pChoices[n]; }
    QLabel *modeLabel() const { return m_pModeLabel; }
    QPushButton *dayCopyButton() const { return m_pDayCopy; }
    CopyWidget *dayCopyWindow() const { return m_pDayCopyWindow; }
    ByteRecord record(int channel) const;
    int currentMode() const { return m_mode; }

public slots:
    void doChannelComboBoxChanged();
    void doModeComboBoxChanged();
    void doWeekComboBoxChanged();
    void copyWindows();
    void weekCpoyWindows();
    void clickCopyButtonOk() override;
    void clickWeekCopyButtonOk();

private:
    int query(bool defaults) override;
    int offset(int channel, int field) const { return channel * RecordSize + field; }
    void storeDay(int channel, int day);
    void bindDay(int day);
    int firstChoiceValue() const;
    // The channel's record as a Save would send it now.
    QByteArray recordToSend(int channel) const;
    void showDay(int channel, int day);
    void showChannel(int channel, int day, bool storeFirst);
    void arrangeRows(int mode);

    QLabel *m_pModeLabel = nullptr;
    KvComboBox *m_pMode = nullptr;
    KvComboBox *m_pChannel = nullptr;
    KvComboBox *m_pWeek = nullptr;
    QPushButton *m_pDayCopy = nullptr;
    QWidget *m_pRows[3] = {};
    RecScheduleBox *m_pStrips[3] = {};
    QWidget *m_pModeRows[2] = {};
    KvComboBox *m_pChoices[2] = {};
    QPointer<CopyWidget> m_pDayCopyWindow;

    ByteRecord m_block{MaxRecords * RecordSize};
    int m_recordCount = 0;
    int m_channel = 0;
    int m_day = 0;
    int m_mode = 0;
};
