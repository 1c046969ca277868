#include "NewDVRScheduleFrame.h"
#include "NewNvrScheduleFrame.h"
#include "PageProtocol.h"
#include "WidgetMouse.h"

#include <QApplication>
#include <QMouseEvent>
#include <QtTest>

#include <memory>

using WidgetMouse::drag;
using WidgetMouse::mouse;

namespace {

// A page as the boards see one: named "pageWidget", counting the edits reported to it.
class BoardHostPage : public QWidget
{
public:
    BoardHostPage() { setObjectName(QStringLiteral("pageWidget")); }
    int reports = 0;

protected:
    void customEvent(QEvent *event) override
    {
        if (event->type() == QEvent::Type(RemoteConfig::PageModifiedEventType))
            ++reports;
    }
};

// Every byte differs and carries bits of every type, so a stray flip shows anywhere.
QByteArray patternMap()
{
    QByteArray map(WeekScheduleBoard::MapSize, '\0');
    for (int cell = 0; cell < map.size(); ++cell)
        map[cell] = char((cell * 37 + 11) & 0xFF);
    return map;
}

// The week schedule boards at the pages' size (board 520 x 270 inside a 550 x 300 frame).
class tst_WeekScheduleBoard : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void toggleGeometry_data();
    void toggleGeometry();
    void rightButtonAndNoMapChangeNothing();
    void lanesFollowTheMask();
    void reportsFollowTheBoardKind();

private:
    template <class Frame>
    Frame *makeFrame(int mask);

    std::unique_ptr<BoardHostPage> m_page;
};

} // namespace

void tst_WeekScheduleBoard::init()
{
    m_page.reset(new BoardHostPage);
    RemoteConfig::resetProcessState();
    RemoteConfig::setPageReady(true);
}

void tst_WeekScheduleBoard::cleanup()
{
    m_page.reset();
    RemoteConfig::resetProcessState();
}

template <class Frame>
Frame *tst_WeekScheduleBoard::makeFrame(int mask)
{
    auto *frame = new Frame(m_page.get(), mask);
    frame->setFixedSize(WeekScheduleFrame::PageWidth, WeekScheduleFrame::PageHeight);
    m_page->resize(600, 350);
    m_page->show();
    frame->show();
    if (!QTest::qWaitForWindowExposed(m_page.get()))
        return nullptr;
    QCoreApplication::processEvents();
    return frame->board()->size() == QSize(520, 270) ? frame : nullptr;
}

void tst_WeekScheduleBoard::toggleGeometry_data()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<bool>("move");
    QTest::addColumn<int>("type");
    QTest::addColumn<QRect>("cells"); // columns x, rows y; empty = nothing changes

    // Cell width 519 / 48 = 10.8125, row height 269 / 7 = 38.43.
    QTest::newRow("click inside a cell") << QPoint(5, 5) << QPoint(5, 5) << false << 0
                                         << QRect(0, 0, 1, 1);
    QTest::newRow("click at the corner") << QPoint(0, 0) << QPoint(0, 0) << false << 1
                                         << QRect(0, 0, 1, 1);
    QTest::newRow("click at a cell's last pixel") << QPoint(10, 38) << QPoint(10, 38) << false
                                                  << 2 << QRect(0, 0, 1, 1);
    QTest::newRow("click on the next cell") << QPoint(11, 39) << QPoint(11, 39) << false << 4
                                            << QRect(1, 1, 1, 1);
    QTest::newRow("drag up and left") << QPoint(100, 50) << QPoint(30, 10) << true << 3
                                      << QRect(2, 0, 8, 2);
    QTest::newRow("whole week") << QPoint(0, 0) << QPoint(519, 269) << true << 0
                                << QRect(0, 0, 48, 7);
    QTest::newRow("past the right and bottom") << QPoint(500, 260) << QPoint(700, 400) << true
                                               << 2 << QRect(46, 6, 2, 1);
    QTest::newRow("from left of and above") << QPoint(-20, -20) << QPoint(15, 15) << true << 1
                                            << QRect(0, 0, 2, 1);
    QTest::newRow("wholly outside") << QPoint(600, 300) << QPoint(650, 350) << true << 0
                                    << QRect();
}

void tst_WeekScheduleBoard::toggleGeometry()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(bool, move);
    QFETCH(int, type);
    QFETCH(QRect, cells);
    auto *frame = makeFrame<NewNvrScheduleFrame>(31);
    QVERIFY(frame);
    WeekScheduleBoard *board = frame->board();
    QCOMPARE(board->size(), QSize(520, 270));
    QByteArray map = patternMap();
    const QByteArray before = map;
    frame->setScheduleData(reinterpret_cast<unsigned char *>(map.data()));
    frame->setRecordType(type);
    drag(board, from, to, move);
    for (int row = 0; row < 7; ++row) {
        for (int column = 0; column < 48; ++column) {
            const int cell = row * 48 + column;
            const char flip = cells.contains(column, row) ? char(1 << type) : char(0);
            QVERIFY2(map.at(cell) == char(before.at(cell) ^ flip),
                     qPrintable(QStringLiteral("row %1 column %2").arg(row).arg(column)));
        }
    }
    QVERIFY(!board->selecting());
    // The same drag again restores every cell.
    drag(board, from, to, move);
    QCOMPARE(map, before);
}

void tst_WeekScheduleBoard::rightButtonAndNoMapChangeNothing()
{
    auto *frame = makeFrame<NewDVRScheduleFrame>(7);
    QVERIFY(frame);
    WeekScheduleBoard *board = frame->board();
    // No week map yet: the drag is not even a selection, and nothing is reported.
    drag(board, QPoint(20, 20), QPoint(200, 200));
    QCoreApplication::processEvents();
    QCOMPARE(m_page->reports, 0);
    QByteArray map(WeekScheduleBoard::MapSize, '\0');
    frame->setScheduleData(reinterpret_cast<unsigned char *>(map.data()));
    mouse(board, QEvent::MouseButtonPress, QPoint(20, 20), Qt::RightButton);
    QVERIFY(!board->selecting());
    mouse(board, QEvent::MouseButtonRelease, QPoint(20, 20), Qt::RightButton);
    QCOMPARE(map, QByteArray(WeekScheduleBoard::MapSize, '\0'));
}

void tst_WeekScheduleBoard::lanesFollowTheMask()
{
    // Mask 5 on the NVR board: type 0 in the upper half of a row, type 2 in the lower half.
    auto *nvr = makeFrame<NewNvrScheduleFrame>(5);
    QVERIFY(nvr);
    WeekScheduleBoard *board = nvr->board();
    QCOMPARE(board->laneCount(), 2);
    QByteArray map(WeekScheduleBoard::MapSize, '\0');
    map[0] = char(0x01 | 0x04);
    map[1] = char(0x02);                   // type 1 is not shown with mask 5
    nvr->setScheduleData(reinterpret_cast<unsigned char *>(map.data()));
    const QImage image = board->backing().toImage();
    const int lane = int(board->laneHeight());
    QCOMPARE(image.pixelColor(5, lane / 2), WeekScheduleBoard::laneColour(0));
    QCOMPARE(image.pixelColor(5, lane + lane / 2), WeekScheduleBoard::laneColour(2));
    QCOMPARE(image.pixelColor(16, lane / 2).alpha(), 0);

    // The DVR board never paints the types above 2, whatever the mask.
    auto *dvr = makeFrame<NewDVRScheduleFrame>(31);
    QVERIFY(dvr);
    QCOMPARE(dvr->board()->laneCount(), 3);
    QByteArray dvrMap(WeekScheduleBoard::MapSize, '\0');
    dvrMap[0] = char(0x08 | 0x10);
    dvr->setScheduleData(reinterpret_cast<unsigned char *>(dvrMap.data()));
    const QImage empty = dvr->board()->backing().toImage();
    QCOMPARE(empty.pixelColor(5, 5).alpha(), 0);
}

void tst_WeekScheduleBoard::reportsFollowTheBoardKind()
{
    QByteArray map(WeekScheduleBoard::MapSize, '\0');
    auto *nvr = makeFrame<NewNvrScheduleFrame>(7);
    QVERIFY(nvr);
    nvr->setScheduleData(reinterpret_cast<unsigned char *>(map.data()));
    // The NVR board reports every drag, a click without a move included.
    drag(nvr->board(), QPoint(20, 20), QPoint(60, 60));
    drag(nvr->board(), QPoint(100, 100), QPoint(100, 100), false);
    QTRY_COMPARE(m_page->reports, 2);

    m_page->reports = 0;
    auto *dvr = makeFrame<NewDVRScheduleFrame>(7);
    QVERIFY(dvr);
    dvr->setScheduleData(reinterpret_cast<unsigned char *>(map.data()));
    drag(dvr->board(), QPoint(20, 20), QPoint(60, 60));
    drag(dvr->board(), QPoint(20, 20), QPoint(60, 60));
    QTRY_COMPARE(m_page->reports, 1);
    // Only the page re-arms the DVR board.
    dvr->setModified(false);
    drag(dvr->board(), QPoint(20, 20), QPoint(60, 60));
    QTRY_COMPARE(m_page->reports, 2);

    // Before the page has shown the device's values nothing is reported, but the edit is made.
    RemoteConfig::setPageReady(false);
    dvr->setModified(false);
    // A deep copy: the board writes through its pointer, past implicit sharing.
    const QByteArray before(map.constData(), map.size());
    drag(dvr->board(), QPoint(20, 20), QPoint(60, 60));
    QCoreApplication::processEvents();
    QCOMPARE(m_page->reports, 2);
    QVERIFY(map != before);
    QVERIFY(!dvr->board()->reported());
}

QTEST_MAIN(tst_WeekScheduleBoard)
#include "tst_weekscheduleboard.moc"
