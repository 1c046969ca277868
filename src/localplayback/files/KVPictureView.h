#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QStringList>
#include <QVector>
#include <QWidget>

// The media file search's paged grid of thumbnails (186 x 137, 9 px apart). Thumbnails are made
// only for the cells of the page shown, off the window's thread when the page is first
// painted, each drawn once it is made, and kept until the page or the grid changes.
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
    // The thumbnails of the page shown that are made.
    int cachedThumbnails() const { return m_ready; }
    // The thumbnails of the page shown, by cell; null while one is made or when there is none.
    const QList<QImage> &thumbnails() const { return m_thumbnails; }

    // The picture shown for a file: a record file's picture (found beside it or extracted),
    // else "record-default-snap"; a picture file itself. Scaled to exactly 186 x 137. Never on
    // the window's thread: it reads and decodes files.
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
    void requestPage();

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
    bool m_pageRequested = false;
    int m_ready = 0;
    quint64 m_generation = 0;
};
