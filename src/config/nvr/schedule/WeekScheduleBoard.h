#pragma once

#include <QColor>
#include <QFrame>
#include <QPixmap>
#include <QPoint>

#include <functional>

// The board of a week schedule: 7 day rows of 48 half-hour cells, one coloured lane per record
// type it shows. It edits a 336-byte week map that lives in the page's own record (byte
// row * 48 + column, bit k = type k) and never copies it: a drag toggles the current type's
// bit in every cell of the dragged rectangle, leaving every other bit alone. The NVR and DVR
// boards differ only in how many types they offer and in when they report an edit again.
class WeekScheduleBoard : public QFrame
{
public:
    enum { Days = 7, HalfHours = 48, MapSize = Days * HalfHours };

    // Cells [firstColumn, endColumn) x [firstRow, endRow).
    struct CellRange
    {
        int firstColumn = 0;
        int endColumn = 0;
        int firstRow = 0;
        int endRow = 0;
        bool isEmpty() const { return firstColumn >= endColumn || firstRow >= endRow; }
    };

    static QColor laneColour(int type);
    // The cells a selection from `press` to `current` covers on a board of these cell sizes,
    // clamped to the week.
    static CellRange cellsOf(QPoint press, QPoint current, float cellWidth, float rowHeight);
    // Flips the type's bit in every cell of the range, each cell on its own.
    static void toggle(unsigned char *weekMap, const CellRange &range, int type);

    void setScheduleData(unsigned char *weekMap);
    void setRecordType(int type);
    void setModified(bool reported);
    // Told the type whose bits a drag toggled, after it toggled them.
    void setEditHandler(std::function<void(int type)> handler) { m_onEdit = std::move(handler); }

    const unsigned char *scheduleData() const { return m_weekMap; }
    int recordType() const { return m_recordType; }
    bool reported() const { return m_reported; }
    bool selecting() const { return m_selecting; }
    int laneCount() const { return m_laneCount; }
    bool typeEnabled(int type) const;
    float cellWidth() const { return m_cellWidth; }
    float rowHeight() const { return m_rowHeight; }
    float laneHeight() const { return m_laneHeight; }
    const QPixmap &backing() const { return m_pixmap; }
    // Paints the cells and the grid into the backing pixmap again.
    void redraw();

protected:
    // typeCount: how many of the mask's low bits the board honours (5 or 3);
    // reArmOnRelease: every drag reports again, not only the first after setModified(false).
    WeekScheduleBoard(QWidget *parent, int typeMask, int typeCount, bool reArmOnRelease);

    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void reportEdit();

    enum { MaxTypes = 5 };
    // The grid layer for the current size.
    void drawGrid();
    QPixmap m_pixmap;
    QPixmap m_grid; // the translucent grid, drawn once per size over the cells
    float m_cellWidth = 0;
    float m_rowHeight = 0;
    float m_laneHeight = 0;
    int m_width = 0;
    int m_height = 0;
    bool m_reported = false;
    bool m_reArmOnRelease = false;
    // A press is a selection even at (0,0), so the corner cell can be clicked.
    bool m_selecting = false;
    QPoint m_press;
    QPoint m_current;
    int m_recordType = 0;
    unsigned char *m_weekMap = nullptr;
    std::function<void(int)> m_onEdit;
    int m_laneCount = 0;
    bool m_enabled[MaxTypes] = {};
};
