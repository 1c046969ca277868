#pragma once

#include "AnalyticsRulePage.h"
#include "KVInAnalysis.h"

#include <QMutex>
#include <QPoint>

class CheckBox;
class ComboBox;
class QLabel;

// Object-status-change rules per channel (parameter 568: 64 records of 296 bytes): the alarm
// reactions and eight rules of up to four rectangles each, drawn with the mouse over the
// channel's live video. The draw callback reads the areas under the area mutex and the
// rectangle being dragged under the band mutex; the GUI thread takes them for every change.
class OSCPage : public AnalyticsRulePage
{
    Q_OBJECT
public:
    enum {
        CatalogueIndex = 32,
        ParamId = 568,
        RecordSize = 296,
        RuleCount = 8,
        AreaCount = 4
    };

    explicit OSCPage(QWidget *parent = nullptr);

    int queryParam() override;
    int setParam() override;

    // ---- what tests and the overlay read
    AnalysisArea area(int rule, int index) const;
    quint8 presentMask(int rule) const;
    quint8 selectedMask(int rule) const;
    quint8 enableMask(int rule) const;
    ComboBox *sceneCombo() const { return m_pAlarmScene; }
    ComboBox *ruleSceneCombo() const { return m_pRuleScene; }
    CheckBox *areaBox(int index) const { return m_pAreaBoxes[index]; }
    void drawAreas(QPainter *painter);

public slots:
    void OnComboRuleNumberChanged(int index);
    void OnComboRuleSwitchChanged(int index);
    void OnComboRuleTypeChanged(int index);
    void OnComboSceneChanged(int index);
    void OnClickBtnClear();
    void onAreaClicked();

protected:
    void loadChannel(int c) override;
    void storeChannel(bool clearOthers) override;
    void paintOverlay(QPainter *painter) override { drawAreas(painter); }
    void press(const QPoint &at) override;
    void move(const QPoint &at) override;
    void release() override;
    QList<ComboBox *> resetCombos() const override;
    void initPageControls() override;

private:
    quint8 areaBoxBits() const;
    void setAreaBoxes(quint8 bits);

    ComboBox *m_pAlarmScene = nullptr;
    ComboBox *m_pRuleScene = nullptr;
    QLabel *m_pAlarmSceneLabel = nullptr;
    QLabel *m_pRuleSceneLabel = nullptr;
    CheckBox *m_pAreaBoxes[AreaCount] = {};

    int m_rule = 0;
    quint8 m_sceneMask = 0;

    mutable QMutex m_areaMutex;
    quint8 m_present[RuleCount] = {};
    quint8 m_enabled[RuleCount] = {};
    quint8 m_selected[RuleCount] = {};
    AnalysisArea m_areas[RuleCount * AreaCount];
    // The areas as loaded from the shown channel's record: only a changed one is written back
    // (the panel's rounding, and an all-zero area shown as none, would change the others).
    AnalysisArea m_loadedAreas[RuleCount * AreaCount];

    mutable QMutex m_bandMutex;
    QPoint m_bandStart;
    QPoint m_bandCurrent;
    bool m_drawing = false;
    bool m_moved = false;
    bool m_modifiedPosted = false;
};
