// The record player on real record files written from the media engine's camera loop and
// played by the simulated fleet's local player: open, play, pause, the speed ladder, seeking,
// the end of the file, and the zoom rectangle drawn while it is dragged.
#include "../../adapter/PlaybackTestSupport.h"
#include "../../support/CloseInWait.h"
#include "../../support/GuiBlockWatch.h"
#include "../../support/LogCapture.h"
#include "../../support/NumberedLanguage.h"
#include "../../support/OutsideFileCauses.h"
#include "../../support/WidgetMouse.h"

#include "Widget_Menu_OpenVideo.h"
#include "Widget_Video.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QListWidget>
#include <QPushButton>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>
#include <QToolButton>

using WidgetMouse::mouse;

namespace {

QStringList journalArgs(const QString &operation)
{
    QStringList args;
    for (const KVSimFleet::JournalEntry &e : KVSimFleet::instance()->journal()) {
        if (e.operation == operation)
            args.append(e.arguments);
    }
    return args;
}

QList<int> modesSent()
{
    QList<int> modes;
    static const QRegularExpression mode(QStringLiteral("mode (\\d+)"));
    for (const QString &a : journalArgs(QStringLiteral("SetPlayMode")))
        modes.append(mode.match(a).captured(1).toInt());
    return modes;
}

bool isRed(const QImage &image, const QPoint &p)
{
    const QColor c = image.pixelColor(p);
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}

} // namespace

class TstRecordPlayer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void playsPausesSeeksAndEnds();
    void markedFileShowsItsLengthAndSeeks();
    void zoomRectangleFollowsTheDrag();
    void refusesWhatIsNoRecordFile_data();
    void refusesWhatIsNoRecordFile();
    void closedWhileItsFileIsChecked();
    void closedWhileADoubleClickedFileIsChecked();

private:
    // Opens the file and waits until its first picture is on the surface.
    void openAndShowFirstFrame(Widget_Menu_OpenVideo &player, const QString &path = QString());

    QTemporaryDir m_dir;
    QString m_path;
    QString m_markedPath;
    const qint64 m_firstUs = yesterdayUs() + 9 * 3600 * kSecondUs;
};

void TstRecordPlayer::initTestCase()
{
    NumberedLanguage::load();
    m_path = m_dir.filePath(QStringLiteral("Gate_CH1_5_1_2_20151201083005.rf"));
    QVERIFY(writeRecord(m_path, m_firstUs, 4));
    // A device of record flag 1 marks its files; the adapter gives their times from the start.
    m_markedPath = m_dir.filePath(QStringLiteral("Gate_CH1_5_1_2_20151201083006.rm.rf"));
    QVERIFY(writeRecord(m_markedPath, m_firstUs, 4));
}

void TstRecordPlayer::init()
{
    resetFleet();
    KVSimFleet::instance()->setManualPlayClock(true);
}

void TstRecordPlayer::openAndShowFirstFrame(Widget_Menu_OpenVideo &player, const QString &path)
{
    player.resize(900, 600);
    player.show();
    QVERIFY(QTest::qWaitForWindowExposed(&player));
    player.openFile(path.isEmpty() ? m_path : path, 0);
    QVERIFY(player.isOpen());
    QTRY_VERIFY_WITH_TIMEOUT(runClockUntil([&player]() {
        for (const KVSimFleet::PlayInfo &p : KVSimFleet::instance()->plays()) {
            if (p.kind == QLatin1String("file") && p.painted > 0)
                return true;
        }
        return false;
    }, 20), kWaitMs);
}

void TstRecordPlayer::playsPausesSeeksAndEnds()
{
    Widget_Menu_OpenVideo player(nullptr, nullptr);
    openAndShowFirstFrame(player);
    // The same file again keeps one row.
    player.openFile(m_path, 0);
    QCOMPARE(player.list()->count(), 1);
    QCOMPARE(player.mode(), int(Widget_Menu_OpenVideo::Play));
    QCOMPARE(player.rangeStartUs(), quint64(m_firstUs));
    QVERIFY(player.durationUs() >= quint64(3 * kSecondUs));
    QVERIFY(!player.button("playBtn")->isEnabled());
    QVERIFY(player.button("pauseBtn")->isEnabled());

    // The label counts up on the refresh timer.
    const QString total = Widget_Menu_OpenVideo::timeText(0, player.durationUs()).mid(9);
    KVSimFleet::instance()->advancePlayClock(2100);
    QTRY_VERIFY_WITH_TIMEOUT(player.timeLabel()->text().startsWith(QStringLiteral("00:00:02")),
                             kWaitMs);
    QVERIFY(player.timeLabel()->text().endsWith(total));
    QVERIFY(player.slider()->value() > 0);

    player.pause();
    QCOMPARE(player.mode(), int(Widget_Menu_OpenVideo::Pause));
    QVERIFY(!player.refreshTimer()->isActive());
    QVERIFY(player.button("playBtn")->isEnabled());

    // From play: slower, then faster; the top of the ladder is sent again.
    player.play();
    const int before = modesSent().size();
    player.slow();
    player.fast();
    for (int i = 0; i < 4; ++i)
        player.fast();
    QCOMPARE(modesSent().mid(before), (QList<int>{4, 16, 17, 18, 19, 19}));
    QCOMPARE(player.speedLabel()->text(), Widget_Menu_OpenVideo::speedText(19));
    player.play();

    // Releasing the slider at half seeks to the middle of the file's range.
    player.slider()->setValue(player.slider()->maximum() / 2);
    QVERIFY(QMetaObject::invokeMethod(&player, "videoSliderReleased"));
    const QString seek = journalArgs(QStringLiteral("SetPlayTimePos")).last();
    const quint64 middle = player.rangeStartUs() + player.durationUs() / 2;
    QVERIFY2(seek.endsWith(QStringLiteral("time %1").arg(middle)), qPrintable(seek));

    // Played to its end, the player stops and can start again.
    QVERIFY(runClockUntil([&player]() {
        QCoreApplication::processEvents();
        return player.mode() == Widget_Menu_OpenVideo::Stopped;
    }));
    QVERIFY(!player.isOpen());
    QCOMPARE(player.timeLabel()->text(), QStringLiteral("00:00:00/00:00:00"));
    QVERIFY(player.button("playBtn")->isEnabled());
    QVERIFY(!player.button("pauseBtn")->isEnabled());
    QCOMPARE(journalArgs(QStringLiteral("PlayEnded")).size(), 1);
}

// A marked file has its length from the start: the total shows, the slider moves with the play
// and a seek lands in the middle of the file, not at its start.
void TstRecordPlayer::markedFileShowsItsLengthAndSeeks()
{
    Widget_Menu_OpenVideo player(nullptr, nullptr);
    openAndShowFirstFrame(player, m_markedPath);
    QCOMPARE(Widget_Menu_OpenVideo::fileKind(m_markedPath), 1);
    QCOMPARE(player.rangeStartUs(), quint64(0));
    QVERIFY(player.durationUs() >= quint64(3 * kSecondUs));
    const QString total = Widget_Menu_OpenVideo::timeText(0, player.durationUs()).mid(9);
    QVERIFY(total != QStringLiteral("00:00:00"));

    KVSimFleet::instance()->advancePlayClock(1100);
    QTRY_VERIFY_WITH_TIMEOUT(player.timeLabel()->text().startsWith(QStringLiteral("00:00:01")),
                             kWaitMs);
    QVERIFY(player.timeLabel()->text().endsWith(total));
    QVERIFY(player.slider()->value() > 0);

    player.slider()->setValue(player.slider()->maximum() / 2);
    QVERIFY(QMetaObject::invokeMethod(&player, "videoSliderReleased"));
    const QString seek = journalArgs(QStringLiteral("SetPlayTimePos")).last();
    QVERIFY2(seek.endsWith(QStringLiteral("time %1").arg(player.durationUs() / 2)),
             qPrintable(seek));
    // Playing on from the middle, the label says so.
    KVSimFleet::instance()->advancePlayClock(100);
    QTRY_VERIFY_WITH_TIMEOUT(player.timeLabel()->text().startsWith(QStringLiteral("00:00:02")),
                             kWaitMs);
    player.stop();
}

void TstRecordPlayer::zoomRectangleFollowsTheDrag()
{
    Widget_Menu_OpenVideo player(nullptr, nullptr);
    openAndShowFirstFrame(player);
    player.pause();
    QWidget *surface = player.surface();
    player.zoom();
    QVERIFY(player.isZoomOn());

    const QPoint press(20, 20);
    const QPoint corner(140, 100);
    mouse(surface, QEvent::MouseButtonPress, press);
    // Under 4 px in both directions the rectangle does not start.
    mouse(surface, QEvent::MouseMove, press + QPoint(3, 3));
    QImage image = surface->grab().toImage();
    QVERIFY(!isRed(image, QPoint(20, 22)));
    mouse(surface, QEvent::MouseMove, corner);
    image = surface->grab().toImage();
    QVERIFY(isRed(image, QPoint(20, 60)));   // left edge
    QVERIFY(isRed(image, QPoint(80, 20)));   // top edge
    // The outline lies on the right column or just past it, as the painter strokes it.
    QVERIFY(isRed(image, QPoint(140, 60)) || isRed(image, QPoint(141, 60)));
    QVERIFY(!isRed(image, QPoint(80, 60)));  // inside: the picture, not filled

    mouse(surface, QEvent::MouseButtonRelease, corner);
    QVERIFY(!isRed(surface->grab().toImage(), QPoint(20, 60)));
    const QStringList areas = journalArgs(QStringLiteral("SetViewArea"));
    QVERIFY(!areas.isEmpty());
    QVERIFY2(areas.last().contains(QStringLiteral("rect 20 20 140 100 size %1x%2")
                                       .arg(surface->width())
                                       .arg(surface->height())),
             qPrintable(areas.last()));

    // A click without a rectangle returns to the whole picture.
    mouse(surface, QEvent::MouseButtonPress, press);
    mouse(surface, QEvent::MouseButtonRelease, press);
    const QStringList whole = journalArgs(QStringLiteral("SetViewArea"));
    QCOMPARE(whole.size(), areas.size() + 1);
    QVERIFY2(whole.last().contains(QStringLiteral("size 0x0")), qPrintable(whole.last()));

    player.stop();
    QVERIFY(!player.isZoomOn());
}

void TstRecordPlayer::refusesWhatIsNoRecordFile_data()
{
    QTest::addColumn<QString>("cause");
    for (const char *cause : {"FIFO", "link to /dev/zero", "folder", "picture named .rf",
                              "sparse record header"})
        QTest::newRow(cause) << QString::fromLatin1(cause);
}

// A file that is no record of the client's is refused with its reason before the engine opens
// it: a FIFO never holds the window waiting for a writer, a sparse file of 100 MB that starts
// as a picture is never read through.
void TstRecordPlayer::refusesWhatIsNoRecordFile()
{
    QFETCH(QString, cause);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("Gate_CH1_5_1_2_20151201083007.rf"));
    const QByteArray native = QFile::encodeName(path);
    if (cause == QLatin1String("FIFO")) {
        QVERIFY(::mkfifo(native.constData(), 0600) == 0);
    } else if (cause == QLatin1String("link to /dev/zero")) {
        QVERIFY(::symlink("/dev/zero", native.constData()) == 0);
    } else if (cause == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (cause == QLatin1String("picture named .rf")) {
            QImage picture(64, 48, QImage::Format_RGB32);
            picture.fill(Qt::green);
            QVERIFY(picture.save(&file, "PNG"));
        } else {
            // The container's first bytes, then nothing but a hole.
            file.write(QByteArray::fromHex("1a45dfa3"));
        }
        QVERIFY(file.resize(100LL * 1024 * 1024));
    }
    QStringList said;
    LogCapture log("vexa.mainwindow", &said);
    Widget_Menu_OpenVideo player(nullptr, nullptr);
    player.resize(900, 600);
    player.show();
    QVERIFY(QTest::qWaitForWindowExposed(&player));
    GuiBlockWatch watch;
    bool stuck = false;
    {
        OutsideFileCauses::FifoRelease release(path, 20000);
        watch.start();
        player.openFile(path, 0);
        stuck = release.stuck();
    }
    const double longestMs = watch.stop();
    qInfo("longest block of the window's thread: %.1f ms", longestMs);
    QVERIFY2(!stuck, "the player waited for a writer of the FIFO");
    QVERIFY(!player.isOpen());
    QVERIFY(journalArgs(QStringLiteral("StartLocalPlayHandle")).isEmpty());
    // The reason the operator is told (a toast, where the client runs one) is also logged.
    const QString reason = cause.contains(QLatin1String("record")) || cause.contains(
                               QLatin1String("picture")) ? QStringLiteral("T5271")
                                                         : QStringLiteral("T4950");
    QVERIFY2(!said.filter(QStringLiteral("refused")).filter(reason).isEmpty(),
             qPrintable(said.join(QLatin1Char('\n'))));
    // The row of a file that cannot play goes.
    QCOMPARE(player.list()->count(), 0);
}

// The file is checked and opened under a wait that serves the window's events: the player closed
// meanwhile is deleted inside it, and nothing plays for it.
void TstRecordPlayer::closedWhileItsFileIsChecked()
{
    auto *player = new Widget_Menu_OpenVideo(nullptr, nullptr);
    const QPointer<Widget_Menu_OpenVideo> watched(player);
    player->resize(900, 600);
    player->show();
    QVERIFY(QTest::qWaitForWindowExposed(player));
    CloseInWait close(player);
    player->openFile(m_path, 0);
    QVERIFY(close.closed);
    QVERIFY(!watched);
    QVERIFY(journalArgs(QStringLiteral("StartLocalPlayHandle")).isEmpty());
}

// A row played again by a double click, the player closed while its file is checked: the
// list's own handling of the click goes on after its signal, on a list that must still be
// there (a double click is pressed twice before the toolkit calls it one).
void TstRecordPlayer::closedWhileADoubleClickedFileIsChecked()
{
    auto *player = new Widget_Menu_OpenVideo(nullptr, nullptr);
    const QPointer<Widget_Menu_OpenVideo> watched(player);
    player->resize(900, 600);
    player->show();
    QVERIFY(QTest::qWaitForWindowExposed(player));
    player->openFile(m_path, 0);
    QVERIFY(player->isOpen());
    player->findChild<QPushButton *>(QStringLiteral("showOrHideBtn"))->click();
    QListWidget *list = player->list();
    QTRY_VERIFY(list->isVisible());
    QCOMPARE(list->count(), 1);
    QWidget *rows = list->viewport();
    const QPoint at = list->visualItemRect(list->item(0)).center();
    QTest::mouseClick(rows, Qt::LeftButton, {}, at);
    CloseInWait close(player);
    QTest::mousePress(rows, Qt::LeftButton, {}, at);
    QTest::mouseDClick(rows, Qt::LeftButton, {}, at);
    QTRY_VERIFY(close.closed);
    QVERIFY(!watched);
}

QTEST_MAIN(TstRecordPlayer)
#include "tst_recordplayer.moc"
