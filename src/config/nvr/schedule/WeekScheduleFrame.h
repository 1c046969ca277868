#pragma once

#include <QFrame>
#include <QStringList>

class WeekScheduleBoard;

// The frame around a week schedule board: the hour scale along the top, the weekday names down
// the left (30-pixel margins) and the board in the rest. Pages talk to the board through it.
class WeekScheduleFrame : public QFrame
{
public:
    enum { Margin = 30, PageWidth = 550, PageHeight = 300 };

    // Each forwards to the board (nothing without one).
    void setScheduleData(unsigned char *weekMap);
    void setRecordType(int type);
    void setModified(bool reported);

    WeekScheduleBoard *board() const { return m_board; }
    float labelCellWidth() const { return m_labelCellWidth; }
    float labelRowHeight() const { return m_labelRowHeight; }

protected:
    explicit WeekScheduleFrame(QWidget *parent);
    // Puts the board (a child of this frame) alone into the frame's layout.
    void install(WeekScheduleBoard *board);

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    WeekScheduleBoard *m_board = nullptr;
    float m_labelCellWidth = 0;
    float m_labelRowHeight = 0;
    QStringList m_weekdays;
};
