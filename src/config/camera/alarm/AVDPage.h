/*
 * Declares a page that keeps the channels' records as bytes and maps one of them at a time onto
 * its widgets. The private load and store pair moves data between the two, with m_shown naming the
 * record on screen; the public slots call them when the channel changes or settings are copied.
 */
#pragma once

#include "CopyWidget.h"
#include "ParamDlg.h"

#include <QByteArray>
#include <QPointer>

class CheckBox;
class ComboBox;
class GroupBox;
class QComboBox;
class QGridLayout;
class QPushButton;
class RecScheduleBox;
class Slider;

// Abnormal video detection per channel: a switch, a sensitivity, eight detections and what a
// detection sets off (outputs, channels, flags). One channel shown at a time; its settings can
// be copied to other channels before Save.
class AVDPage : public ParamDlg
{
    Q_OBJECT
public:
    enum {
        CatalogueIndex = 31,
        ParamId = 567,
        RecordSize = 40,
        MaxChannels = 64,
        MaxAlarmOutputs = 4
    };

    explicit AVDPage(QWidget *parent = nullptr);

    int queryParam() override;
    int queryDefaultParam() override { return 0; }
    int setParam() override;
    void initControls() override;

    QComboBox *channelCombo() const;
    GroupBox *enableGroup() const { return m_pEnable; }
    Slider *sensitivity() const { return m_pSensitivity; }
    // `bit` must be 0 to 7; the index is not checked.
    CheckBox *detectionBox(int bit) const { return m_pDetect[bit]; }
    ComboBox *alarmOutCombo() const { return m_pAlarmOutCombo; }
    RecScheduleBox *alarmOutStrip() const { return m_pAlarmOutStrip; }
    RecScheduleBox *channelStrip() const { return m_pChannelStrip; }
    QPushButton *copyButton() const { return m_pCopy; }
    // Null while no copy window exists.
    CopyWidget *copyWindow() const { return m_pCopyWindow; }
    QByteArray channelRecord(int channel) const;

public slots:
    void OnComboChannelChanged(int index);
    void OnClickBtnCopy();
    void OnClickCopyButtonOk();
    void OnChkRecordStatusChange();

private:
    void loadChannelRecord();
    void storeChannelRecord();
    int recordCount() const;
    // Does no range check, so callers keep `channel` within 0 to MaxChannels - 1. The pointer goes
    // stale if m_array reallocates.
    char *recordData(int channel) { return m_array.data() + channel * RecordSize; }

    ComboBox *m_pChannel = nullptr;
    QPushButton *m_pCopy = nullptr;
    Slider *m_pSensitivity = nullptr;
    CheckBox *m_pDetect[8] = {};
    QGridLayout *m_pDetectGrid = nullptr;
    GroupBox *m_pEnable = nullptr;
    QGridLayout *m_pEnableGrid = nullptr;
    ComboBox *m_pCombo1477 = nullptr;
    ComboBox *m_pCombo1478 = nullptr;
    ComboBox *m_pCombo1470 = nullptr;
    CheckBox *m_pFlag1472 = nullptr;
    CheckBox *m_pFlag1475 = nullptr;
    CheckBox *m_pFlag1476 = nullptr;
    CheckBox *m_pFlag1469 = nullptr;
    ComboBox *m_pAlarmOutCombo = nullptr;
    RecScheduleBox *m_pAlarmOutStrip = nullptr;
    RecScheduleBox *m_pChannelStrip = nullptr;
    QPointer<CopyWidget> m_pCopyWindow;

    QByteArray m_array;
    // Channel whose values the widgets hold; -1 until a first record is loaded.
    int m_shown = -1;
    // Outputs offered, at most MaxAlarmOutputs; above 1 the strip replaces the list.
    int m_alarmOutputs = 0;
    // Result of the last query; setParam refuses to send while it is false.
    bool m_queryOk = false;
};
