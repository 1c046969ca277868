#pragma once

#include "AnalyticsRulePage.h"
#include "KVInAnalysis.h"

#include <QMap>
#include <QMutex>
#include <QPoint>

class ComboBox;

// Perimeter and line-crossing rules per channel (parameter 566: 64 records of 288 bytes):
// the alarm reactions, four rules, and the rules drawn with the mouse over the channel's live
// video. The adapter's draw callback reads the rule tables and masks under their mutexes;
// the GUI thread takes the same mutexes for every change (line before perimeter).
class PEAPage : public AnalyticsRulePage
{
    Q_OBJECT
public:
    enum {
        CatalogueIndex = 30,
        ParamId = 566,
        RecordSize = 288,
        RuleCount = 4
    };

    explicit PEAPage(QWidget *parent = nullptr);

    int queryParam() override;
    int setParam() override;
    void startPreview() override;
    void stopPreview() override;

    // ---- what tests and the overlay read
    int unsetPoint() const { return m_unsetPoint; }
    QMap<int, AnalysisLine> lines() const;
    QMap<int, AnalysisPerimeter> perimeters() const;
    quint8 selectedRules() const;
    quint8 drawnRules() const { return m_drawn; }
    ComboBox *twoWayCombo() const { return m_pTwoWay; }
    // Paints the rules as the draw callback does, for every frame.
    void drawRules(QPainter *painter);

public slots:
    void OnComboRuleNumberChanged(int index);
    void OnComboRuleSwitchChanged(int index);
    void OnComboRuleTypeChanged(int index);
    void OnComboTwoWayChanged(int index);
    void OnClickBtnClear();
    void PointRotate(short x, short y, short x0, short y0, double JiaoDu, int *x1, int *y1);

protected:
    void loadChannel(int c) override;
    void storeChannel(bool clearOthers) override;
    void paintOverlay(QPainter *painter) override { drawRules(painter); }
    void press(const QPoint &at) override;
    void move(const QPoint &at) override;
    void release() override;
    QList<ComboBox *> resetCombos() const override;
    void initPageControls() override;

private:
    void addPerimeterPoint(int rule, const QPoint &at);
    int lowestUndrawn() const;
    void postModifiedOnce();
    QPoint recorded(const QPoint &at) const;

    ComboBox *m_pChoice28 = nullptr;
    ComboBox *m_pTwoWay = nullptr;

    int m_unsetPoint = -1;
    bool m_modifiedPosted = false;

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
};
