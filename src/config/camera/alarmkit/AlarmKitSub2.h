#pragma once

#include <QByteArray>
#include <QFrame>
#include <QPixmap>
#include <QStringList>

// The siren's weekly schedule: 7 days by 48 half-hours painted as a grid from (30, 30), in
// which a drag inverts every cell of the rectangle it spans (a click, the cell under it).
// The block is the record's 384 bytes: 8 rows of 48, the eighth never shown nor changed.
class AlarmKitSub2 : public QFrame
{
    Q_OBJECT
public:
    enum { Origin = 30 };

    explicit AlarmKitSub2(QWidget *parent = nullptr);

    void setSchedule(const QByteArray &block);
    const QByteArray &schedule() const { return m_cells; }
    float cellWidth() const { return m_cellWidth; }
    float cellHeight() const { return m_cellHeight; }

    // Inverts the cells of the rectangle spanned by (x0, y0) and (x1, y1) in widget pixels;
    // nothing when all four are 0 or the span holds no cell.
    static void toggle(QByteArray &cells, int x0, int y0, int x1, int y1, float cellWidth,
                       float cellHeight);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();

    QPixmap m_pixmap;
    int m_x0 = 0;
    int m_y0 = 0;
    int m_x1 = 0;
    int m_y1 = 0;
    bool m_selecting = false;
    float m_cellWidth = 0;
    float m_cellHeight = 0;
    QStringList m_days;
    QByteArray m_cells;
};
