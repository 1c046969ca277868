/*
 * Qt Test cases that check the window chrome through synthetic events and scripted figures. Mouse
 * events are built from screen positions, and a scripted reader replaces the system's processor
 * times. A slot ending in _data supplies the rows that the slot of the same name fetches, one run
 * per row. The language table, the edition in the KVConfig singleton and the application's style
 * sheet outlive a single case, so cases that depend on an edition set it first, and those that
 * install a style sheet reset it at their end.
 */
#include "HashLanguage.h"
#include "KVConfig.h"
#include "KVCpuTimesReader.h"
#include "ContrastRatio.h"
#include "KVSkin.h"
#include "KVToolButton.h"
#include "KvCpuToolTip.h"
#include "ToolButton.h"
#include "Widget_ControlPanel.h"
#include "Widget_Cpu.h"
#include "Widget_TabBar.h"
#include "Widget_TitleBar.h"
#include "Window_Base.h"
#include "myProgressBar1.h"

#include <QApplication>
#include <QEnterEvent>
#include <QGridLayout>
#include <QLabel>
#include <QSet>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>


// The title bar, the clock and load meter, and the control panel.
class TstShellChrome : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void titleBarDragMovesTheWindowByTheMouseMovement();
    void movesStayInsideTheAvailableArea_data();
    void movesStayInsideTheAvailableArea();
    void loadFollowsTheTimeDeltas();
    void procStatLinesAreRead_data();
    void procStatLinesAreRead();
    void clockAndBarShapes();
    void clockIsReadableOnTheTabRow();
    void tilesFollowTheEdition_data();
    void tilesFollowTheEdition();
    void hoverDescribesTheTile();
    void disabledTileLooksDisabled();
};

namespace {
// Flags are zeroed before the edition is set because the config is a singleton: flags from the
// previous data row would otherwise still be there.
void setEdition(const QString &company)
{
    KVConfig *config = KVConfig::instance();
    for (unsigned char &flag : config->m_editionFlags)
        flag = 0;
    config->setEdition(company, QStringLiteral("1.0.0"), false);
}

// The screen position stays where the mouse is, whatever the window did meanwhile.
void mouseAtScreen(QWidget *widget, QEvent::Type type, const QPoint &screen,
                   Qt::MouseButton button, Qt::MouseButtons buttons)
{
    // The local position is worked out anew for each event. A press at local (50, 10) followed by
    // a move of (10, 5) gives local (60, 15); once the window has followed, a screen offset of
    // (30, 20) maps to (70, 25), not (80, 30). A drag that mixed up local and screen offsets would
    // show here.
    QMouseEvent event(type, QPointF(widget->mapFromGlobal(screen)), QPointF(screen), button,
                      buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// Replays given interval deltas as accumulated times.
class ScriptedReader : public KVCpuTimesReader
{
public:
    // Hands out the running totals and never fails; the meter has to form the differences itself.
    bool read(KVCpuTimes *times) override
    {
        *times = m_total;
        return true;
    }
    void advance(qint64 idle, qint64 kernel, qint64 user)
    {
        m_total.idle += idle;
        m_total.kernel += kernel;
        m_total.user += user;
    }

private:
    // The start is not zero, so a meter that took totals for deltas would give wrong loads.
    KVCpuTimes m_total{1000, 5000, 3000};
};
}

void TstShellChrome::initTestCase()
{
    // Only text 926 is loaded, for its %1 placeholder. The other texts are expected as their bare
    // number, such as #912, which keeps the checks independent of any translation.
    HashLanguage::load({{926, QStringLiteral("#926 %1")}});
}

void TstShellChrome::titleBarDragMovesTheWindowByTheMouseMovement()
{
    Window_Base window;
    window.resize(600, 400);
    window.move(100, 100);
    window.show();
    // The window must be on screen before its position is taken as the start of the drag.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Widget_TitleBar *bar = window.titleBar();
    const QPoint start = window.pos();
    const QPoint at = bar->mapToGlobal(QPoint(50, 10));

    mouseAtScreen(bar, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    mouseAtScreen(bar, QEvent::MouseMove, at + QPoint(10, 5), Qt::NoButton, Qt::LeftButton);
    // Offsets count from the press, not from the previous move: the window must end at (30, 20)
    // from its start, not at the sum (40, 25).
    mouseAtScreen(bar, QEvent::MouseMove, at + QPoint(30, 20), Qt::NoButton, Qt::LeftButton);
    mouseAtScreen(bar, QEvent::MouseButtonRelease, at + QPoint(30, 20), Qt::LeftButton,
                  Qt::NoButton);
    QCOMPARE(window.pos(), start + QPoint(30, 20));

    // A right press starts no drag, and a right release ends none.
    const QPoint moved = window.pos();
    // The window has moved by (30, 20) but the screen point has not, so it now maps to (20, -10),
    // outside the bar. The events still arrive because they are sent straight to the widget.
    mouseAtScreen(bar, QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
    mouseAtScreen(bar, QEvent::MouseMove, at + QPoint(40, 40), Qt::NoButton, Qt::RightButton);
    QCOMPARE(window.pos(), moved);
    mouseAtScreen(bar, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    // The left button stays in the set of held buttons, so the drag must survive this release and
    // follow the next move.
    mouseAtScreen(bar, QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::LeftButton);
    mouseAtScreen(bar, QEvent::MouseMove, at + QPoint(5, 5), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(window.pos(), moved + QPoint(5, 5));
    // Ends the drag, so the double click below starts from a clean state.
    mouseAtScreen(bar, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);

    QSignalSpy max(bar, &Widget_TitleBar::maxWindowRequest);
    QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(50, 10));
    QCOMPARE(max.count(), 1);

    // The name spans the whole bar, under the buttons.
    window.resize(700, 400);
    // Retried until it holds, since the layout may settle only after the resize call returns.
    QTRY_COMPARE(bar->nameLabel()->width(), bar->width());
}

void TstShellChrome::movesStayInsideTheAvailableArea_data()
{
    QTest::addColumn<QPoint>("wanted");
    QTest::addColumn<QPoint>("taken");
    const QRect area(0, 0, 800, 600);
    QTest::newRow("inside") << QPoint(100, 100) << QPoint(100, 100);
    // QRect's right() is 799 for a width of 800, and 3 less gives the limit of 796. The bottom
    // works alike: 599 - 3 = 596.
    QTest::newRow("past the right edge") << QPoint(900, 100) << QPoint(796, 100);
    QTest::newRow("past the bottom edge") << QPoint(100, 700) << QPoint(100, 596);
    QTest::newRow("above the top") << QPoint(100, -20) << QPoint(100, 0);
    // The left side is not limited, unlike the top, where -20 becomes 0.
    QTest::newRow("left of the left edge") << QPoint(-50, 100) << QPoint(-50, 100);
    // One pixel past the limit on both axes, so 797 and 597 each step back by one.
    QTest::newRow("on the 3 px margin") << QPoint(797, 597) << QPoint(796, 596);
}

void TstShellChrome::movesStayInsideTheAvailableArea()
{
    QFETCH(QPoint, wanted);
    QFETCH(QPoint, taken);
    QCOMPARE(Window_Base::clampedPosition(wanted, QRect(0, 0, 800, 600)), taken);
}

void TstShellChrome::loadFollowsTheTimeDeltas()
{
    Widget_Cpu cpu;
    auto reader = std::make_unique<ScriptedReader>();
    // Keep a plain pointer before the move empties the unique_ptr. It is usable only while the
    // meter holds on to this reader.
    ScriptedReader *script = reader.get();
    cpu.setReader(std::move(reader));

    // (idle, kernel, user): a fully idle interval, a fully busy one, one without any time.
    script->advance(100, 100, 0);
    cpu.cpuUpDate();
    QCOMPARE(cpu.load(), 0);
    script->advance(0, 100, 100);
    cpu.cpuUpDate();
    QCOMPARE(cpu.load(), 100);
    QCOMPARE(cpu.bar()->m_value, 100.0);
    // With no time elapsed there is nothing to divide by, and the meter keeps its last figure.
    script->advance(0, 0, 0);
    cpu.cpuUpDate();
    QCOMPARE(cpu.load(), 100);
    // Several busy processors still make 100, not a wrapped figure.
    script->advance(0, qint64(1) << 40, qint64(1) << 41);
    cpu.cpuUpDate();
    QCOMPARE(cpu.load(), 100);
    // (100 + 100 - 50) / 200 makes 75 percent.
    script->advance(50, 100, 100);
    cpu.cpuUpDate();
    QCOMPARE(cpu.load(), 75);

    int load = -1;
    // Totals that run backwards, from 10 to 5, are refused, and the output keeps the -1 it came
    // with.
    QVERIFY(!KVCpuTimesReader::loadPercent({10, 10, 10}, {5, 5, 5}, &load));
    QCOMPARE(load, -1);
}

void TstShellChrome::procStatLinesAreRead_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("idle");
    QTest::addColumn<qint64>("kernel");
    QTest::addColumn<qint64>("user");
    // user nice system idle iowait irq softirq steal
    QTest::newRow("full") << QByteArray("cpu  10 2 30 400 5 6 7 8 0 0\ncpu0 1 1 1 1 1 1 1 1\n")
                          << true << qint64(405) << qint64(30 + 6 + 7 + 8 + 400 + 5)
                          << qint64(12);
    // Steal counts as 0 when the column is absent: idle 1 + 1, kernel 1 + 1 + 1 + 2, user 1 + 1.
    QTest::newRow("no steal column") << QByteArray("cpu 1 1 1 1 1 1 1\n") << true
                                     << qint64(2) << qint64(5) << qint64(2);
    QTest::newRow("short") << QByteArray("cpu 1 2 3\n") << false << qint64(0) << qint64(0)
                           << qint64(0);
    QTest::newRow("garbage") << QByteArray("cpu a b c d e f g h\n") << false << qint64(0)
                             << qint64(0) << qint64(0);
    QTest::newRow("empty") << QByteArray() << false << qint64(0) << qint64(0) << qint64(0);
}

void TstShellChrome::procStatLinesAreRead()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, ok);
    KVCpuTimes times;
    QCOMPARE(KVCpuTimesReader::parseProcStat(text, &times), ok);
    // The zeros in the failing rows only fill the columns and are not compared.
    if (!ok)
        return;
    QTEST(times.idle, "idle");
    QTEST(times.kernel, "kernel");
    QTEST(times.user, "user");
}

void TstShellChrome::clockAndBarShapes()
{
    Widget_Cpu cpu;
    cpu.xytimerUpDate();
    // The pattern demands the space after the seconds; the date has none.
    QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d $"))
                .match(cpu.timeLabel()->text()).hasMatch());
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d$"))
                .match(cpu.dateLabel()->text()).hasMatch());
    // 180 x 38 is the least: where the system's fonts need more, the panel widens rather than
    // letting its caption run into the clock.
    QCOMPARE(cpu.height(), 38);
    QVERIFY(cpu.width() >= 180);
    QCOMPARE(cpu.bar()->sizeHint(), QSize(70, 8));

    // The panel under the meter comes with the mouse, as wide as the meter, and goes with it.
    cpu.show();
    const QPointF inside(5, 5);
    // The events are sent by hand, so the outcome doesn't hang on where the real pointer is.
    QEnterEvent enter(inside, inside, cpu.mapToGlobal(inside));
    QApplication::sendEvent(&cpu, &enter);
    QVERIFY(cpu.toolTipPanel()->isVisible());
    // Five pixels wider than the meter itself.
    QCOMPARE(cpu.toolTipPanel()->width(), cpu.width() + 5);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&cpu, &leave);
    QVERIFY(!cpu.toolTipPanel()->isVisible());

    QCOMPARE(myProgressBar1::scaleLines(70),
             (QList<int>{7, 14, 21, 28, 35, 42, 49, 56, 63, 70}));
    // Lines may run past the width: at 75 the last one lies at 77. A width of 9 is too small for
    // any.
    QCOMPARE(myProgressBar1::scaleLines(75).last(), 77);
    QVERIFY(myProgressBar1::scaleLines(9).isEmpty());
}

// Under the client's style sheet the clock and the meter's caption stand out from the dark tab
// row they sit on; they were drawn in the work areas' dark text, nearly invisible.
void TstShellChrome::clockIsReadableOnTheTabRow()
{
    // Set before the row is built, and reset only after the inner block has destroyed the row.
    qApp->setStyleSheet(KVSkin::styleSheet());
    {
        Widget_TabBar row;
        row.resize(800, 44);
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        const QImage shot = row.grab().toImage();
        Widget_Cpu *cpu = row.cornerWidget();
        const QList<QLabel *> labels = {cpu->timeLabel(), cpu->dateLabel(),
                                        cpu->findChild<QLabel *>(QStringLiteral("Cpu_label"))};
        for (QLabel *label : labels) {
            // findChild() gives null if no label has that object name.
            QVERIFY(label);
            // A corner of the label: its text is centred, so the row's own picture shows there.
            const QPoint corner = label->mapTo(&row, QPoint(1, 1));
            // The image is in device pixels and the corner in logical ones; at a ratio of 2 the
            // point (10, 1) is read at (20, 2).
            const QColor ground = shot.pixelColor(corner * shot.devicePixelRatio());
            const QColor text = label->palette().color(label->foregroundRole());
            // 4.5 to 1 is the WCAG AA minimum for text of normal size.
            QVERIFY2(ContrastRatio::of(text, ground) >= 4.5,
                     qPrintable(QStringLiteral("%1: %2 on %3").arg(label->objectName(),
                                                                   text.name(), ground.name())));
        }
    }
    qApp->setStyleSheet(QString());
}

void TstShellChrome::tilesFollowTheEdition_data()
{
    QTest::addColumn<QString>("company");
    QTest::addColumn<QList<int>>("visible");
    QTest::addColumn<int>("rows");
    // The device tile (4) is never shown nor placed, in any edition.
    const QList<int> twoRows{0, 1, 2, 3, 5, 6, 7};
    const QList<int> threeRows{0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11};
    QTest::newRow("Castrow") << QStringLiteral("Castrow") << twoRows << 2;
    QTest::newRow("Brenlow") << QStringLiteral("Brenlow") << twoRows << 2;
    QTest::newRow("Stellwick") << QStringLiteral("Stellwick") << twoRows << 2;
    QTest::newRow("generic") << QStringLiteral("tarvelon") << threeRows << 3;
}

void TstShellChrome::tilesFollowTheEdition()
{
    QFETCH(QString, company);
    QFETCH(QList<int>, visible);
    QFETCH(int, rows);
    // Comes before the panel is built, so the panel finds the edition already in place.
    setEdition(company);
    Widget_ControlPanel panel;
    auto *grid = panel.findChild<QGridLayout *>();
    QVERIFY(grid);
    QList<int> shown;
    QSet<int> shownRows;
    for (int i = 0; i < Widget_ControlPanel::TileCount; ++i) {
        // The panel itself is never shown, so isVisible() would be false for every tile.
        // isVisibleTo() tells whether a tile would appear along with the panel.
        if (!panel.tile(i)->isVisibleTo(&panel))
            continue;
        shown.append(i);
        int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
        const int at = grid->indexOf(panel.tile(i));
        // A visible tile missing from the grid would have no row to count.
        QVERIFY(at >= 0);
        grid->getItemPosition(at, &row, &column, &rowSpan, &columnSpan);
        // A set, so tiles sharing a row count it once.
        shownRows.insert(row);
    }
    QCOMPARE(shown, visible);
    QCOMPARE(shownRows.size(), rows);
    // Hiding is not enough for this tile: it must not take up a cell in the grid either.
    QCOMPARE(grid->indexOf(panel.tile(Widget_ControlPanel::TileDevice)), -1);
    QCOMPARE(panel.tile(Widget_ControlPanel::TileLog)->caption()->text(),
             QStringLiteral("#912"));
    QCOMPARE(panel.tile(Widget_ControlPanel::TileLog)->caption()->width(), 80);
}

void TstShellChrome::hoverDescribesTheTile()
{
    setEdition(QStringLiteral("tarvelon"));
    Widget_ControlPanel panel;
    QLabel *info = panel.infoLabel();
    QCOMPARE(info->text(), QStringLiteral("#922"));
    // Emits the button's own signal in place of a real hover, so the panel needs no place on
    // screen.
    auto hover = [&](int tile) {
        ToolButton *button = panel.tile(tile)->button();
        emit button->mouseEnter(button);
    };
    hover(Widget_ControlPanel::TileAccount);
    // The placeholder of text 926 is filled with the program's name, without folder or extension.
    QCOMPARE(info->text(),
             QStringLiteral("#926 ")
                 + Widget_ControlPanel::programBaseName(QCoreApplication::applicationFilePath()));
    QVERIFY(!info->text().endsWith(QStringLiteral(".exe")));
    hover(Widget_ControlPanel::TileAlarmConfig);
    QCOMPARE(info->text(), QStringLiteral("#935"));
    hover(Widget_ControlPanel::TileLog);
    QCOMPARE(info->text(), QStringLiteral("#925"));

    QCOMPARE(Widget_ControlPanel::programBaseName(QStringLiteral("C:/Program/vexa.exe")),
             QStringLiteral("vexa"));
    // Only a lower-case .exe is cut off; the folder goes in both cases.
    QCOMPARE(Widget_ControlPanel::programBaseName(QStringLiteral("/opt/VEXA.EXE")),
             QStringLiteral("VEXA.EXE"));

    QSignalSpy log(&panel, &Widget_ControlPanel::logRequest);
    panel.tile(Widget_ControlPanel::TileLog)->button()->click();
    QCOMPARE(log.count(), 1);
}

// Supplies main() with a QApplication and runs the private slots in the order the class declares
// them, so the slot defined below runs too.
QTEST_MAIN(TstShellChrome)
// A tile the operator may not use is drawn otherwise than one that can be used: its icon and
// its frame, in the pixels themselves.
void TstShellChrome::disabledTileLooksDisabled()
{
    QVERIFY(KVSkin::apply(qApp));
    Widget_ControlPanel panel;
    panel.resize(900, 600);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    ToolButton *button = panel.tile(Widget_ControlPanel::TileLog)->button();
    // Taken before the tile is disabled; both pictures come from the same button, so only its
    // state differs between them.
    const QImage enabled = button->grab().toImage();
    panel.tile(Widget_ControlPanel::TileLog)->setEnabled(false);
    const QImage disabled = button->grab().toImage();
    // The loop reads both images at the same x and y, which needs equal sizes.
    QCOMPARE(enabled.size(), disabled.size());
    int differing = 0;
    int frame = 0;
    for (int y = 0; y < enabled.height(); ++y) {
        for (int x = 0; x < enabled.width(); ++x) {
            const QColor a = enabled.pixelColor(x, y);
            const QColor b = disabled.pixelColor(x, y);
            // Sums the change over the three colour channels, so slight shifts don't count: 15
            // levels in each make 45 and pass, 10 in each make 30 and don't.
            const bool differs = qAbs(a.red() - b.red()) + qAbs(a.green() - b.green())
                    + qAbs(a.blue() - b.blue()) > 40;
            differing += differs ? 1 : 0;
            // Only the outermost ring of pixels counts as the frame.
            const bool edge = x == 0 || y == 0 || x == enabled.width() - 1
                || y == enabled.height() - 1;
            frame += differs && edge ? 1 : 0;
        }
    }
    // More than a twentieth of the picture must change: over 500 pixels for a button of 100 x 100.
    QVERIFY2(differing > enabled.width() * enabled.height() / 20,
             qPrintable(QString::number(differing)));
    // The outline says it at a glance, whatever the icon.
    QVERIFY2(frame > enabled.width(), qPrintable(QString::number(frame)));
    qApp->setStyleSheet(QString());
}

#include "tst_shellchrome.moc"
