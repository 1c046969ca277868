#pragma once

#include "ByteRecord.h"
#include "ParamDlg.h"

#include <QPointer>

#include "CopyWidget.h"
class KvComboBox;
class QLabel;
class QPushButton;
class RecScheduleBox;

// When the device mails for its three event kinds (parameter 528): per channel and weekday
// the hours of kinds 1 and 2, per weekday the device-wide hours of kind 3. The second child of
// the e-mail container; its edits reach the container.
class EmailSchedulePage : public ParamDlg
{
    Q_OBJECT
public:
    enum { ParamId = 528, RecordSize = 3112, MaxChannels = 32, SmallLayoutChannels = 16 };
    enum Kind { Kind1, Kind2, Kind3, KindCount };

    explicit EmailSchedulePage(QWidget *parent = nullptr);

    int queryParam() override { return query(false); }
    int queryDefaultParam() override;
    int setParam() override;
    void initControls() override;

    // The record offset of a mask word: kinds 1 and 2 per channel and weekday slot, kind 3
    // per slot (the channel is ignored); the layout follows the device's channel count.
    static int maskOffset(Kind kind, int channel, int slot, int channelCount);

    KvComboBox *channelCombo() const { return m_pChannel; }
    KvComboBox *weekdayCombo() const { return m_pWeekday; }
    RecScheduleBox *strip(Kind kind) const { return m_pStrips[kind]; }
    QPushButton *returnButton() const { return m_pReturn; }
    QPushButton *channelCopyButton() const { return m_pCopy; }
    QPushButton *weekdayCopyButton() const { return m_pWeekCopy; }
    CopyWidget *copyWindow() const { return m_pCopyWindow; }
    CopyWidget *weekCopyWindow() const { return m_pWeekCopyWindow; }
    const ByteRecord &record() const { return m_record; }

private slots:
    void copyWindows();
    void clickCopyButtonOk();
    void weekCopy();
    void clickWeekCopyButtonOk();
    void doChannelComboBoxChanged();
    void OnCbnSelchangeComboChooseweekday();

private:
    int query(bool defaults);
    void showMasks(int channel, int slot);
    void storeMasks(int channel, int slot);
    quint32 word(Kind kind, int channel, int slot) const;
    void setWord(Kind kind, int channel, int slot, quint32 mask);
    int listedChannel() const;
    int listedSlot() const;

    KvComboBox *m_pChannel = nullptr;
    KvComboBox *m_pWeekday = nullptr;
    QPushButton *m_pCopy = nullptr;
    QPushButton *m_pWeekCopy = nullptr;
    QPushButton *m_pReturn = nullptr;
    RecScheduleBox *m_pStrips[KindCount] = {};
    QLabel *m_pLegends[KindCount] = {};
    QLabel *m_pSwatches[KindCount] = {};
    QPointer<CopyWidget> m_pCopyWindow;
    QPointer<CopyWidget> m_pWeekCopyWindow;
    ByteRecord m_record{RecordSize};
    int m_channels = 0;
    int m_shownChannel = 0;
    int m_shownSlot = 0;
};
