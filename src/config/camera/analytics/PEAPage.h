#pragma once

#include "CopyWidget.h"
#include "KVInAnalysis.h"
#include "PageInterfaces.h"
#include "PagePreview.h"
#include "ParamDlg.h"

#include <QMap>
#include <QMutex>
#include <QPoint>
#include <QPointer>

class CheckBox;
class ComboBox;
class GroupBox;
class KvComboBox;
class QGroupBox;
class QPushButton;
class RecScheduleBox;

// Perimeter and line-crossing rules per channel (parameter 566: 64 records of 288 bytes):
// the alarm reactions, four rules, and the rules drawn with the mouse over the channel's live
// video. The adapter's draw callback reads the rule tables and masks under their mutexes;
// the GUI thread takes the same mutexes for every change (line before perimeter).
class PEAPage : public ParamDlg, public PreviewPage
{
    Q_OBJECT
public:
    enum {
        CatalogueIndex = 30,
        ParamId = 566,
        RecordSize = 288,
        MaxChannels = 64,
        RuleCount = 4
    };

    explicit PEAPage(QWidget *parent = nullptr);
    ~PEAPage() override;

    int queryParam() override;
    int queryDefaultParam() override { return 0; }
    int setParam() override;
    void initControls() override;

    bool previewRunning() const override { return m_preview.running(); }
    void startPreview() override;
    void stopPreview() override;

    // ---- what tests and the overlay read
    QByteArray channelRecord(int channel) const;
    int currentChannel() const { return m_current; }
    int unsetPoint() const { return m_unsetPoint; }
    QMap<int, AnalysisLine> lines() const;
    QMap<int, AnalysisPerimeter> perimeters() const;
    quint8 selectedRules() const;
    quint8 drawnRules() const { return m_drawn; }
    KvComboBox *channelCombo() const { return m_pChannel; }
    GroupBox *enableBox() const { return m_pEnable; }
    ComboBox *ruleCombo() const { return m_pRuleNumber; }
    ComboBox *ruleSwitchCombo() const { return m_pRuleSwitch; }
    ComboBox *ruleTypeCombo() const { return m_pRuleType; }
    ComboBox *twoWayCombo() const { return m_pTwoWay; }
    RecScheduleBox *alarmOutStrip() const { return m_pAlarmOutStrip; }
    RecScheduleBox *recordStrip() const { return m_pRecordStrip; }
    QPushButton *copyButton() const { return m_pCopy; }
    CopyWidget *copyWindow() const { return m_pCopyWindow; }
    QWidget *videoPanel() const { return m_pVideo; }
    // Paints the rules as the draw callback does, for every frame.
    void drawRules(QPainter *painter);
    static int drawCallback(QPainter *dc, int width, int height, void *user, int left,
                            int top);

public slots:
    void OnComboChannelChanged(int index);
    void OnComboRuleNumberChanged(int index);
    void OnComboRuleSwitchChanged(int index);
    void OnComboRuleTypeChanged(int index);
    void OnComboTwoWayChanged(int index);
    void OnClickBtnCopy();
    void OnClickCopyButtonOk();
    void OnClickBtnClear();
    void OnClickBtnAlarmSet();
    void OnClickBtnRuleSet();
    void OnChkRecordStatusChange();
    void PointRotate(short x, short y, short x0, short y0, double JiaoDu, int *x1, int *y1);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void loadChannel(int c);
    void storeChannel(bool clearOthers);
    void press(const QPoint &at);
    void move(const QPoint &at);
    void release();
    void addPerimeterPoint(int rule, const QPoint &at);
    int lowestUndrawn() const;
    void postModifiedOnce();
    int recordCount() const;
    char *recordData(int c);
    QPoint recorded(const QPoint &at) const;

    KvComboBox *m_pChannel = nullptr;
    QPushButton *m_pCopy = nullptr;
    GroupBox *m_pEnable = nullptr;
    QGroupBox *m_pAlarmPanel = nullptr;
    QGroupBox *m_pRulePanel = nullptr;
    ComboBox *m_pChoice9 = nullptr;
    ComboBox *m_pChoice10 = nullptr;
    ComboBox *m_pChoice11 = nullptr;
    ComboBox *m_pAlarmOutCombo = nullptr;
    RecScheduleBox *m_pAlarmOutStrip = nullptr;
    RecScheduleBox *m_pRecordStrip = nullptr;
    CheckBox *m_pFlags[4] = {}; // bytes 20..23
    ComboBox *m_pChoice27 = nullptr;
    ComboBox *m_pChoice28 = nullptr;
    ComboBox *m_pRuleNumber = nullptr;
    ComboBox *m_pRuleSwitch = nullptr;
    ComboBox *m_pRuleType = nullptr;
    ComboBox *m_pTwoWay = nullptr;
    QPushButton *m_pClear = nullptr;
    QWidget *m_pVideo = nullptr;
    QPointer<CopyWidget> m_pCopyWindow;

    QByteArray m_array;
    int m_current = -1;
    int m_unsetPoint = -1;
    int m_alarmOutCount = 0;
    int m_panelWidth = 375;
    int m_panelHeight = 300;
    quint8 m_switchMask = 0;
    quint8 m_typeMask = 0;
    bool m_modifiedPosted = false;
    bool m_queryOk = false;

    // The draw callback's side of the state.
    mutable QMutex m_maskMutex; // two-way and selected masks
    quint8 m_twoWayMask = 0;
    quint8 m_selected = 0;
    mutable QMutex m_lineMutex;
    QMap<int, AnalysisLine> m_lines;
    mutable QMutex m_perimeterMutex;
    QMap<int, AnalysisPerimeter> m_perimeters;

    // Editing.
    quint8 m_drawn = 0;
    quint8 m_pointMask = 0;
    bool m_bRecordFirstPoint = true;
    bool m_recording = false;
    bool m_moved = false;
    QPoint m_first;
    QPoint m_point;

    PagePreview m_preview;
};
