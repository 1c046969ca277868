/*
 * Draws rows of one fixed height straight from the model, with the vertical scroll bar counting
 * rows and the horizontal one pixels. Painting and mouse hits both go through layOut(), so a click
 * lands on the text as it is drawn. The selection is the span between m_anchor, where it began,
 * and m_cursor, where it ends, in either order. The scroll ranges depend on the rows, the font and
 * the viewport size, so a change to one of these has to be followed by updateScrollBars().
 */
#include "LogLinesView.h"

#include "LogLinesModel.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>

namespace {
constexpr int Margin = 4;
} // namespace

LogLinesView::LogLinesView(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    // Fixed pitch: a log's columns line up, and the widest row's width is known from its
    // columns before it is drawn.
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    updateScrollBars();
}

void LogLinesView::setModel(LogLinesModel *model)
{
    // Without this, resets of the former model would still clear the selection and scroll position
    // here.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    if (m_model)
        connect(m_model, &QAbstractItemModel::modelReset, this, &LogLinesView::reset);
    // The new model may already hold rows, and no modelReset would announce those.
    reset();
}

void LogLinesView::setPlaceholderText(const QString &text)
{
    m_placeholder = text;
    viewport()->update();
}

void LogLinesView::reset()
{
    // The old places may name rows or columns the new text does not have.
    m_anchor = m_cursor = Place();
    m_selecting = false;
    // Measured on the former rows; it has to be cleared before updateScrollBars(), which would
    // otherwise keep their width in the range.
    m_widestDrawn = 0;
    updateScrollBars();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
}

int LogLinesView::lineHeight() const
{
    // At least 1, since rowsPerPage() and placeAt() divide by it.
    return qMax(1, fontMetrics().lineSpacing());
}

int LogLinesView::textLeft() const
{
    // The x of column 0 in the viewport, negative once scrolled: at a scroll value of 30 it is 4 -
    // 30 = -26.
    return Margin - horizontalScrollBar()->value();
}

int LogLinesView::firstVisibleRow() const
{
    return verticalScrollBar()->value();
}

int LogLinesView::rowsPerPage() const
{
    // Counts whole rows only: 105 pixels at 20 a row give 5, though paintEvent() also draws the
    // cut sixth.
    return qMax(1, viewport()->height() / lineHeight());
}

void LogLinesView::updateScrollBars()
{
    const int rows = m_model ? m_model->rowCount() : 0;
    const int page = rowsPerPage();
    QScrollBar *vertical = verticalScrollBar();
    // The highest value puts the last row at the bottom of the page: 100 rows with 30 a page give
    // 0 to 70.
    vertical->setRange(0, qMax(0, rows - page));
    vertical->setPageStep(page);
    vertical->setSingleStep(1);
    // A wide character's glyph may come from another font: two columns never fall short of it.
    const QFontMetrics metrics = fontMetrics();
    // The pixels allowed for one column: with a W of 7 and a wide glyph of 15, half of it rounded
    // up gives 8, and 8 is taken.
    const int column = qMax(metrics.horizontalAdvance(QLatin1Char('W')),
                            (metrics.horizontalAdvance(QChar(0x4E2D)) + 1) / 2);
    const int columns = m_model ? m_model->widestColumns() : 0;
    // The estimate from the columns covers rows not drawn yet; a drawn row that turned out wider
    // overrides it.
    const int widest = qMax(m_widestDrawn, columns * column) + 2 * Margin;
    QScrollBar *horizontal = horizontalScrollBar();
    horizontal->setRange(0, qMax(0, widest - viewport()->width()));
    horizontal->setPageStep(viewport()->width());
    horizontal->setSingleStep(column);
}

void LogLinesView::layOut(QTextLayout &layout, int row)
{
    // The row must exist in a model that is set; callers check the row count first.
    layout.setText(m_model->rowText(row).toString());
    layout.setFont(font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    // Without the cache, endLayout() drops the shaped text, and measuring or drawing the line
    // would shape it again.
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setPosition(QPointF(0, 0));
    layout.endLayout();
    ++m_rowsLaidOut;
}

LogLinesView::Place LogLinesView::placeAt(const QPoint &point)
{
    const int rows = m_model ? m_model->rowCount() : 0;
    if (rows == 0)
        return {};
    // Division rounds towards zero, so -5 / 20 would give the top row; -1 picks the row above it
    // instead.
    const int below = point.y() < 0 ? -1 : point.y() / lineHeight();
    Place place;
    // A point below the last row counts as in the last row, and one above the first as in the
    // first.
    place.row = qBound(0, firstVisibleRow() + below, rows - 1);
    QTextLayout layout;
    layOut(layout, place.row);
    const QTextLine line = layout.lineAt(0);
    place.column = line.isValid() ? line.xToCursor(point.x() - textLeft()) : 0;
    return place;
}

void LogLinesView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    const int rows = m_model ? m_model->rowCount() : 0;
    if (rows == 0) {
        if (!m_placeholder.isEmpty()) {
            painter.setPen(palette().placeholderText().color());
            painter.drawText(viewport()->rect().adjusted(Margin, Margin, -Margin, -Margin),
                             Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_placeholder);
        }
        return;
    }
    // A selection dragged upwards has its cursor before its anchor; the loop below needs them in
    // text order.
    const Place from = qMin(m_anchor, m_cursor);
    const Place to = qMax(m_anchor, m_cursor);
    const bool selected = !(from == to);
    const int height = lineHeight();
    const int left = textLeft();
    const int lineEndWidth = fontMetrics().horizontalAdvance(QLatin1Char(' '));
    bool wider = false;
    painter.setPen(palette().text().color());
    // Runs until the viewport's height is used up, so a partly visible row at the bottom is drawn
    // as well.
    for (int row = firstVisibleRow(), y = 0; row < rows && y < viewport()->height();
         ++row, y += height) {
        QTextLayout layout;
        layOut(layout, row);
        const QTextLine line = layout.lineAt(0);
        const qreal width = line.isValid() ? line.naturalTextWidth() : 0;
        QList<QTextLayout::FormatRange> selection;
        if (selected && row >= from.row && row <= to.row) {
            const int length = int(layout.text().size());
            QTextLayout::FormatRange range;
            // For a selection from row 2, column 5 to row 4, column 3, row 2 is marked from 5 to
            // its end, row 3 whole and row 4 for its first 3 characters.
            range.start = row == from.row ? from.column : 0;
            range.length = (row == to.row ? to.column : length) - range.start;
            range.format.setBackground(palette().highlight());
            range.format.setForeground(palette().highlightedText());
            selection.append(range);
            // The line's end is in the selection too.
            if (row < to.row)
                painter.fillRect(QRectF(left + width, y, lineEndWidth, height),
                                 palette().highlight());
        }
        layout.draw(&painter, QPointF(left, y), selection);
        if (width > m_widestDrawn) {
            m_widestDrawn = qCeil(width);
            wider = true;
        }
    }
    // Not while painting: a range that shows a scroll bar resizes the viewport.
    if (wider)
        QMetaObject::invokeMethod(this, &LogLinesView::updateScrollBars, Qt::QueuedConnection);
}

void LogLinesView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void LogLinesView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // Widths drawn in the old font say nothing about the new one.
        m_widestDrawn = 0;
        updateScrollBars();
    }
}

void LogLinesView::scrollContentsBy(int, int)
{
    // Both distances can be ignored: paintEvent() reads the scroll bars afresh and redraws the
    // whole viewport.
    viewport()->update();
}

QString LogLinesView::selectedText() const
{
    if (!m_model || m_anchor == m_cursor)
        return {};
    // The places go over unsorted, as textBetween() swaps them when the cursor comes first.
    return m_model->textBetween(m_anchor.row, m_anchor.column, m_cursor.row, m_cursor.column);
}

void LogLinesView::copy()
{
    const QString text = selectedText();
    // With nothing selected the clipboard keeps what it holds.
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void LogLinesView::selectAll()
{
    const int rows = m_model ? m_model->rowCount() : 0;
    if (rows == 0)
        return;
    m_anchor = Place();
    // The column after the last character of the last row, so the whole text lies between the two
    // places.
    m_cursor = Place{rows - 1, int(m_model->rowText(rows - 1).size())};
    viewport()->update();
}

void LogLinesView::keyPressEvent(QKeyEvent *event)
{
    if (event == QKeySequence::Copy) {
        copy();
    } else if (event == QKeySequence::SelectAll) {
        selectAll();
    } else if (event == QKeySequence::MoveToStartOfDocument) {
        verticalScrollBar()->setValue(verticalScrollBar()->minimum());
    } else if (event == QKeySequence::MoveToEndOfDocument) {
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    } else {
        // Other keys, such as the arrows and page keys, are left to the scroll area, and returning
        // here keeps its verdict on the event.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void LogLinesView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    m_cursor = placeAt(event->position().toPoint());
    // With Shift the anchor stays and the selection stretches to the click; without it both places
    // coincide, which empties the selection.
    if (!(event->modifiers() & Qt::ShiftModifier))
        m_anchor = m_cursor;
    m_selecting = true;
    viewport()->update();
}

void LogLinesView::mouseMoveEvent(QMouseEvent *event)
{
    // Only a drag that began with a left press in this view changes the selection.
    if (!m_selecting || !(event->buttons() & Qt::LeftButton)) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    // Dragged past an edge: the view follows, a step a move.
    const QPoint point = event->position().toPoint();
    // Scrolling comes before placeAt(), which reads the moved bar: above the top edge with row 10
    // first, the bar goes to 9 and the cursor to row 8.
    if (point.y() < 0)
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (point.y() >= viewport()->height())
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    if (point.x() < 0)
        horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (point.x() >= viewport()->width())
        horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    m_cursor = placeAt(point);
    viewport()->update();
}

void LogLinesView::mouseReleaseEvent(QMouseEvent *event)
{
    // Ends the drag only; both places stay, so the selection can still be copied or extended.
    if (event->button() == Qt::LeftButton)
        m_selecting = false;
    QAbstractScrollArea::mouseReleaseEvent(event);
}
