// Local recording in the running client's wiring: when the recorder finds no save path it can
// use, the operator is told so by the main window's toast.
#include "DevicesTestEnv.h"
#include "HashLanguage.h"
#include "RecordingTestSupport.h"
#include "ToastLog.h"

#include "KVLocalRecordOperator.h"
#include "LanguageTable.h"
#include "KVLog.h"
#include "KVLogRecordMakers.h"
#include "KVSystemLog.h"
#include "LocalRecordingSetup.h"
#include "UserSettings.h"
#include "Window_Main.h"
#include "SqlConnection.h"
#include "WorkerThreadSet.h"

#include <QDir>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>

class TstRecordingWiring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        DevicesTestEnv::prepareHome();
        HashLanguage::load();
    }

    void noUsableSavePathIsToldByAToast()
    {
        DevicesTestEnv env;
        ToastLog toasts;
        // The only drive was excluded by the operator in an earlier session.
        auto drives = std::make_shared<FakeDrives>();
        const QString root = drives->addDrive(QStringLiteral("d1"), 50000);
        {
            UserSettingsLocker locker;
            SettingsFile *s = getUserSettings();
            s->beginWriteArray(QStringLiteral("LocalRecordSaveMng"), 1);
            s->setArrayIndex(0);
            s->setValue(QStringLiteral("Filepath"), root);
            s->setValue(QStringLiteral("flag"), 2);
            s->endArray();
        }
        KVTreeModel::setDriveProvider(drives);
        Window_Main window;
        window.setAskBeforeClose(false);
        LocalRecordingSetup::start(&window);
        QTRY_VERIFY(toasts.texts().contains(QStringLiteral("#1342")));
        QCOMPARE(toasts.texts().count(QStringLiteral("#1342")), 1);
        KVLocalRecordOperator::instance()->stopAll();
        window.workers()->quitAll(5000);
    }

    // The toast sends the operator where recording folders are chosen: the disk table of the
    // Local Record tab's Record Management page, by the names they show.
    void theToastNamesWhereFoldersAreChosen()
    {
        loadLanguage(QStringLiteral(VEXA_SOURCE_DIR "/resources/install/Language/ENU.xml"));
        const QString toast = getText(1342);
        for (int shown : {1315, 1291, 1261})
            QVERIFY2(toast.contains(getText(shown)), qPrintable(toast + " / " + getText(shown)));
        HashLanguage::load();
    }

    // The log writer of the running client meets a database another program holds: the
    // operator sees it in a toast, once, and the row is written once the database is free.
    void refusedLogRowsAreToldByAToast()
    {
        DevicesTestEnv env;
        ToastLog toasts;
        HashLanguage::load({{4681, QStringLiteral("#4681 %1 %2")}});
        SqlConnection::setBusyTimeout(200);
        Window_Main window;
        window.setAskBeforeClose(false);
        KVLog::instance();
        QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                        QStringLiteral("holder"));
        holder.setDatabaseName(userDatabaseFileName());
        QVERIFY(holder.open());
        QVERIFY(QSqlQuery(holder).exec(QStringLiteral("BEGIN EXCLUSIVE")));
        const QString told = QStringLiteral("#4681 %1 #4682")
                                 .arg(QDir::toNativeSeparators(userDatabaseFileName()));
        KVLogRecordMakers::queueSystemLog(0, uint8_t(KVSystemLog::Lock), true, "first");
        QTRY_VERIFY(toasts.texts().contains(told));
        KVLogRecordMakers::queueSystemLog(0, uint8_t(KVSystemLog::Lock), true, "second");
        QVERIFY(QSqlQuery(holder).exec(QStringLiteral("ROLLBACK")));
        holder.close();
        holder = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("holder"));
        window.workers()->quitAll(5000);
        QTRY_COMPARE(
                     DevicesTestEnv::scalar("SELECT COUNT(*) FROM TSystemLog WHERE Comment IN "
                     "('first', 'second')").toInt(),
                     2);
        QCOMPARE(toasts.texts().count(told), 1);
        SqlConnection::setBusyTimeout(5000);
        HashLanguage::load();
    }
};

QTEST_MAIN(TstRecordingWiring)
#include "tst_recordingwiring.moc"
