/*
 * Checks the table model, the view's hover highlight and the item delegates, mostly by comparing
 * pixels. Hover tests show a KvTableView, send mouse, wheel, enter and leave events straight to
 * its widgets, and compare the row held by the model with the colour on screen. Delegate tests
 * need no window: paintCell draws one cell into an image with a margin, and diffBox or single
 * pixels tell what was drawn and where.
 */
#include "KvButtonItemDelegate.h"
#include "KvCheckedItemDelegate.h"
#include "KvItemDelegate.h"
#include "KvTableModel.h"
#include "KvTableView.h"
#include "QIndicatorLineDelegate.h"
#include "QLineDelegate.h"

#include <QHeaderView>
#include <QPainter>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

namespace {

// A table of plain objects whose display text is the object's name, as the client's models do.
class NamesModel : public KvTableModel
{
public:
    // The titles and row objects go into lists inherited from KvTableModel. The objects are
    // children of the model and are deleted with it.
    NamesModel(int rows, int cols)
    {
        for (int c = 0; c < cols; ++c)
            m_titles << QStringLiteral("Col %1").arg(c);
        for (int r = 0; r < rows; ++r) {
            auto *o = new QObject(this);
            o->setObjectName(QStringLiteral("row %1").arg(r));
            m_rows << o;
        }
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // The model's indexes carry the row object as internal pointer, so a valid index is
        // required here. Other roles go to the base class, which supplies the hover background.
        if (role == Qt::DisplayRole)
            return static_cast<QObject *>(index.internalPointer())->objectName();
        return KvTableModel::data(index, role);
    }
};

QColor cellColor(KvTableView &view, int row)
{
    const QRect r = view.visualRect(view.model()->index(row, 0));
    const QImage img = view.viewport()->grab().toImage();
    // The sample lies near the right edge at mid-height, away from the short row names: in a cell
    // starting at 0 and 100 wide, x is 96. It therefore reads the background and not the text.
    return img.pixelColor(r.left() + r.width() - 4, r.center().y());
}

// Shows the view on the model at the given size; false when the window never appears.
bool showOn(KvTableView &view, QAbstractItemModel *model, QSize size)
{
    view.setModel(model);
    view.resize(size);
    view.show();
    return QTest::qWaitForWindowExposed(&view);
}

void moveTo(KvTableView &view, QPoint p)
{
    // sendEvent delivers the move before it returns, so callers can check the hover row at once.
    // The real mouse pointer is not moved.
    QMouseEvent e(QEvent::MouseMove, p, view.viewport()->mapToGlobal(p), Qt::NoButton,
                  Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &e);
}

QImage paintCell(const QAbstractItemDelegate &delegate, const QModelIndex &index, QSize size,
                 QStyle::State extra = {})
{
    // The cell sits 20 pixels in from each side, so drawing beyond its edges stays visible. A 60 x
    // 20 cell gives a 100 x 60 image and covers x 20 to 79 and y 20 to 39.
    QImage img(size + QSize(40, 40), QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    QStyleOptionViewItem opt;
    opt.rect = QRect(QPoint(20, 20), size);
    opt.state = QStyle::State_Enabled | extra;
    opt.features = QStyleOptionViewItem::HasDisplay;
    opt.decorationSize = QSize(16, 16); // what a view hands over from its icon size
    delegate.paint(&p, opt, index);
    return img;
}

// Bounding box of the pixels that differ between two images.
QRect diffBox(const QImage &a, const QImage &b)
{
    // The box starts null and grows by one pixel rectangle per difference, so equal images return
    // a null rectangle. Both images need the same size.
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

class TestKvTable : public QObject
{
    Q_OBJECT
private slots:
    void modelShape();
    void hoverFollowsPointer();
    void wheelMovesHover();
    void hoverNeedsKvTableModel();
    void sameHoverRowRepaintsNothing();
    void buttonDelegate_data();
    void buttonDelegate();
    void lineDelegatesDrawEdges();
    void checkedDelegateStates();
    void itemDelegateExtraDecoration();
};

void TestKvTable::modelShape()
{
    NamesModel m(3, 2);
    QCOMPARE(m.rowCount(), 3);
    QCOMPARE(m.columnCount(), 2);
    // Rows and columns count from 0, so 3 and 2 are just past the end. Cells have no children
    // either, as the table is flat.
    QVERIFY(!m.index(3, 0).isValid());
    QVERIFY(!m.index(0, 2).isValid());
    QVERIFY(!m.index(0, 0, m.index(0, 0)).isValid());
    QCOMPARE(m.index(1, 1).internalPointer(), m.rowObject(1));
    QCOMPARE(m.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Col 1"));
    QVERIFY(!m.headerData(1, Qt::Vertical).isValid());
    // -1 stands for no highlighted row, in the model as in the view.
    QCOMPARE(m.hoverRow(), -1);
    QVERIFY(!m.data(m.index(0, 0), Qt::BackgroundRole).isValid());
    m.setHoverRow(0);
    // The hover row was set without a column, and column 1 has the colour too: the highlight
    // covers the row.
    QCOMPARE(m.data(m.index(0, 1), Qt::BackgroundRole).value<QBrush>().color(),
             QColor(251, 251, 194, 255));
}

void TestKvTable::hoverFollowsPointer()
{
    NamesModel model(3, 2);
    KvTableView view;
    QVERIFY(showOn(view, &model, QSize(300, 300)));
    const QColor hover(251, 251, 194);
    // The plain colours are taken before anything is highlighted, and per row, so the two rows
    // need not share one.
    const QColor plain = cellColor(view, 1);
    const QColor plainFirst = cellColor(view, 0);
    QVERIFY(plain != hover);

    moveTo(view, view.visualRect(model.index(1, 0)).center());
    QCOMPARE(model.hoverRow(), 1);
    QCOMPARE(view.hoverRow(), 1);
    QCOMPARE(cellColor(view, 1), hover);
    QCOMPARE(cellColor(view, 0), plainFirst);

    // Below the last row nothing changes: the old row stays highlighted.
    moveTo(view, QPoint(20, view.viewport()->height() - 5));
    QCOMPARE(model.hoverRow(), 1);
    QCOMPARE(cellColor(view, 1), hover);

    // Entering the header clears the highlight, as leaving the view does.
    QEvent enter(QEvent::Enter);
    // The event goes to the header itself, as if the pointer had moved there from the rows.
    QApplication::sendEvent(view.horizontalHeader(), &enter);
    QCOMPARE(model.hoverRow(), -1);
    QCOMPARE(cellColor(view, 1), plain);

    moveTo(view, view.visualRect(model.index(2, 1)).center());
    QCOMPARE(cellColor(view, 2), hover);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&view, &leave);
    QCOMPARE(model.hoverRow(), -1);
    QCOMPARE(view.hoverRow(), -1);
    QCOMPARE(cellColor(view, 2), plain);
}

void TestKvTable::wheelMovesHover()
{
    NamesModel model(60, 2);
    KvTableView view;
    QVERIFY(showOn(view, &model, QSize(300, 200)));
    const QPoint p = view.visualRect(model.index(2, 0)).center();
    moveTo(view, p);
    QCOMPARE(model.hoverRow(), 2);

    // An angle delta of -120 is one notch of a common wheel, turned to scroll down. The pointer
    // stays at p while the rows move under it.
    QWheelEvent wheel(p, view.viewport()->mapToGlobal(p), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &wheel);
    // The row now under the unmoved pointer must lie further down than row 2, and the highlight
    // has to follow without a mouse move.
    const int under = view.indexAt(p).row();
    QVERIFY(under > 2);
    QCOMPARE(model.hoverRow(), under);

    // A wheel over the empty area of a short table clears the highlight.
    NamesModel shortModel(2, 2);
    view.setModel(&shortModel);
    moveTo(view, view.visualRect(shortModel.index(0, 0)).center());
    QCOMPARE(shortModel.hoverRow(), 0);
    // Two rows leave the lower part of the view empty, so the second wheel event hits no row.
    const QPoint empty(20, view.viewport()->height() - 5);
    QWheelEvent wheel2(empty, view.viewport()->mapToGlobal(empty), QPoint(), QPoint(0, -120),
                       Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &wheel2);
    QCOMPARE(shortModel.hoverRow(), -1);
}

void TestKvTable::hoverNeedsKvTableModel()
{
    QStandardItemModel plain(3, 3);
    KvTableView view;
    view.setModel(&plain);
    // A model that is not a KvTableModel cannot hold the highlight, so the view ignores the
    // request and stays at -1.
    view.setHoverRow(1);
    QCOMPARE(view.hoverRow(), -1);
}

namespace {
// Counts painted cells, one per call, and draws them as usual. The counter is mutable because
// paint() is const.
class CountingDelegate : public QStyledItemDelegate
{
public:
    void paint(QPainter *p, const QStyleOptionViewItem &o, const QModelIndex &i) const override
    {
        ++painted;
        QStyledItemDelegate::paint(p, o, i);
    }
    mutable int painted = 0;
};
} // namespace

void TestKvTable::sameHoverRowRepaintsNothing()
{
    NamesModel model(4, 3);
    KvTableView view;
    CountingDelegate counter;
    // The view does not take ownership of a delegate, so this one can live on the stack.
    view.setItemDelegate(&counter);
    QVERIFY(showOn(view, &model, QSize(300, 200)));
    view.setHoverRow(1);
    QTRY_VERIFY(counter.painted > 0);
    // Pending paints are worked off before the counter is reset, otherwise they would be counted
    // against the repeated call.
    QCoreApplication::processEvents();
    counter.painted = 0;
    view.setHoverRow(1);
    QCoreApplication::processEvents();
    QCOMPARE(counter.painted, 0);
    // A real change repaints the old and the new row.
    view.setHoverRow(2);
    // Two rows of three columns make six cells. More is allowed, as a repaint may cover a larger
    // area.
    QTRY_VERIFY(counter.painted >= 6);
}

// Null and empty text both mean no button. The last row has a cell smaller than the 24 x 24
// button.
void TestKvTable::buttonDelegate_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QSize>("cell");
    QTest::addColumn<bool>("button");
    QTest::newRow("null") << QVariant() << QSize(60, 30) << false;
    QTest::newRow("empty text") << QVariant(QString()) << QSize(60, 30) << false;
    QTest::newRow("text") << QVariant(QStringLiteral("x.png")) << QSize(60, 30) << true;
    QTest::newRow("small cell") << QVariant(QStringLiteral("x.png")) << QSize(16, 16) << true;
}

void TestKvTable::buttonDelegate()
{
    QFETCH(QVariant, value);
    QFETCH(QSize, cell);
    QFETCH(bool, button);
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), value, Qt::UserRole);
    KvButtonItemDelegate delegate;
    // The plain delegate draws the same cell without a button, so what differs between the two
    // images is the button alone.
    QStyledItemDelegate plain;
    const QImage with = paintCell(delegate, model.index(0, 0), cell);
    const QImage without = paintCell(plain, model.index(0, 0), cell);
    const QRect box = diffBox(with, without);
    if (!button) {
        QVERIFY(box.isNull());
        return;
    }
    const QRect expected = KvButtonItemDelegate::buttonRect(QRect(QPoint(20, 20), cell));
    // The square keeps its size whatever the cell measures, 60 x 30 or 16 x 16.
    QCOMPARE(expected.size(), QSize(24, 24));
    QVERIFY(!box.isNull());
    QVERIFY2(expected.contains(box), qPrintable(QStringLiteral("drawn outside the square")));
    if (cell.height() < 24) {
        // The square is centred on the cell and reaches beyond it.
        QCOMPARE(expected.topLeft(), QPoint(20 - 4, 20 - 4));
        // The cell covers rows 20 to 35, so a changed pixel above 20 or from 36 on proves that the
        // button is not clipped to it.
        QVERIFY(box.top() < 20 || box.bottom() >= 36);
    }
}

void TestKvTable::lineDelegatesDrawEdges()
{
    QStandardItemModel model(1, 1);
    QTableView view;
    QLineDelegate line(&view);
    // A pen of width 0 is cosmetic in Qt: one pixel wide at any scaling.
    QCOMPARE(line.pen().width(), 0);
    const QImage lined = paintCell(line, model.index(0, 0), QSize(60, 20));
    // The bottom edge of the cell carries the grid line, the rest stays white.
    QVERIFY(lined.pixelColor(40, 39) != QColor(Qt::white));
    QCOMPARE(lined.pixelColor(40, 30), QColor(Qt::white));

    QIndicatorLineDelegate indicator;
    // The role has three cases: unset draws no line, true draws one on the top edge and false one
    // on the bottom edge. An unset value must therefore not be treated as false.
    const QImage none = paintCell(indicator, model.index(0, 0), QSize(60, 20));
    QCOMPARE(none.pixelColor(40, 20), QColor(Qt::white));
    QCOMPARE(none.pixelColor(40, 39), QColor(Qt::white));

    model.setData(model.index(0, 0), true, QIndicatorLineDelegate::DropLineRole);
    const QImage top = paintCell(indicator, model.index(0, 0), QSize(60, 20));
    QCOMPARE(top.pixelColor(40, 20), QColor(Qt::black));
    QCOMPARE(top.pixelColor(40, 39), QColor(Qt::white));

    model.setData(model.index(0, 0), false, QIndicatorLineDelegate::DropLineRole);
    const QImage bottom = paintCell(indicator, model.index(0, 0), QSize(60, 20));
    QCOMPARE(bottom.pixelColor(40, 39), QColor(Qt::black));
    QCOMPARE(bottom.pixelColor(40, 22), QColor(Qt::white));
}

void TestKvTable::checkedDelegateStates()
{
    // Three items differing only in their check state must give three different pictures; a
    // partly checked item must not look like either extreme.
    QStandardItemModel model(3, 1);
    KvCheckedItemDelegate delegate;
    QList<QImage> images;
    const Qt::CheckState states[] = {Qt::Unchecked, Qt::PartiallyChecked, Qt::Checked};
    for (int i = 0; i < 3; ++i) {
        // Nothing but the check state differs between the rows, so the pictures can differ for no
        // other reason.
        model.setData(model.index(i, 0), states[i], Qt::CheckStateRole);
        model.item(i)->setCheckable(true);
        images << paintCell(delegate, model.index(i, 0), QSize(80, 22));
    }
    QVERIFY(images[0] != images[1]);
    QVERIFY(images[1] != images[2]);
    QVERIFY(images[0] != images[2]);
    // No focus frame even for a focused item.
    QCOMPARE(paintCell(delegate, model.index(0, 0), QSize(80, 22), QStyle::State_HasFocus),
             images[0]);
}

void TestKvTable::itemDelegateExtraDecoration()
{
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), QStringLiteral("Gate"));
    KvItemDelegate delegate;
    // Picture without decoration, used below as the reference for what the pixmap adds and for the
    // cases that must change nothing.
    const QImage bare = paintCell(delegate, model.index(0, 0), QSize(120, 22));
    // A colour in the extra-decoration role becomes a swatch before the text.
    model.setData(model.index(0, 0), QColor(Qt::red), KvItemDelegate::ExtraDecorationRole);
    const QImage swatch = paintCell(delegate, model.index(0, 0), QSize(120, 22));
    bool red = false;
    // Row 31 runs through the middle of the cell, which spans y 20 to 41. The scan covers its
    // first 40 pixels, where the swatch is expected, and stops at the first pure red pixel.
    for (int x = 20; x < 60 && !red; ++x)
        red = swatch.pixelColor(x, 31) == QColor(Qt::red);
    QVERIFY(red);
    // A pixmap sets the decoration size to its own.
    QPixmap pm(10, 10);
    pm.fill(Qt::blue);
    model.setData(model.index(0, 0), pm, KvItemDelegate::ExtraDecorationRole);
    const QImage blue = paintCell(delegate, model.index(0, 0), QSize(120, 22));
    const QRect box = diffBox(blue, bare);
    QVERIFY(!box.isNull());
    int blueCount = 0;
    for (int y = 0; y < blue.height(); ++y)
        for (int x = 0; x < blue.width(); ++x)
            blueCount += blue.pixelColor(x, y) == QColor(Qt::blue);
    // 10 x 10 pixels are exactly 100, so the pixmap was drawn once, whole and at its own size.
    QCOMPARE(blueCount, 100);
    // Any other type changes nothing; the focus frame is never drawn.
    model.setData(model.index(0, 0), 42, KvItemDelegate::ExtraDecorationRole);
    QCOMPARE(paintCell(delegate, model.index(0, 0), QSize(120, 22)), bare);
    QCOMPARE(paintCell(delegate, model.index(0, 0), QSize(120, 22), QStyle::State_HasFocus),
             bare);
}

// Supplies main() with the QApplication that the views and pixmaps need, and runs the slots of the
// class.
QTEST_MAIN(TestKvTable)
#include "tst_kvtable.moc"
