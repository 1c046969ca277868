#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QStringList>
#include <QVector>
#include <QWidget>

// The media file search's paged grid of thumbnails (186 x 137, 9 px apart). Thumbnails are made
// only for the cells of the page shown, the first time each is painted, and kept until the page
// or the grid changes.
class KVPictureView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int ThumbWidth = 186;
    static constexpr int ThumbHeight = 137;
    static constexpr int Spacing = 9;

    explicit KVPictureView(QWidget *parent = nullptr);

    QSize minimumSizeHint() const override;

    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    int curPage() const { return m_curPage; }
    int pageCount() const { return m_pageCount; }
    const QStringList &files() const { return m_files; }
    // The files of the selected cells of the page shown, in the order they were selected.
    QStringList selectedFiles() const;
    QRect cellRect(int cell) const;
    int cachedThumbnails() const { return m_thumbnails.size(); }

    // The picture shown for a file: a record file's picture (found beside it or extracted),
    // else "record-default-snap"; a picture file itself. Scaled to exactly 186 x 137.
    static QImage thumbnailFor(const QString &path);

public slots:
    void addFiles(const QStringList &files);
    void removePictures(const QStringList &pictures);
    void setCurPage(int curPage);
    void clear();

signals:
    void pageCountChanged(int pageCount);
    void curPageChanged(int curPage);
    void mouseClicked(const QString &file);
    void mouseDoubleClicked(const QString &picture);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    int cellsPerPage() const { return m_rows * m_columns; }
    int usedCells() const;
    int cellAt(const QPoint &pos) const;
    QString fileOfCell(int cell) const;
    void updatePageCount();
    void dropPage();

    QStringList m_files;
    int m_rows = 0;
    int m_columns = 0;
    int m_curPage = -1;
    int m_pageCount = 0;
    QVector<QRect> m_cells;
    bool m_pressed = false;
    QPoint m_pressPoint;
    QList<int> m_selection;
    QList<QImage> m_thumbnails;
};
