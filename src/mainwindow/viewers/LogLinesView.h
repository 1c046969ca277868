#pragma once

#include <QAbstractScrollArea>

class LogLinesModel;
class QTextLayout;

// A read-only view of a log's rows that lays out and draws only the rows on screen: a file of
// any size is shown, scrolled and selected in the time of one screenful. Text is selected with
// the mouse (Shift extends the selection), copied by copy() or the Copy key, all of it selected
// by selectAll() or the Select All key. With no rows it shows its placeholder text (why a file
// is not shown).
class LogLinesView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit LogLinesView(QWidget *parent = nullptr);

    void setModel(LogLinesModel *model);
    LogLinesModel *model() const { return m_model; }
    QString placeholderText() const { return m_placeholder; }
    void setPlaceholderText(const QString &text);
    QString selectedText() const;
    // The first row on screen and how many rows the screen holds.
    int firstVisibleRow() const;
    int rowsPerPage() const;
    // The rows laid out since the view was made (tests: a screenful at a time, never the file).
    qint64 rowsLaidOut() const { return m_rowsLaidOut; }

public slots:
    void copy();
    void selectAll();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // A place between two characters: the row, and the characters before it in the row.
    struct Place
    {
        int row = 0;
        int column = 0;
        bool operator<(const Place &other) const
        {
            return row != other.row ? row < other.row : column < other.column;
        }
        bool operator==(const Place &other) const
        {
            return row == other.row && column == other.column;
        }
    };

    void reset();
    void updateScrollBars();
    int lineHeight() const;
    int textLeft() const;
    void layOut(QTextLayout &layout, int row);
    Place placeAt(const QPoint &point);

    LogLinesModel *m_model = nullptr;
    QString m_placeholder;
    Place m_anchor;
    Place m_cursor;
    bool m_selecting = false;
    // The widest row drawn so far, in pixels: the scroll range never hides a drawn row's end.
    int m_widestDrawn = 0;
    qint64 m_rowsLaidOut = 0;
};
