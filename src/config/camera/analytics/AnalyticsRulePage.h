#pragma once

#include "CopyWidget.h"
#include "PageInterfaces.h"
#include "PagePreview.h"
#include "ParamDlg.h"

#include <QByteArray>
#include <QPoint>
#include <QPointer>

#include <initializer_list>

class CheckBox;
class ComboBox;
class GroupBox;
class KvComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QPainter;
class QPushButton;
class RecScheduleBox;

// What the analytics rule pages share: one record per channel, fetched and saved whole, with
// the alarm reactions in its first 28 bytes; the channel row and its copy window; the alarm and
// rule panels beside the channel's live video; and the mouse on that video, which each page
// turns into its own rules. A page adds its own controls to the two panels' grids.
class AnalyticsRulePage : public ParamDlg, public PreviewPage
{
    Q_OBJECT
public:
    enum { MaxChannels = 64 };

    // The page's record and the texts of its rule panel.
    struct Layout
    {
        int paramId;
        int recordSize;
        const char *name; // for the channel-count warning
        int infoText;
        int ruleLabels[3]; // number, switch, type
        int typeItems[2];
    };

    ~AnalyticsRulePage() override;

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
    KvComboBox *channelCombo() const { return m_pChannel; }
    GroupBox *enableBox() const { return m_pEnable; }
    ComboBox *ruleCombo() const { return m_pRuleNumber; }
    ComboBox *ruleSwitchCombo() const { return m_pRuleSwitch; }
    ComboBox *ruleTypeCombo() const { return m_pRuleType; }
    RecScheduleBox *alarmOutStrip() const { return m_pAlarmOutStrip; }
    RecScheduleBox *recordStrip() const { return m_pRecordStrip; }
    QPushButton *copyButton() const { return m_pCopy; }
    QPushButton *alarmSetButton() const { return m_pAlarmSet; }
    QPushButton *ruleSetButton() const { return m_pRuleSet; }
    QPushButton *clearButton() const { return m_pClear; }
    CopyWidget *copyWindow() const { return m_pCopyWindow; }
    QWidget *videoPanel() const { return m_pVideo; }
    // The adapter's draw callback: paints the page's rules on every frame.
    static int drawCallback(QPainter *dc, int width, int height, void *user, int left,
                            int top);

public slots:
    void OnComboChannelChanged(int index);
    void OnClickBtnCopy();
    void OnClickCopyButtonOk();
    void OnClickBtnAlarmSet();
    void OnClickBtnRuleSet();
    void OnChkRecordStatusChange();

protected:
    AnalyticsRulePage(const Layout &layout, QWidget *parent);

    bool eventFilter(QObject *watched, QEvent *event) override;

    virtual void loadChannel(int c) = 0;
    virtual void storeChannel(bool clearOthers) = 0;
    virtual void paintOverlay(QPainter *painter) = 0;
    virtual void press(const QPoint &at) = 0;
    virtual void move(const QPoint &at) = 0;
    virtual void release() = 0;
    // The page's combos that a new device starts at their first item, in that order.
    virtual QList<ComboBox *> resetCombos() const = 0;
    // What a page sets up beyond the shared controls for a new device.
    virtual void initPageControls() {}

    // The alarm reactions of channel c into the controls.
    void loadAlarm(const char *r);
    // The alarm reactions out of the controls into the current channel's record, which it
    // returns; with clearOthers the other channels are switched off, as analytics runs on one
    // channel at most: the one saved. Null without a current channel.
    char *storeAlarm(bool clearOthers);
    bool startRulePreview();
    // Analytics runs on one channel at most: the operator switching the shown channel's
    // analytics on switches the others' off with the Save.
    bool saveClearsOthers() const;
    // Binds an input of the alarm or rule panel to its field of the shown channel's record.
    void bindChannelField(QWidget *input, int offset, int width, RecordEdits::Kind kind);
    // The video panel edits the record's rule area: what the operator draws there is kept by
    // a failed Save as every other input's edit is, and goes out whole with the next Save.
    void bindRuleArea(int offset, int width);
    // The operator drew, moved or cleared the channel's rules: the record's rule area.
    void markRulesEdited();
    int sendRecords();
    int recordCount() const;
    char *recordData(int c);

    static ComboBox *textCombo(QWidget *parent, std::initializer_list<int> ids);
    static ComboBox *numberCombo(QWidget *parent);
    static QLabel *label(int id, QWidget *parent);
    static RecScheduleBox *strip(QWidget *parent, int count = 1, bool grid = false);

    const int m_paramId;
    const int m_recordSize;
    const char *const m_name;

    QLabel *m_pChannelLabel = nullptr;
    KvComboBox *m_pChannel = nullptr;
    QPushButton *m_pCopy = nullptr;
    QPushButton *m_pAlarmSet = nullptr;
    QPushButton *m_pRuleSet = nullptr;
    GroupBox *m_pEnable = nullptr;
    QGroupBox *m_pAlarmPanel = nullptr;
    QGridLayout *m_pAlarmGrid = nullptr; // rows from 7 are the page's
    QGroupBox *m_pRulePanel = nullptr;
    QGridLayout *m_pRuleGrid = nullptr; // rows from 3 are the page's
    ComboBox *m_pChoice9 = nullptr;
    ComboBox *m_pChoice10 = nullptr;
    ComboBox *m_pChoice11 = nullptr;
    ComboBox *m_pAlarmOutCombo = nullptr;
    RecScheduleBox *m_pAlarmOutStrip = nullptr;
    RecScheduleBox *m_pRecordStrip = nullptr; // made and placed by the page
    CheckBox *m_pFlags[4] = {};               // bytes 20..23
    ComboBox *m_pChoice27 = nullptr;          // made and placed by the page
    ComboBox *m_pRuleNumber = nullptr;
    ComboBox *m_pRuleSwitch = nullptr;
    ComboBox *m_pRuleType = nullptr;
    QPushButton *m_pClear = nullptr; // placed by the page
    QWidget *m_pVideo = nullptr;
    RecordEdits::Field m_ruleArea;
    QPointer<CopyWidget> m_pCopyWindow;

    QByteArray m_array;
    int m_current = -1;
    int m_alarmOutCount = 0;
    int m_panelWidth = -1;
    int m_panelHeight = -1;
    quint8 m_switchMask = 0;
    quint8 m_typeMask = 0;
    bool m_queryOk = false;

    PagePreview m_preview;
};
