/*
 * Shows a list of files as pages of fixed-size thumbnails and lets the user select them by click,
 * Ctrl-click or drag. The file list spans all pages, while thumbnails and selection are indexed by
 * cell on the current page, so fileOfCell needs the page number to find a path. A change of page
 * or grid calls dropPage, and the next paint calls requestPage, which starts pool jobs whose
 * images return to the window's thread through queued calls. A generation counter separates late
 * results from current ones.
 */
#include "KVPictureView.h"

#include "KVMediaFiles.h"
#include "MediaFileNames.h"
#include "Model_ServiceLocator.h"
#include "PictureReader.h"
#include "ShownTime.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>
#include <QToolTip>

KVPictureView::KVPictureView(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QSize KVPictureView::minimumSizeHint() const
{
    return QSize(ThumbWidth + 2 * Spacing, ThumbHeight + 2 * Spacing);
}

// The files come in the order in which their cells were selected, not in page order.
QStringList KVPictureView::selectedFiles() const
{
    QStringList out;
    for (int cell : m_selection) {
        const QString file = fileOfCell(cell);
        if (!file.isEmpty())
            out << file;
    }
    return out;
}

QRect KVPictureView::cellRect(int cell) const
{
    return cell >= 0 && cell < m_cells.size() ? m_cells.at(cell) : QRect();
}

int KVPictureView::usedCells() const
{
    if (m_curPage < 0 || cellsPerPage() == 0)
        return 0;
    // The last page may be partly filled: 25 files at 12 a page leave 25 - 24 = 1 used cell on
    // page 2. The lower bound covers a page that lies past the end after files were removed.
    return qBound(0, int(m_files.size()) - m_curPage * cellsPerPage(), cellsPerPage());
}

// Returns -1 for the gaps between thumbnails and for the empty cells of a partly filled page.
int KVPictureView::cellAt(const QPoint &pos) const
{
    const int used = usedCells();
    for (int i = 0; i < used; ++i) {
        if (m_cells.at(i).contains(pos))
            return i;
    }
    return -1;
}

QString KVPictureView::fileOfCell(int cell) const
{
    if (m_curPage < 0 || cell < 0 || cell >= usedCells())
        return QString();
    return m_files.at(m_curPage * cellsPerPage() + cell);
}

void KVPictureView::updatePageCount()
{
    // With no room for a single cell there is nothing to divide by; the old count stays until a
    // resize makes room.
    if (m_rows == 0 || m_columns == 0)
        return;
    const int perPage = cellsPerPage();
    // Rounds up: 25 files at 12 a page give (25 + 11) / 12 = 3 pages.
    const int count = m_files.isEmpty() ? 0 : (int(m_files.size()) + perPage - 1) / perPage;
    if (count == m_pageCount)
        return;
    m_pageCount = count;
    // The new count must already be stored, because setCurPage clamps against it. A view without a
    // page opens page 0, and a count of 0 leads back to -1.
    setCurPage(m_curPage == -1 ? 0 : m_curPage);
    emit pageCountChanged(count);
}

// Discards what is tied to the cells of the current page. Nothing is loaded here; the cleared flag
// makes the next paint do it.
void KVPictureView::dropPage()
{
    m_thumbnails.clear();
    m_pageRequested = false;
    m_ready = 0;
    // Thumbnails of the page dropped that are still being made are not taken.
    ++m_generation;
    m_selection.clear();
}

void KVPictureView::requestPage()
{
    // Set before any thumbnail is ready, so that the repaints caused by arriving thumbnails do not
    // start the jobs again.
    m_pageRequested = true;
    const int used = usedCells();
    m_thumbnails = QList<QImage>(used);
    const quint64 generation = m_generation;
    const QPointer<KVPictureView> view(this);
    for (int i = 0; i < used; ++i) {
        // Resolved here on the window's thread; the job gets its own copy of the path and does not
        // touch the file list.
        const QString file = fileOfCell(i);
        // Made off the window's thread: a picture's pixels, or a record file's picture to be
        // found or extracted, never hold the window.
        QThreadPool::globalInstance()->start([view, generation, i, file] {
            const QImage thumbnail = thumbnailFor(file);
            // Posted to the application object, not the view, which may be deleted while the job
            // runs. The guarded pointer is examined only back on the window's thread.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [view, generation, i, thumbnail] {
                    if (!view || view->m_generation != generation || i >= view->m_thumbnails.size())
                        return;
                    view->m_thumbnails[i] = thumbnail;
                    ++view->m_ready;
                    view->update(view->m_cells.value(i));
                },
                Qt::QueuedConnection);
        });
    }
}

void KVPictureView::addFiles(const QStringList &files)
{
    m_files += files;
    updatePageCount();
    if (cellsPerPage() > 0 && m_curPage >= 0
        && (m_files.size() - 1) / cellsPerPage() == m_curPage) {
        update();
    }
}

void KVPictureView::removePictures(const QStringList &pictures)
{
    for (const QString &p : pictures)
        m_files.removeOne(p);
    updatePageCount();
    // Needed even when the page count stays the same, because the remaining files move up into
    // other cells.
    dropPage();
    update();
}

void KVPictureView::setCurPage(int curPage)
{
    // A page past the end becomes the last one, and -1 stands for no page at all.
    int page = qMin(curPage, m_pageCount - 1);
    if (page < 0)
        page = -1;
    if (page == m_curPage)
        return;
    m_curPage = page;
    dropPage();
    update();
    emit curPageChanged(m_curPage);
}

void KVPictureView::clear()
{
    m_files.clear();
    // With a grid in place, a count of 0 sets the page to -1, which also drops the thumbnails and
    // the selection.
    updatePageCount();
}

// Runs on pool threads, so it must stay free of the widget's state and use QImage rather than
// QPixmap.
QImage KVPictureView::thumbnailFor(const QString &path)
{
    PictureReader::Request request;
    request.scaledTo = [](const QSize &) { return QSize(ThumbWidth, ThumbHeight); };
    // A file with this type bit is shown by a picture found for it, or by the default icon when
    // there is none or it cannot be read. The icon may have another size, hence the scaling below.
    if (MediaFileNames::mediaFileTypeBit(path) & 1) {
        const QString shown = KVMediaFiles::findPictureFile(path, true);
        QImage picture = shown.isEmpty() ? QImage() : PictureReader::read(shown, request).picture;
        if (picture.isNull())
            picture = QImage(iconPath(QStringLiteral("record-default-snap")));
        return picture.isNull() || picture.size() == QSize(ThumbWidth, ThumbHeight)
                   ? picture
                   : picture.scaled(ThumbWidth, ThumbHeight, Qt::IgnoreAspectRatio,
                                    Qt::FastTransformation);
    }
    return PictureReader::read(path, request).picture;
}

void KVPictureView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().brush(QPalette::Window));
    if (m_curPage < 0)
        return;
    // Loading waits for the first paint, so a page that is passed over without being painted
    // starts no jobs.
    if (!m_pageRequested)
        requestPage();
    for (int i = 0; i < m_thumbnails.size() && i < m_cells.size(); ++i) {
        if (!m_thumbnails.at(i).isNull())
            p.drawImage(m_cells.at(i), m_thumbnails.at(i));
    }
    QPen pen(QColor(255, 85, 0), 3, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    for (int cell : std::as_const(m_selection)) {
        const QRect r = cellRect(cell);
        // The corners lie outside the thumbnail so that the 3-pixel line frames the picture
        // instead of covering its edge.
        p.drawRect(QRect(QPoint(r.left() - 2, r.top() - 2),
                         QPoint(r.left() + ThumbWidth, r.top() + ThumbHeight)));
    }
}

void KVPictureView::resizeEvent(QResizeEvent *event)
{
    // A cell takes its own size plus one spacing, and one more spacing closes the row. If the
    // spacing were 10 and the thumbnail 100 wide, 340 pixels would hold (340 - 10) / 110 = 3
    // columns.
    const int rows = (event->size().height() - Spacing) / (Spacing + ThumbHeight);
    const int columns = (event->size().width() - Spacing) / (Spacing + ThumbWidth);
    // A resize that leaves rows and columns alone keeps the thumbnails and the selection.
    if (rows != m_rows || columns != m_columns) {
        m_rows = qMax(0, rows);
        m_columns = qMax(0, columns);
        dropPage();
        m_cells.clear();
        for (int r = 0; r < m_rows; ++r) {
            for (int c = 0; c < m_columns; ++c) {
                m_cells.append(QRect(Spacing + c * (Spacing + ThumbWidth),
                                     Spacing + r * (Spacing + ThumbHeight), ThumbWidth,
                                     ThumbHeight));
            }
        }
        // Comes after the cells are rebuilt, since the page count follows from the new grid.
        updatePageCount();
        update();
    }
    QWidget::resizeEvent(event);
}

void KVPictureView::mousePressEvent(QMouseEvent *event)
{
    m_pressed = true;
    m_pressPoint = event->position().toPoint();
    if (m_curPage < 0)
        return;
    const int cell = cellAt(m_pressPoint);
    // A press in a gap keeps the selection, though its position can still start a drag.
    if (cell < 0)
        return;
    emit mouseClicked(fileOfCell(cell));
    if (event->modifiers() & Qt::ControlModifier) {
        // Ctrl toggles the cell: removeOne returns false when it was not selected, and then it is
        // added.
        if (!m_selection.removeOne(cell))
            m_selection.append(cell);
    } else {
        m_selection = {cell};
    }
    update();
}

void KVPictureView::mouseReleaseEvent(QMouseEvent *)
{
    m_pressed = false;
}

void KVPictureView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed || m_curPage < 0)
        return;
    const QPoint pos = event->position().toPoint();
    // Small movements during a click are not taken for a drag.
    if ((pos - m_pressPoint).manhattanLength() < QApplication::startDragDistance())
        return;
    const QRect band = QRect(m_pressPoint, pos).normalized();
    bool first = true;
    const int used = usedCells();
    for (int i = 0; i < used; ++i) {
        if (!m_cells.at(i).intersects(band))
            continue;
        // Without Ctrl the old selection goes once, at the first cell the band touches, so each
        // move selects exactly the cells now under the band. A band that touches none leaves the
        // selection alone; with Ctrl the cells are added to it.
        if (first && !(event->modifiers() & Qt::ControlModifier))
            m_selection.clear();
        first = false;
        if (!m_selection.contains(i))
            m_selection.append(i);
    }
    update();
}

void KVPictureView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const int cell = cellAt(event->position().toPoint());
    if (cell >= 0)
        emit mouseDoubleClicked(fileOfCell(cell));
}

bool KVPictureView::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && m_curPage >= 0) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int cell = cellAt(help->pos());
        // Over a gap the event goes on to the base class instead.
        if (cell >= 0) {
            const QDateTime stamp = MediaFileNames::stampOf(fileOfCell(cell));
            const QString shown =
                ShownTime::text(stamp, QStringLiteral("yyyy/MM/dd dddd hh:mm:ss"));
            QToolTip::showText(help->globalPos(), shown, this);
            return true;
        }
    }
    return QWidget::event(event);
}
