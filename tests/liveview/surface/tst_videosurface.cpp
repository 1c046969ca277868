// The video surface and the control bar other players reuse: which buttons the bar shows at a
// width and which its pop-up offers, the pop-up's size, the closing rules, and the surface's
// idle look.
#include "KVConfig.h"
#include "Widget_Video.h"
#include "Widget_Video_Controlbar.h"
#include "Widget_Video_Controlbar_Menu.h"

#include <QSignalSpy>
#include <QLayout>
#include <QToolButton>
#include <QtTest>

namespace {

QList<QWidget *> makeButtons(int n, const QString &prefix)
{
    QList<QWidget *> list;
    for (int i = 0; i < n; ++i) {
        auto *b = new QToolButton;
        b->setText(prefix + QString::number(i));
        list << b;
    }
    return list;
}

QString names(const QList<QWidget *> &buttons)
{
    QStringList out;
    for (QWidget *b : buttons)
        out << static_cast<QToolButton *>(b)->text();
    return out.join(QLatin1Char(' '));
}

// Counts the Leave events a widget gets.
class LeaveCounter : public QObject
{
public:
    int leaves = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        leaves += event->type() == QEvent::Leave ? 1 : 0;
        return false;
    }
};

// A video window holding a bar along its bottom.
struct Window
{
    Window(int left, int right)
        : leftButtons(makeButtons(left, QStringLiteral("L")))
        , rightButtons(makeButtons(right, QStringLiteral("R")))
        , bar(new Widget_Video_Controlbar(&video, leftButtons, rightButtons))
    {
        video.resize(400, 300);
        video.show();
    }

    void setWidth(int width) { bar->resize(width, 30); }

    // The bar's shown buttons, in order.
    QString shown() const
    {
        QList<QWidget *> out;
        for (QWidget *b : leftButtons + rightButtons) {
            if (b->parentWidget() == bar && b->isVisibleTo(bar))
                out << b;
        }
        return names(out);
    }
    QString offered() const { return names(bar->menu()->buttons()); }
    bool menuButton() const { return bar->menuButton()->isVisibleTo(bar); }
    // Shown items (the menu button included) that reach past the bar's margins or lie over
    // one another.
    QStringList crowded() const
    {
        bar->layout()->activate();
        QList<QWidget *> items;
        for (QWidget *b : leftButtons + rightButtons + QList<QWidget *>{bar->menuButton()}) {
            if (b->parentWidget() == bar && b->isVisibleTo(bar))
                items << b;
        }
        QStringList out;
        const QRect inside = bar->rect().adjusted(5, 0, -5, 0);
        for (int i = 0; i < items.size(); ++i) {
            const QString name = items.at(i)->property("text").toString();
            if (!inside.contains(items.at(i)->geometry()))
                out << name + QStringLiteral(" out");
            for (int j = i + 1; j < items.size(); ++j) {
                if (items.at(i)->geometry().intersects(items.at(j)->geometry()))
                    out << name + QStringLiteral(" over ")
                               + items.at(j)->property("text").toString();
            }
        }
        return out;
    }

    QWidget video;
    QList<QWidget *> leftButtons;
    QList<QWidget *> rightButtons;
    Widget_Video_Controlbar *bar;
};

} // namespace

class tst_VideoSurface : public QObject
{
    Q_OBJECT

private slots:
    void rightButtonsByWidth_data();
    void rightButtonsByWidth();
    void hiddenButtonIsShownNowhere();
    void leftButtonsOverflowIntoThePopup();
    void popupSize();
    void closingRules();
    void idleSurface();
};

void tst_VideoSurface::rightButtonsByWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("menu");
    QTest::addColumn<QString>("offered");
    QTest::newRow("200 px") << 200 << "R0 R1 R2 R3 R4 R5 R6" << false << "";
    // The menu button takes a right button's place at the row's end.
    QTest::newRow("180 px") << 180 << "R0 R1 R2 R3 R4" << true << "R5 R6";
    QTest::newRow("104 px") << 104 << "R0 R1" << true << "R2 R3 R4 R5 R6";
    QTest::newRow("37 px") << 37 << "" << true << "R0 R1 R2 R3 R4 R5 R6";
}

void tst_VideoSurface::rightButtonsByWidth()
{
    QFETCH(int, width);
    QFETCH(QString, shown);
    QFETCH(bool, menu);
    QFETCH(QString, offered);
    Window w(0, 7);
    w.setWidth(width);
    QCOMPARE(w.shown(), shown);
    QCOMPARE(w.menuButton(), menu);
    QCOMPARE(w.offered(), offered);
    QCOMPARE(w.crowded(), QStringList());
    QCOMPARE(w.bar->height(), 30);
    QCOMPARE(w.bar->sizeHint(), QSize(100, 30));
    QCOMPARE(w.rightButtons.first()->objectName(), QStringLiteral("right"));
    QCOMPARE(w.rightButtons.first()->width(), 23);
}

void tst_VideoSurface::hiddenButtonIsShownNowhere()
{
    Window w(0, 7);
    w.setWidth(200);
    w.bar->setHiddenButton(w.rightButtons.at(2));
    QCOMPARE(w.shown(), QStringLiteral("R0 R1 R3 R4 R5 R6"));
    QVERIFY(!w.menuButton());
    w.setWidth(150);
    QCOMPARE(w.shown(), QStringLiteral("R0 R1 R3 R4"));
    QCOMPARE(w.offered(), QStringLiteral("R5 R6"));
    // Hidden where it would overflow: neither place, and no menu with nothing in it.
    w.setWidth(180);
    w.bar->setHiddenButton(w.rightButtons.at(6));
    QCOMPARE(w.shown(), QStringLiteral("R0 R1 R2 R3 R4 R5"));
    QCOMPARE(w.offered(), QString());
    QVERIFY(!w.menuButton());
    w.setWidth(36);
    QCOMPARE(w.offered(), QStringLiteral("R0 R1 R2 R3 R4 R5"));
    // Cleared: back at the next layout.
    w.bar->setHiddenButton(nullptr);
    w.setWidth(200);
    QCOMPARE(w.shown(), QStringLiteral("R0 R1 R2 R3 R4 R5 R6"));
}

void tst_VideoSurface::leftButtonsOverflowIntoThePopup()
{
    Window w(3, 4);
    QCOMPARE(w.leftButtons.first()->width(), 30);
    QCOMPARE(w.leftButtons.first()->objectName(), QStringLiteral("left"));
    // 180 px: 170 less the menu button's 27 leaves the three left buttons and one right one.
    w.setWidth(180);
    QCOMPARE(w.shown(), QStringLiteral("L0 L1 L2 R0"));
    QVERIFY(w.menuButton());
    QCOMPARE(w.offered(), QStringLiteral("R1 R2 R3"));
    QCOMPARE(w.crowded(), QStringList());
    // Left ones that do not fit come first in the pop-up.
    w.setWidth(70);
    QCOMPARE(w.shown(), QStringLiteral("L0"));
    QCOMPARE(w.offered(), QStringLiteral("L1 L2 R0 R1 R2 R3"));
    QCOMPARE(w.crowded(), QStringList());
    w.bar->setHiddenButton(w.rightButtons.at(1));
    QCOMPARE(w.offered(), QStringLiteral("L1 L2 R0 R2 R3"));
    // Everything fits: no menu.
    w.setWidth(400);
    QCOMPARE(w.shown(), QStringLiteral("L0 L1 L2 R0 R2 R3"));
    QVERIFY(!w.menuButton());
    QCOMPARE(w.offered(), QString());
}

void tst_VideoSurface::popupSize()
{
    QList<QWidget *> three = makeButtons(3, QStringLiteral("B"));
    for (QWidget *b : three)
        b->setFixedWidth(23);
    Widget_Video_Controlbar_Menu menu(nullptr, three, {});
    QCOMPARE(menu.size(), QSize(91, 30));
    menu.setButtons({}, {});
    QCOMPARE(menu.height(), 0);
    QCOMPARE(menu.width(), 10);
    menu.setButtons(three.mid(0, 1), three.mid(1));
    QCOMPARE(menu.size(), QSize(64, 30));
}

void tst_VideoSurface::closingRules()
{
    Window w(0, 7);
    LeaveCounter leaves;
    w.video.installEventFilter(&leaves);
    QVERIFY(QTest::qWaitForWindowExposed(&w.video));
    w.setWidth(180);
    QSignalSpy hidden(w.bar, &Widget_Video_Controlbar::controlBarWasHiden);

    // Leaving through the pop-up is leaving the video window.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(w.bar->menu(), &leave);
    QCOMPARE(leaves.leaves, 1);

    // Opened below the menu button, right edges aligned.
    w.bar->menuButton()->click();
    QVERIFY(w.bar->menu()->isVisible());
    const QPoint corner = w.bar->menuButton()->mapToGlobal(QPoint(0, 0));
    // A window's contents sit inside the platform's frame margins, the pop-up's as well.
    const QPoint frame = w.video.geometry().topLeft() - w.video.frameGeometry().topLeft();
    QCOMPARE(w.bar->menu()->pos(),
             QPoint(corner.x() + w.bar->menuButton()->width() - w.bar->menu()->width(),
                    corner.y() + w.bar->menuButton()->height())
                 + frame);
    // A click elsewhere closes the pop-up, which hides the bar once.
    QTest::mouseClick(w.bar->menu(), Qt::LeftButton, {}, QPoint(-50, -50));
    QTRY_VERIFY(!w.bar->menu()->isVisible());
    QVERIFY(!w.bar->isVisible());
    QCOMPARE(hidden.count(), 1);

    // The bar hidden by its owner takes its pop-up along, without the signal.
    w.bar->show();
    w.bar->menuButton()->click();
    QVERIFY(w.bar->menu()->isVisible());
    w.bar->hide();
    QVERIFY(!w.bar->menu()->isVisible());
    QCOMPARE(hidden.count(), 1);
}

void tst_VideoSurface::idleSurface()
{
    const auto lit = [](const QImage &image) {
        for (int y = 0; y < image.height(); y += 4) {
            for (int x = 0; x < image.width(); x += 4) {
                if (image.pixelColor(x, y) != QColor(Qt::black))
                    return true;
            }
        }
        return false;
    };
    KVConfig *config = KVConfig::instance();
    Widget_Video plain;
    plain.resize(160, 120);
    QVERIFY(!plain.showsLogo());
    QVERIFY(!lit(plain.grab().toImage()));

    config->m_editionFlags[KVConfig::Ruvex] = 1;
    Widget_Video branded;
    config->m_editionFlags[KVConfig::Ruvex] = 0;
    branded.resize(160, 120);
    QVERIFY(branded.showsLogo());
    QVERIFY(lit(branded.grab().toImage()));
    branded.setHandles(reinterpret_cast<void *>(quintptr(1)), 7);
    branded.setPlaying(true);
    QCOMPARE(branded.playerHandle(), 7u);
    // Before the stream's first picture: black, never the logo over it.
    QVERIFY(!lit(branded.grab().toImage()));
    branded.setPlaying(false);
    QVERIFY(lit(branded.grab().toImage()));
}

QTEST_MAIN(tst_VideoSurface)
#include "tst_videosurface.moc"
