#pragma once

#include "LocalFileSpan.h"
#include "LocalTimeMath.h"

#include <QLabel>
#include <QList>
#include <QRect>
#include <QTime>

// One record time bar: the spans of the files loaded into a playback window on the ruler's
// scale, a white play pointer and, while a double-click drag runs, a red pointer under the
// mouse. The list belongs to the local record tree; the bar only refers to it.
class LocalRecTimeLabel : public QLabel
{
    Q_OBJECT
public:
    static constexpr int kLeftMarginPx = 3;

    explicit LocalRecTimeLabel(QWidget *parent = nullptr);

    QTime timeAtX(int x) const;
    int xForTime(const QTime &t) const;
    // Past midnight: a file that started after 00:01:03 and ends in the first minute of the
    // next day is drawn to 23:59:59.
    static QTime drawnEnd(const QTime &start, const QTime &end);

    void setScale(int stepSecs, const QTime &begin);
    void setDivisionWidth(int widthPx);
    void setRecordTimes(QList<LocalFileSpan *> *list) { m_records = list; update(); }
    QList<LocalFileSpan *> *recordTimes() const { return m_records; }
    void setWindowIndex(int index) { m_windowIndex = index; }
    int windowIndex() const { return m_windowIndex; }
    void setPlayPointer(bool show, bool synchronous);
    bool playPointerShown() const { return m_showPointer; }
    bool isSynchronous() const { return m_synchronous; }
    void setPlayTime(const QTime &t);
    QTime playTime() const { return m_playTime; }
    int playX() const { return m_playX; }
    void setRedPointer(int x, bool show);
    bool redPointerShown() const { return m_showRed; }
    int redPointerX() const { return m_redX; }
    QRect barArea() const { return m_area; }

signals:
    // The time under the mouse over the bar; a null time when the mouse leaves it.
    void mouseMove(QTime dt);
    void SendChangePos(QTime dt, int wndIndex);
    void showSynMouseSignal(int x, bool show);
    void progressBarPress();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    LocalTimeMath::Scale scale() const
    {
        return {m_begin, m_stepSecs, m_divisionPx, kLeftMarginPx};
    }
    bool inside(const QPoint &p) const { return m_area.contains(p); }

    QTime m_begin{12, 0, 0};
    int m_stepSecs = 7200;
    int m_divisionPx = 0;
    QRect m_area;
    bool m_showPointer = false;
    bool m_synchronous = false;
    bool m_pressed = false;
    bool m_showRed = false;
    int m_redX = kLeftMarginPx;
    int m_playX = kLeftMarginPx;
    QTime m_playTime;
    int m_windowIndex = -1;
    QList<LocalFileSpan *> *m_records = nullptr;
};
