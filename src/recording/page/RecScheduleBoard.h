#pragma once

#include <QBitArray>
#include <QColor>
#include <QFrame>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QString>

// One day as 48 half-hour cells. A drag gives every cell it spans the opposite of the state of
// the cell where it started; while dragging only the part of the strip whose look changes is
// repainted, and the release paints nothing (the drag already shows the result). Disabled, the
// strip is drawn grey, with the word that says what it waits for when it has one.
class RecScheduleBoard : public QFrame
{
    Q_OBJECT
public:
    static constexpr int kCells = 48;

    explicit RecScheduleBoard(QWidget *parent = nullptr);

    QBitArray schedule() const { return m_schedule; }
    // Replaces the whole day; a shorter or longer array is cut or padded to 48 cells.
    void setScheduleBits(const QBitArray &bits);
    void refreshSchedule();

    double cellWidth() const { return m_cellWidth; }
    double rowHeight() const { return m_rowHeight; }
    QRect dragRect() const { return m_dragRect; }
    // The part repainted by the last drag step.
    QRegion lastDirtyRegion() const { return m_lastDirty; }
    QRegion cellRegion() const { return m_cellRegion; }
    bool setMode() const { return m_setMode; }
    QColor scaleColor() const { return m_scaleColor; }
    QColor gridColor() const { return m_gridColor; }
    // Shown across the strip while it is disabled (empty: none).
    void setWaitingWord(const QString &word);
    QString waitingWord() const { return m_waitingWord; }

signals:
    void checkStatusRequest();

public slots:
    void doCheckStatus();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void cellOf(const QPoint &point, int *row, int *column) const;

    QPoint m_pressPoint;
    QRect m_dragRect;
    QRect m_prevDragRect;
    QRegion m_cellRegion;
    QRegion m_lastDirty;
    QColor m_fillColor{0, 150, 30};
    QColor m_gridColor{100, 100, 100};
    QColor m_scaleColor{100, 100, 100, 155};
    QString m_waitingWord;
    int m_startRow = 0;
    int m_startColumn = 0;
    int m_curRow = 0;
    int m_curColumn = 0;
    double m_cellWidth = 0;
    double m_rowHeight = 0;
    QBitArray m_schedule{kCells};
    bool m_setMode = false;
    // Only a left press starts a drag; moves and releases of anything else change nothing.
    bool m_dragging = false;
};
