// The alarm dock of the main window on the real alarm model: the status bar's states, the
// filters, the picture and record columns, the dock's geometry and tab, and the viewers.
#include "../../alarms/AlarmFixture.h"
#include "ToastLog.h"

#include "AlarmsSetup.h"
#include "KVAlarmDockServices.h"
#include "KVAlarmTableView.h"
#include "KvDockWidget.h"
#include "KvFileComboBox.h"
#include "MediaFileNames.h"
#include "Model_Events.h"
#include "Model_ServiceLocator.h"
#include "TabBar.h"
#include "UserSettings.h"
#include "LogLinesModel.h"
#include "Widget_Menu_OpenLog.h"
#include "Widget_Menu_OpenPicture.h"
#include "Widget_Menu_OpenVideo.h"
#include "Widget_Popup.h"
#include "Widget_StatusBar.h"
#include "Widget_StatusBottom.h"
#include "Widget_StatusWidget.h"
#include "Widget_TabWidget.h"
#include "Window_Main.h"

#include <QCheckBox>
#include <QEnterEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>

#include <sys/stat.h>

namespace {
// Drives the alarm dock's widgets, the main window that holds them and the picture, video and log
// viewers, by clicking buttons, sending events and calling slots. Tests that need alarms create a
// DockFixture before their widgets: it points the two globals here at its models and installs
// getters that read them. Alarms raised through the fixture then reach the widgets through the
// alarm model. The viewer tests need no alarms and work on temporary files or plain values.
Model_Alarms *s_alarms = nullptr;
Model_Events *s_events = nullptr;

// The dock services on the fixture's alarm model.
struct DockFixture : AlarmFixture
{
    // The getters capture nothing and read the globals when called, so they follow whichever
    // fixture is alive. The pointers are set first, so that a getter called during installation
    // would already find the models.
    DockFixture()
        : AlarmFixture({{KVSimDevice::Dvr4, "Shop", 7431}})
    {
        s_alarms = &alarms;
        s_events = &events;
        AlarmsSetup::installDockServices([]() { return s_alarms; }, []() { return s_events; });
    }
    ~DockFixture()
    {
        // The services go before the pointers are cleared, while both models still exist: the
        // events member and the base fixture's alarms are destroyed after this body has run.
        KVAlarmDockServices::reset();
        s_alarms = nullptr;
        s_events = nullptr;
    }
    Model_Events events;
};
} // namespace

class tst_AlarmDock : public QObject
{
    Q_OBJECT

private slots:
    void statusBarStatesAndSignals()
    {
        DockFixture f;
        Widget_StatusBar bar(false, true);
        QSignalSpy hide(&bar, &Widget_StatusBar::HideClicked);
        QSignalSpy alarm(&bar, &Widget_StatusBar::AlarmClicked);
        QSignalSpy event(&bar, &Widget_StatusBar::EventClicked);
        bar.alarmButton()->click();
        QCOMPARE(bar.isDockHidden(), false);
        bar.alarmButton()->click();
        QCOMPARE(bar.isDockHidden(), true);
        bar.eventButton()->click();
        bar.eventButton()->click();
        // The alarm button's two clicks ended with the dock hidden, while two clicks on the event
        // button from there end with it shown. The event button is therefore no plain toggle.
        QCOMPARE(bar.isDockHidden(), false);
        // Each of the four clicks sent the signal, and its last argument agrees with
        // isDockHidden().
        QCOMPARE(hide.count(), 4);
        QCOMPARE(hide.last().at(0).toBool(), false);

        // Auto-hide off: the mouse changes nothing.
        bar.setAutoHide(true);
        QCOMPARE(bar.isDockHidden(), false);
        // The button turns auto-hide on, and the call that had no effect before now hides the
        // dock.
        bar.autoHideButton()->click();
        bar.setAutoHide(true);
        QCOMPARE(bar.isDockHidden(), true);

        // In a tab no flag changes, but the signals still fire.
        bar.setInTab(true);
        bar.alarmButton()->click();
        bar.eventButton()->click();
        // The dock was hidden before it went into the tab. Neither the two clicks nor this call,
        // which would ask for it to be shown, may change that.
        bar.setAutoHide(false);
        QCOMPARE(bar.isDockHidden(), true);
        // Two clicks outside the tab and one inside it make three for each button.
        QCOMPARE(alarm.count(), 3);
        QCOMPARE(event.count(), 3);
        QVERIFY(bar.indicator()->isHidden());
    }

    void dockReportsTheMouseAtOnce()
    {
        KvDockWidget dock;
        // The spy needs a signal, so hide is here the dock's own signal with a bool, not the
        // QWidget slot of that name.
        QSignalSpy hide(&dock, &KvDockWidget::hide);
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QCoreApplication::sendEvent(&dock, &enter);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&dock, &leave);
        // The count is read straight after the two events, with no event loop in between, so a
        // report delayed by a timer would fail. Entering sends false and leaving sends true.
        QCOMPARE(hide.count(), 2);
        QCOMPARE(hide.at(0).at(0).toBool(), false);
        QCOMPARE(hide.at(1).at(0).toBool(), true);
    }

    // The choice is the settings' as it is made, written as every setting is (its own write,
    // or the shutdown's told save); the bar's end, after that save, writes nothing.
    void alarmSoundChoiceSurvivesARestart()
    {
        DockFixture f;
        const bool before = Widget_StatusBar::storedAlarmSound(false);
        const QByteArray file = QFile::encodeName(userSettingsFileName());
        struct stat saved = {};
        {
            Widget_StatusBar bar(false, true);
            QCOMPARE(bar.isAlarmSoundOn(), before);
            bar.alarmSoundButton()->click();
            // The argument is the opposite of the expected answer, so a call that merely gave its
            // argument back would fail here.
            QCOMPARE(Widget_StatusBar::storedAlarmSound(before), !before);
            QString why;
            QVERIFY2(syncUserSettings(&why), qPrintable(why));
            // The file is looked at while the bar still exists, so that the bar's destruction
            // falls between the two looks.
            QVERIFY(::stat(file.constData(), &saved) == 0);
        }
        // Work the bar may have posted while ending is run now, before the settings are asked
        // whether a write is pending.
        QCoreApplication::processEvents();
        {
            UserSettingsLocker lock;
            QVERIFY(!getUserSettings()->pending());
        }
        struct stat after = {};
        QVERIFY(::stat(file.constData(), &after) == 0);
        // Every write puts a new file in place: the same one is one not written.
        QCOMPARE(after.st_ino, saved.st_ino);
        // An inode number can be used again once the old file is gone, so the time of change is
        // compared as well.
        QCOMPARE(after.st_ctim.tv_nsec, saved.st_ctim.tv_nsec);
        // A second bar stands for the next start: it must take the choice from the settings.
        Widget_StatusBar again(false, true);
        QCOMPARE(again.isAlarmSoundOn(), !before);
    }

    void filtersChooseTheShownTypes()
    {
        DockFixture f;
        Widget_StatusWidget status;
        QSignalSpy inserted(&status, &Widget_StatusWidget::alarmInserted);
        f.raise(0, Model_Alarm::Motion);
        f.raise(1, Model_Alarm::VideoLoss);
        f.raise(2, Model_Alarm::AlarmInput);
        QCOMPARE(status.alarmTable()->model()->rowCount(), 3);
        QCOMPARE(inserted.count(), 3);
        QVERIFY(inserted.last().at(0).value<QObject *>());
        QVERIFY(status.bottom()->box(3)->isHidden());

        inserted.clear();
        // Box numbers are not type numbers: clearing box 1 takes away type 2 and leaves 0 and 1.
        status.bottom()->box(1)->setChecked(false);
        QCOMPARE(f.alarms.shownAlarmTypes(), QVector<int>({0, 1}));
        QCOMPARE(status.alarmTable()->model()->rowCount(), 2);
        // The spy was cleared before the filter changed. The two rows that remain are announced
        // again, so a receiver of alarmInserted must expect alarms it has already seen.
        QCOMPARE(inserted.count(), 2);
        for (int row = 0; row < 2; ++row) {
            QObject *alarm = KVAlarmTableView::alarmOf(
                status.alarmTable()->model()->index(row, 0).data(KVAlarmTableView::AlarmRole));
            QVERIFY(qobject_cast<Model_Alarm *>(alarm)->m_type != 2);
        }
        status.bottom()->box(0)->setChecked(false);
        status.bottom()->box(2)->setChecked(false);
        QCOMPARE(status.alarmTable()->model()->rowCount(), 0);
    }

    // One main window for both (it runs the process-wide workers).
    void mainWindowDock()
    {
        DockFixture f;
        ToastLog toastLog;
        // The toasts of the picture column.
        Model_ServiceLocator locator;
        locator.initBaseModels();
        Window_Main window;
        // Without this, a question on closing could hold up the end of the test.
        window.setAskBeforeClose(false);

        window.resize(1000, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        KvDockWidget *dock = window.dock();
        // Collapsed, the dock is 30 high and starts at 700 - 31 = 669, so it ends one pixel above
        // the window's bottom. The comparison is retried because the layout settles through
        // events.
        QTRY_COMPARE(dock->geometry(), QRect(0, 700 - 31, 1000, 30));
        QVERIFY(dock->contentWidget()->isHidden());
        window.statusBar()->hideButton()->click();
        QCOMPARE(dock->geometry(), QRect(0, 700 - 230, 1000, 230));
        QVERIFY(!dock->contentWidget()->isHidden());
        // The expanded dock takes its room from the pages instead of covering their bottom.
        const auto pagesEnd = [&window] {
            QWidget *pages = window.tabWidget();
            return pages->mapTo(&window, QPoint(0, pages->height())).y();
        };
        QTRY_VERIFY2(pagesEnd() <= 700 - 230, qPrintable(QString::number(pagesEnd())));
        window.resize(900, 600);
        QTRY_COMPARE(dock->geometry(), QRect(0, 600 - 230, 900, 230));
        QTRY_VERIFY(pagesEnd() <= 600 - 230);
        window.statusBar()->hideButton()->click();
        // The collapsed dock takes 29 pixels from the pages, which then end at 600 - 29 = 571.
        QTRY_COMPARE(pagesEnd(), 600 - 29);
        // The dock is expanded again before it moves to a tab, as the geometry checked after its
        // return is the expanded one.
        window.statusBar()->hideButton()->click();
        QTRY_VERIFY(pagesEnd() <= 600 - 230);

        window.statusBar()->maxButton()->click();
        const int tab = window.tabBar()->count() - 1;
        // The tab holds the dock widget itself, not a copy, so the pointer taken earlier stays
        // good for the checks that follow.
        QCOMPARE(window.tabBar()->pageAt(tab), dock);
        QCOMPARE(window.tabBar()->tabText(tab), QStringLiteral("T1346"));
        QVERIFY(window.statusBar()->maxButton()->isHidden());
        // Inside the tab the click leaves the state as it was, which is shown.
        window.statusBar()->alarmButton()->click();
        QCOMPARE(window.statusBar()->isDockHidden(), false);

        // The method is called by name through the meta-object system, so the argument is given as
        // the base type QWidget pointer rather than the dock's own type.
        QMetaObject::invokeMethod(&window, "tabClosed", Q_ARG(QWidget *, dock));
        QCOMPARE(dock->parentWidget(), &window);
        QVERIFY(!window.statusBar()->isInTab());
        // Closing the tab returns the dock to the window at the expanded size it had before.
        QCOMPARE(dock->geometry(), QRect(0, 600 - 230, 900, 230));

        // The picture and record columns of the alarm table.
        f.raise(0, Model_Alarm::Motion);
        // The table hands out the alarm object itself, so the paths set on it below are what the
        // clicked columns read.
        auto *alarm = qobject_cast<Model_Alarm *>(KVAlarmTableView::alarmOf(
            f.alarms.tableModel()->index(0, 0).data(KVAlarmTableView::AlarmRole)));
        QVERIFY(alarm);
        Widget_StatusWidget *status = window.statusWidget();
        QAbstractItemModel *model = status->alarmTable()->model();

        alarm->m_capturePath = QStringLiteral("C:\\x\\p.png");
        // The slot is called directly with the cell's index, which needs no mouse position.
        status->clicked(model->index(0, Widget_StatusWidget::PictureColumn));
        // The path with forward slashes is written back into the alarm, not just used for the
        // lookup. As there is no such file, the path is also shown between two messages.
        QCOMPARE(alarm->m_capturePath, QStringLiteral("C:/x/p.png"));
        const QStringList toasts = toastLog.texts();
        QVERIFY(toasts.contains(QStringLiteral("T1187")));
        QVERIFY(toasts.contains(QStringLiteral("C:/x/p.png")));
        QVERIFY(toasts.contains(QStringLiteral("T1188")));

        QTemporaryDir dir;
        QImage(40, 30, QImage::Format_RGB32).save(dir.filePath(QStringLiteral("p.png")));
        // Now the file exists, so the same click opens a viewer as a child of the status widget,
        // with this path chosen.
        alarm->m_capturePath = dir.filePath(QStringLiteral("p.png"));
        status->clicked(model->index(0, Widget_StatusWidget::PictureColumn));
        auto *viewer = status->findChild<Widget_Menu_OpenPicture *>();
        QVERIFY(viewer);
        QCOMPARE(viewer->fileCombo()->currentText(), alarm->m_capturePath);

        QCOMPARE(Window_Main::instance(), &window);
        {
            QSignalSpy open(&window, &Window_Main::openVideoFileRequested);
            // The file need not exist, because the test looks at the window's request and not at
            // playback.
            alarm->m_recordPath = QStringLiteral("/r/a.rf");
            status->clicked(model->index(0, Widget_StatusWidget::RecordColumn));
            QCOMPARE(open.count(), 1);
            // The request carries the alarm's time in microseconds as its second argument.
            QCOMPARE(open.at(0).at(1).toLongLong(),
                     qint64(MediaFileNames::dateTimeToMicroseconds(alarm->m_time)));
        }
    }

    // Both sizes fit a box of 800 by 550 with the proportions kept. For 400 x 300 the height
    // decides: 550 / 300 = 1.83, which gives 733 x 550, so small pictures are enlarged. For 1600 x
    // 800 the width decides: 800 / 1600 = 0.5, which gives 800 x 400.
    void pictureViewerScalesAndFilters_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("shown");
        QTest::newRow("small") << QSize(400, 300) << QSize(733, 550);
        QTest::newRow("wide") << QSize(1600, 800) << QSize(800, 400);
    }
    void pictureViewerScalesAndFilters()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, shown);
        NumberedLanguage::load();
        QTemporaryDir dir;
        // The suffix is in capitals, so the viewer's check of file names must not depend on case.
        const QString path = dir.filePath(QStringLiteral("X.JPG"));
        QImage image(picture, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(path, "JPG"));
        Widget_Menu_OpenPicture viewer(nullptr, nullptr);
        viewer.setPictureFile(path);
        QCOMPARE(viewer.pictureLabel()->pixmap().size(), shown);
        // Setting the same file again must not list it twice.
        viewer.setPictureFile(path);
        QCOMPARE(viewer.fileCombo()->count(), 1);

        // A text file leaves the combo and clears the picture.
        viewer.setPictureFile(dir.filePath(QStringLiteral("notes.txt")));
        // The picture listed before goes too: the count falls from 1 to 0.
        QCOMPARE(viewer.fileCombo()->count(), 0);
        QVERIFY(viewer.pictureLabel()->pixmap().isNull());
    }

    void playerSpeedLadder_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("slower");
        QTest::addColumn<int>("faster");
        // Each row is a mode, the next slower one and the next faster one. From slowest to fastest
        // the ladder runs 7, 6, 5, 4, 16, 17, 18, 19, and both ends hold: slower than 7 stays 7,
        // faster than 19 stays 19. Modes 1, 3 and 48 lie between 4 and 16, but stepping does not
        // return to them: faster from 4 goes straight to 16.
        const int rows[][3] = {{1, 4, 16}, {3, 4, 16}, {48, 4, 16}, {4, 5, 16}, {5, 6, 4},
                               {6, 7, 5}, {7, 7, 6}, {16, 4, 17}, {17, 16, 18}, {18, 17, 19},
                               {19, 18, 19}};
        // Rows are named by their mode, so a failure tells which step is wrong.
        for (const auto &r : rows)
            QTest::addRow("%d", r[0]) << r[0] << r[1] << r[2];
    }
    void playerSpeedLadder()
    {
        QFETCH(int, mode);
        QFETCH(int, slower);
        QFETCH(int, faster);
        QCOMPARE(Widget_Menu_OpenVideo::slowerMode(mode), slower);
        QCOMPARE(Widget_Menu_OpenVideo::fasterMode(mode), faster);
    }

    void playerNamesKindsAndTimes()
    {
        // The last suffix decides as well as the .rm before it: .rm.avi and .rm.264 are kind 1,
        // while a name ending in .rf is kind 0 even with .RM in front.
        QCOMPARE(Widget_Menu_OpenVideo::fileKind(QStringLiteral("/a/b.rm.avi")), 1);
        QCOMPARE(Widget_Menu_OpenVideo::fileKind(QStringLiteral("/a/b.rm.264")), 1);
        QCOMPARE(Widget_Menu_OpenVideo::fileKind(QStringLiteral("/a/b.RM.rf")), 0);
        QCOMPARE(Widget_Menu_OpenVideo::fileKind(QStringLiteral("/a/b.rf")), 0);
        // Hours are not wrapped.
        QCOMPARE(Widget_Menu_OpenVideo::timeText(quint64(123) * 3600 * 1000000 + 61000000,
                                                 quint64(3661) * 1000000),
                 QStringLiteral("123:01:01/01:01:01"));
        QCOMPARE(Widget_Menu_OpenVideo::speedText(7), QStringLiteral("1/16"));
        QCOMPARE(Widget_Menu_OpenVideo::speedText(17), QStringLiteral("x 4"));
        // Mode 1 has no speed text.
        QCOMPARE(Widget_Menu_OpenVideo::speedText(1), QString());
    }

    void playerDropsAMissingFile()
    {
        ToastLog toastLog;
        NumberedLanguage::load();
        Model_ServiceLocator locator;
        locator.initBaseModels();
        Widget_Menu_OpenVideo player(nullptr, nullptr);
        QCOMPARE(player.mode(), int(Widget_Menu_OpenVideo::Stopped));
        QVERIFY(!player.button("pauseBtn")->isEnabled());
        QVERIFY(player.button("playBtn")->isEnabled());
        player.openFile(QStringLiteral("/nonexistent/x.rf"), 0);
        // The missing file does not stay in the list, and the time label below keeps its zeros.
        QCOMPARE(player.list()->count(), 0);
        QVERIFY(!player.isOpen());
        QVERIFY(toastLog.texts().contains(QStringLiteral("T1082")));
        QCOMPARE(player.timeLabel()->text(), QStringLiteral("00:00:00/00:00:00"));
    }

    void logViewerDecodesGbkReadOnly()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.log"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Each Chinese character takes two bytes here, so decoding them one byte at a time, or as
        // UTF-8, would not give the expected text.
        file.write("ABC \xD6\xD0\xCE\xC4"); // "ABC 中文" in GBK
        file.close();
        // The owner may read but not write, so a viewer that asked for write access could not
        // count on opening the file.
        file.setPermissions(QFileDevice::ReadOwner);
        Widget_Menu_OpenLog viewer;
        // The file chosen is read once the combo's signal is over.
        QSignalSpy shown(&viewer, &Widget_Menu_OpenLog::textShown);
        // The first item added to an empty combo box becomes the current one, which is enough to
        // start the reading.
        viewer.fileCombo()->addItem(path);
        QVERIFY(shown.wait(60000));
        // The text comes out in lower case: ABC was written and abc is expected.
        QCOMPARE(viewer.linesModel()->text(), QStringLiteral("abc 中文"));
        viewer.fileCombo()->insertItem(0, dir.filePath(QStringLiteral("missing.log")));
        // Inserting above the current item leaves that item selected, so the missing file has to
        // be chosen explicitly.
        viewer.fileCombo()->setCurrentIndex(0);
        // A file that cannot be read also ends with the signal, and its empty text replaces that
        // of the file before.
        QVERIFY(shown.wait(60000));
        QVERIFY(viewer.linesModel()->text().isEmpty());
    }
};

ALARM_TEST_MAIN(tst_AlarmDock)
#include "tst_alarmdock.moc"
