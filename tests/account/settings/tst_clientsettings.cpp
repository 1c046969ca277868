/*
 * Drives the settings dialog through its widgets and checks what a Save, a Default or a close
 * leaves behind in the ini, in the KVConfig items, in the toasts and in the dialog's signals. A
 * test first builds an AccountWorld, then sets the KVConfig items it needs, and only then creates
 * Widget_Config, because the pages take their values from the configuration when they are built.
 * The edits reach the ini through Save, and a fresh dialog or the fixture's value() reads them
 * back. The ini and the KVConfig singleton are shared by the tests. Expected texts are a T
 * followed by the text's number.
 */
#include "SettingsFixture.h"
#include "WidgetGeometry.h"

#include "Dialog_Base.h"
#include "KVLogTimer.h"
#include "KvComboBox.h"
#include "Widget_Config.h"
#include "Widget_Config_File.h"
#include "Widget_Config_General.h"
#include "widget_config_alarmsound.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

using namespace SettingsFixture;

// QtTest runs the private slots other than init() as tests. A failed QVERIFY or QCOMPARE returns
// from the slot at once, so the steps after it, tidying included, are not run.
class TestClientSettings : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test. Keys left by an earlier test would otherwise satisfy the hasKey()
    // checks or tick boxes that a test expects to find clear.
    void init() { clearIni(); }

    // The headers at opening are not those of row 0: the subtitle starts as T873 and becomes T875
    // once row 0 is chosen.
    void headersFollowThePageChosen()
    {
        AccountWorld w;
        Widget_Config dialog;
        QCOMPARE(dialog.size(), QSize(800, 560));
        QCOMPARE(dialog.pageList()->count(), 3);
        QCOMPARE(dialog.pageList()->item(1)->text(), QString("T881"));
        QCOMPARE(dialog.titleLabel()->text(), QString("T872"));
        QCOMPARE(dialog.subtitleLabel()->text(), QString("T873"));
        // Row 2 is chosen before row 0 so that the second choice is a real change; QListWidget
        // signals nothing when the current row is set to itself.
        dialog.pageList()->setCurrentRow(2);
        QCOMPARE(dialog.pages()->currentWidget(), dialog.alarmSoundPage());
        QCOMPARE(dialog.titleLabel()->text(), QString("T878"));
        dialog.pageList()->setCurrentRow(0);
        QCOMPARE(dialog.subtitleLabel()->text(), QString("T875"));
        QCOMPARE(dialog.saveButton()->text(), QString("T870"));
    }

    // As a user saves: the Save button of the dialog on screen, found by its name, pressed
    // with the mouse; the changed value is there when the dialog opens again.
    void theVisibleSaveKeepsAChangeForTheNextOpening()
    {
        AccountWorld w;
        // Differs from the 750 typed below, so a Save that stored nothing cannot pass.
        KVConfig::instance()->m_diskFree.setInt(900);
        {
            // On the heap because the dialog takes it over and nothing here deletes it; a content
            // widget on the stack would be destroyed twice.
            auto *content = new Widget_Config(nullptr, w.users.get());
            // A Save with multi-channel audio off calls this handler; the empty one keeps the test
            // away from real sound.
            content->setCloseSoundHandler([] {});
            Dialog_Base dialog(content, QStringLiteral("settings"));
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            const QStringList outside = WidgetGeometry::outsideParents(&dialog);
            QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QLatin1Char('\n'))));
            content->pageList()->setCurrentRow(1);
            content->filePage()->diskFreeEdit()->setText(QStringLiteral("750"));
            auto *save = dialog.findChild<QPushButton *>(QStringLiteral("configsaveButton"));
            QVERIFY(save);
            // Checked before the click because QTest::mouseClick sends its event straight to the
            // widget it is given, even one the user could not reach.
            QVERIFY(WidgetGeometry::visibleInside(save, &dialog));
            auto *byDefault =
                dialog.findChild<QPushButton *>(QStringLiteral("configdefaultButton"));
            QVERIFY(WidgetGeometry::visibleInside(byDefault, &dialog));
            QTest::mouseClick(save, Qt::LeftButton);
            QCOMPARE(w.toasts, QStringList{"T874"});
        }
        // The first dialog is gone by now, so the 750 here and in the new dialog can only come
        // from what was stored.
        QCOMPARE(value("file/DiskFree").toInt(), 750);
        Widget_Config again(nullptr, w.users.get());
        QCOMPARE(again.filePage()->diskFreeEdit()->text(), QString("750"));
    }

    // Enter confirms the form wherever the focus is; it never runs Default. Escape closes the
    // dialog and keeps nothing.
    void enterSavesAndEscapeClosesWithoutSaving()
    {
        AccountWorld w;
        KVConfig::instance()->m_diskFree.setInt(900);
        auto *content = new Widget_Config(nullptr, w.users.get());
        content->setCloseSoundHandler([] {});
        Dialog_Base dialog(content, QStringLiteral("settings"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCheckBox *box = content->generalPage()->autoLoginBox();
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
        // The box starts clear, as the emptied ini holds no user name; Space ticks it. Return must
        // then leave it ticked and save, which the single toast and the stored name show.
        QVERIFY(box->isChecked());
        QTest::keyClick(box, Qt::Key_Return);
        QVERIFY(box->isChecked());
        QCOMPARE(w.toasts, QStringList{"T874"});
        QCOMPARE(value("autoLogin/username").toString(), QString("root"));
        QVERIFY(dialog.findChild<QPushButton *>(QStringLiteral("configsaveButton"))->isDefault());

        // Unticked but not saved: a Save now would empty the stored name and add a second toast,
        // so both staying as they were proves that Escape stored nothing.
        QTest::keyClick(box, Qt::Key_Space);
        QVERIFY(!box->isChecked());
        QTest::keyClick(box, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(w.toasts, QStringList{"T874"});
        QCOMPARE(value("autoLogin/username").toString(), QString("root"));
    }

    // The limit itself is accepted: 499 is refused and the field put to 500, whereas
    // saveWritesThePagesKeys() saves 500. The refusal ends the Save before the write, the toast,
    // the signal and the sound handler.
    void aThresholdBelow500WritesNothing()
    {
        AccountWorld w;
        Widget_Config dialog;
        int closes = 0;
        dialog.setCloseSoundHandler([&] { ++closes; });
        dialog.filePage()->diskFreeEdit()->setText("499");
        // iniBytes() syncs before it reads, so anything pending from the setup is already in this
        // copy and cannot pass for a write by the Save.
        const QByteArray before = iniBytes();
        QSignalSpy saved(&dialog, &Widget_Config::saved);
        dialog.saveButton()->click();
        QCOMPARE(iniBytes(), before);
        QCOMPARE(dialog.filePage()->lastTip(), QString("T894"));
        QCOMPARE(dialog.filePage()->diskFreeEdit()->text(), QString("500"));
        QVERIFY(w.toasts.isEmpty());
        QCOMPARE(saved.count(), 0);
        QCOMPARE(closes, 0);
    }

    // The fifteen keys of the pages, and the automatic login's flag and token: without them a
    // ticked box would log nobody in at the next start.
    void saveWritesThePagesKeys()
    {
        AccountWorld w;
        Widget_Config dialog(nullptr, w.users.get());
        int closes = 0;
        dialog.setCloseSoundHandler([&] { ++closes; });
        QSignalSpy paths(&dialog, &Widget_Config::recordFilePathSwitchReq);
        dialog.filePage()->diskFreeEdit()->setText("500");
        dialog.generalPage()->autoLoginBox()->setChecked(true);
        dialog.saveButton()->click();
        const QStringList keys{"function-customize/LanguageCurrent", "gen/logkeepingtime",
                               "autoLogin/username", "gen/enablemultisound",
                               "gen/autoopensound", "gen/liveviewstatus", "file/video",
                               "file/DiskFree", "file/IsSetDiskFree", "file/picture",
                               "file/RecordType", "file/report", "sound/motiondetection",
                               "sound/videoexception", "sound/alarminput", "gen/autologin",
                               "autoLogin/token"};
        // Presence only: a key stored with an empty value passes too.
        for (const QString &key : keys)
            QVERIFY2(hasKey(key), qPrintable(key));
        for (const QString &key : QStringList{"sound/deviceexception", "file/log"})
            QVERIFY2(!hasKey(key), qPrintable(key));
        QCOMPARE(value("file/DiskFree").toInt(), 500);
        QCOMPARE(value("autoLogin/username").toString(), QString("root"));
        QCOMPARE(w.toasts, QStringList{"T874"});
        QCOMPARE(closes, 1); // multi-channel audio is off
        // The signal comes with the Save although no path was edited here.
        QCOMPARE(paths.count(), 1);

        // The second Save turns both choices round: the name is emptied, and with multi-channel
        // audio on the sound handler is not called, so closes stays at 1.
        dialog.generalPage()->autoLoginBox()->setChecked(false);
        dialog.generalPage()->multiSoundBox()->setChecked(true);
        dialog.saveButton()->click();
        QCOMPARE(value("autoLogin/username").toString(), QString());
        QCOMPARE(value("gen/enablemultisound").toBool(), true);
        QCOMPARE(closes, 1);
    }

    // The box needs a stored name; the flag alone leaves it clear. Each case builds a new dialog
    // because the box is set at construction.
    void theAutoLoginBoxFollowsTheStoredName()
    {
        AccountWorld w;
        KVConfig::instance()->m_autoLogin.setBool(true);
        {
            Widget_Config dialog(nullptr, w.users.get());
            QVERIFY(!dialog.generalPage()->isAutoLoginChecked());
        }
        KVConfig::instance()->m_autoLoginUserName.setString("ops");
        Widget_Config dialog(nullptr, w.users.get());
        QVERIFY(dialog.generalPage()->isAutoLoginChecked());
        dialog.saveButton()->click();
        // Saving stores the name of the operator signed in, root, in place of the ops found there.
        QCOMPARE(value("autoLogin/username").toString(), QString("root"));
    }

    // The tick works as the login dialog's: what it stores logs the user in at the next start,
    // and clearing it withdraws that.
    void theAutoLoginTickIssuesAWorkingToken()
    {
        AccountWorld w;
        Widget_Config dialog(nullptr, w.users.get());
        dialog.generalPage()->autoLoginBox()->setChecked(true);
        dialog.saveButton()->click();
        KVConfig *config = KVConfig::instance();
        const QString token = config->m_autoLoginToken.stringValue();
        QVERIFY(!token.isEmpty());
        QVERIFY(config->m_autoLogin.boolValue());
        QCOMPARE(config->m_autoLoginUserName.stringValue(), QString("root"));
        // The token goes in where a password would. The local copy is kept so that the same token
        // can be tried again after the untick has emptied the stored one.
        QVERIFY(w.users->loginByName("root", token));

        dialog.generalPage()->autoLoginBox()->setChecked(false);
        dialog.saveButton()->click();
        QVERIFY(config->m_autoLoginToken.stringValue().isEmpty());
        QVERIFY(!config->m_autoLogin.boolValue());
        QVERIFY(!w.users->loginByName("root", token));
    }

    void savingRunsTheLogRetentionAtOnce()
    {
        AccountWorld w;
        const QString old =
            QDateTime::currentDateTime().addDays(-10).toString("yyyy-MM-dd HH:mm:ss");
        const QString recent =
            QDateTime::currentDateTime().addDays(-2).toString("yyyy-MM-dd HH:mm:ss");
        // The login row of the operator's session, who saves the settings: retention trusts
        // the clock only within a day of the newest row.
        const QString login = QDateTime::currentDateTime().addSecs(-3600).toString(
            "yyyy-MM-dd HH:mm:ss");
        for (const QString &when : {old, recent, login})
            UsersTestEnv::exec("INSERT INTO TSystemLog (UserID, HappenTime, LogType, Content, "
                               "Comment) VALUES (?, ?, 1, '1', '')",
                               {w.rootId, when});
        KVConfig::instance()->m_logKeepingTime.setInt(2);
        KVLogTimer timer;
        Widget_Config dialog;
        // Connected before the Save, which emits the signal. Both objects live in this thread, so
        // the slot has run by the time SaveSet() returns and the rows can be counted at once.
        connect(&dialog, &Widget_Config::triggerTimer, &timer, &KVLogTimer::autoDelLogs);
        // The period chosen here must lie between the two rows' ages: the row of ten days goes,
        // the row of two days stays.
        dialog.generalPage()->logKeepingTimeBox()->setCurrentIndex(0);
        dialog.SaveSet();
        QCOMPARE(AccountWorld::count("SELECT COUNT(*) FROM TSystemLog WHERE HappenTime = ?",
                                     {old}),
                 0);
        QCOMPARE(AccountWorld::count("SELECT COUNT(*) FROM TSystemLog WHERE HappenTime = ?",
                                     {recent}),
                 1);
    }

    void anUnwritableIniIsReported()
    {
        AccountWorld w;
        Widget_Config dialog;
        dialog.setCloseSoundHandler([] {});
        QSignalSpy saved(&dialog, &Widget_Config::saved);
        QSignalSpy timer(&dialog, &Widget_Config::triggerTimer);
        // The process runs as root in CI, which ignores file modes: a folder in the ini's place
        // makes the write fail for everybody.
        const QString ini = userSettingsFileName();
        QFile::remove(ini);
        QVERIFY(QDir().mkpath(ini));
        dialog.SaveSet();
        // The folder is removed before the results are compared, since a failed check would leave
        // it in the ini's place for the next tests.
        QVERIFY(QDir(ini).removeRecursively());
        resetUserSettings();
        QCOMPARE(saved.count(), 1);
        // The signal is sent for a failed Save as well, with false as its argument; the log
        // retention is not started then.
        QCOMPARE(saved.first().first().toBool(), false);
        QCOMPARE(timer.count(), 0);
        QCOMPARE(w.toasts, QStringList{"T4955"});
    }

    // The file refused the Save: the client goes on the settings it had, and nothing of the
    // refused Save is written later (by the shutdown's write of what is pending).
    void aRefusedSaveChangesNoSetting()
    {
        AccountWorld w;
        Widget_Config dialog;
        dialog.setCloseSoundHandler([] {});
        // The box is set to the opposite of the current value, so the Save has a change to refuse
        // whatever the default is.
        const bool shown = KVConfig::instance()->m_liveViewStatus.boolValue();
        dialog.generalPage()->liveViewStatusBox()->setChecked(!shown);
        const QString ini = userSettingsFileName();
        QFile::remove(ini);
        QVERIFY(QDir().mkpath(ini));
        dialog.SaveSet();
        QCOMPARE(w.toasts, QStringList{"T4955"});
        QCOMPARE(KVConfig::instance()->m_liveViewStatus.boolValue(), shown);
        // The folder has to go first: with the path free again, the write at the end can succeed,
        // and a change still pending from the refused Save would reach the ini and show in the
        // last comparison.
        QVERIFY(QDir(ini).removeRecursively());
        QVERIFY(saveUserSettingsAtEnd());
        resetUserSettings();
        QCOMPARE(KVConfig::instance()->m_liveViewStatus.boolValue(), shown);
    }

    // Default changes the widgets of the current page and leaves the ini alone. The 900 differs
    // from the default of 600, so the file page shows whether it was reset: still 900 after the
    // first call, 600 once its row is chosen.
    void defaultResetsOnlyTheShownPage()
    {
        AccountWorld w;
        KVConfig::instance()->m_diskFree.setInt(900);
        Widget_Config dialog;
        dialog.generalPage()->liveViewStatusBox()->setChecked(false);
        const QByteArray before = iniBytes();
        dialog.DefaultSet();
        QVERIFY(dialog.generalPage()->isLiveViewStatusChecked());
        QCOMPARE(dialog.filePage()->diskFreeEdit()->text(), QString("900"));
        QCOMPARE(iniBytes(), before);
        dialog.pageList()->setCurrentRow(1);
        dialog.DefaultSet();
        QCOMPARE(dialog.filePage()->diskFreeEdit()->text(), QString("600"));
    }
};

ACCOUNT_TEST_MAIN(TestClientSettings)
#include "tst_clientsettings.moc"
