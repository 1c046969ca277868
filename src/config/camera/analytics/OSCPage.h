#pragma once

#include "CopyWidget.h"
#include "KVInAnalysis.h"
#include "PageInterfaces.h"
#include "PagePreview.h"
#include "ParamDlg.h"

#include <QMutex>
#include <QPoint>
#include <QPointer>

class CheckBox;
class ComboBox;
class GroupBox;
class KvComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class RecScheduleBox;

// Object-status-change rules per channel (parameter 568: 64 records of 296 bytes): the alarm
// reactions and eight rules of up to four rectangles each, drawn with the mouse over the
// channel's live video. The draw callback reads the areas under the area mutex and the
// rectangle being dragged under the band mutex; the GUI thread takes them for every change.
class OSCPage : public ParamDlg, public PreviewPage
{
    Q_OBJECT
public:
    enum {
        CatalogueIndex = 32,
        ParamId = 568,
        RecordSize = 296,
        MaxChannels = 64,
        RuleCount = 8,
        AreaCount = 4
    };

    explicit OSCPage(QWidget *parent = nullptr);
    ~OSCPage() override;

    int queryParam() override;
    int queryDefaultParam() override { return 0; }
    int setParam() override;
    void initControls() override;

    bool previewRunning() const override { return m_preview.running(); }
    void startPreview() override;
    void stopPreview() override;

    // ---- what tests and the overlay read
    QByteArray channelRecord(int channel) const;
    AnalysisArea area(int rule, int index) const;
    quint8 presentMask(int rule) const;
    quint8 selectedMask(int rule) const;
    quint8 enableMask(int rule) const;
    KvComboBox *channelCombo() const { return m_pChannel; }
    GroupBox *enableBox() const { return m_pEnable; }
    ComboBox *ruleCombo() const { return m_pRuleNumber; }
    ComboBox *sceneCombo() const { return m_pAlarmScene; }
    ComboBox *ruleSceneCombo() const { return m_pRuleScene; }
    CheckBox *areaBox(int index) const { return m_pAreaBoxes[index]; }
    QPushButton *copyButton() const { return m_pCopy; }
    CopyWidget *copyWindow() const { return m_pCopyWindow; }
    QWidget *videoPanel() const { return m_pVideo; }
    void drawAreas(QPainter *painter);
    static int drawCallback(QPainter *dc, int width, int height, void *user, int left,
                            int top);

public slots:
    void OnComboChannelChanged(int index);
    void OnComboRuleNumberChanged(int index);
    void OnComboRuleSwitchChanged(int index);
    void OnComboRuleTypeChanged(int index);
    void OnComboSceneChanged(int index);
    void OnClickBtnCopy();
    void OnClickCopyButtonOk();
    void OnClickBtnClear();
    void OnClickBtnAlarmSet();
    void OnClickBtnRuleSet();
    void OnChkRecordStatusChange();
    void onAreaClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void loadChannel(int c);
    void storeChannel(bool clearOthers);
    void press(const QPoint &at);
    void move(const QPoint &at);
    void release();
    int recordCount() const;
    char *recordData(int c);
    quint8 areaBoxBits() const;
    void setAreaBoxes(quint8 bits);

    KvComboBox *m_pChannel = nullptr;
    QLabel *m_pChannelLabel = nullptr;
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
    ComboBox *m_pAlarmScene = nullptr;
    ComboBox *m_pRuleNumber = nullptr;
    ComboBox *m_pRuleSwitch = nullptr;
    ComboBox *m_pRuleType = nullptr;
    ComboBox *m_pRuleScene = nullptr;
    QLabel *m_pRuleSceneLabel = nullptr;
    CheckBox *m_pAreaBoxes[AreaCount] = {};
    QPushButton *m_pClear = nullptr;
    QWidget *m_pVideo = nullptr;
    QPointer<CopyWidget> m_pCopyWindow;

    QByteArray m_array;
    int m_current = -1;
    int m_rule = 0;
    int m_alarmOutCount = 0;
    int m_panelWidth = -1;
    int m_panelHeight = -1;
    quint8 m_switchMask = 0;
    quint8 m_typeMask = 0;
    quint8 m_sceneMask = 0;
    bool m_queryOk = false;

    mutable QMutex m_areaMutex;
    quint8 m_present[RuleCount] = {};
    quint8 m_enabled[RuleCount] = {};
    quint8 m_selected[RuleCount] = {};
    AnalysisArea m_areas[RuleCount * AreaCount];

    mutable QMutex m_bandMutex;
    QPoint m_bandStart;
    QPoint m_bandCurrent;
    bool m_drawing = false;
    bool m_moved = false;
    bool m_modifiedPosted = false;

    PagePreview m_preview;
};
