// Local recording in the running client's wiring: when the recorder finds no save path it can
// use, the operator is told so by the main window's toast.
#include "DevicesTestEnv.h"
#include "HashLanguage.h"
#include "RecordingTestSupport.h"
#include "ToastLog.h"

#include "KVLocalRecordOperator.h"
#include "LocalRecordingSetup.h"
#include "UserSettings.h"
#include "Window_Main.h"
#include "WorkerThreadSet.h"

#include <QSettings>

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
            QSettings *s = getUserSettings();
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
        QTRY_VERIFY_WITH_TIMEOUT(toasts.texts().contains(QStringLiteral("#1342")), 10000);
        QCOMPARE(toasts.texts().count(QStringLiteral("#1342")), 1);
        KVLocalRecordOperator::instance()->stopAll();
        window.workers()->quitAll(5000);
    }
};

QTEST_MAIN(TstRecordingWiring)
#include "tst_recordingwiring.moc"
