#pragma once

#include "LocalTimeMath.h"
#include "RulerLabel.h"

#include <QLabel>
#include <QTime>

#include <functional>

// The time-of-day scale of the local playback time control: twelve divisions whose step zooms
// through six values, moved a division at a time or dragged. Every change of the visible range
// is broadcast so the record time bars draw on the same scale.
class LocalTimeRuler_label : public QLabel
{
    Q_OBJECT
public:
    static constexpr int kDivisions = 12;
    static constexpr int kLeftMarginPx = 18;
    static constexpr int kZoomSteps = 6;
    static int stepOfZoom(int zoomIndex);
    // The zoom index of a step of the table (the nearest coarser one for another step).
    static int zoomOfStep(int stepSecs);
    // The step that shows a span of recordings from start to end.
    static int stepForSpan(const QTime &start, const QTime &end);
    // Where the play span comes from: the earliest start and latest end of the day lists.
    using SpanSource = std::function<void(QTime *start, QTime *end)>;
    static void setSpanSource(SpanSource source);

    explicit LocalTimeRuler_label(QWidget *parent = nullptr);

    QTime timeAtX(int x) const;
    int xForTime(const QTime &t) const;
    void fitToRecords();
    void fitToSpan(const QTime &start, const QTime &end);

    QTime beginTime() const { return m_beginDateTime; }
    QTime centreTime() const { return m_centreTime; }
    QTime hoverTime() const { return m_hoverTime; }
    // The time the red label prints: the play time; a null time while nothing plays, as the
    // time beside the controls, since a red time would pass for a play position.
    QTime labelTime() const { return m_playTime; }
    // The x the red label stands over: the play time's while something plays.
    int labelX() const;
    // The selected window's play time (a null time: nothing plays). The label follows it along
    // the scale; a play time the scale does not show (where the bars draw it: from the left
    // end's time to the end of that day) moves the scale to bring it to the middle, or as near
    // as midnight lets, unless the operator is dragging the scale.
    void showPlayTime(const QTime &t);
    int stepSecs() const { return m_stepSecs; }
    int zoomIndex() const { return m_zoomIndex; }
    int divisionWidthPx() const { return m_divisionPx; }
    // The ticks drawn: the x of the first and how many (the last lies past the right end).
    int firstTickX() const;
    int tickCount() const;
    // The ticks' labels as drawn: whole inside the ruler, so clear of the buttons beside it.
    QList<RulerLabel::TickLabel> tickLabels() const;

public slots:
    void forward();
    void back();
    void zoomout();
    void zoomin();
    void ZoomChange();
    void mouseMoveRes(QTime dt);

signals:
    void ZoomChangeSignal(int timeWidth, QTime beginDateTime);
    void RulerWidthChange(int width);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    LocalTimeMath::Scale scale() const;
    void rangeChanged();
    int firstBoundarySecs() const;

    // A fresh scale shows the whole day, as the bars draw it: from midnight to midnight.
    QTime m_beginDateTime{0, 0, 0};
    int m_stepSecs = 7200;
    int m_divisionPx = 0;
    int m_scalePx = 0;
    int m_zoomIndex = 0;
    QTime m_centreTime{12, 0, 0};
    bool m_pressed = false;
    int m_lastMouseX = 0;
    int m_lastMouseY = 0;
    QTime m_hoverTime;
    QTime m_playTime;
};
