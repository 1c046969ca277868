#pragma once

#include "AppStartup.h"
#include "FaultChild.h"
#include "Dialog_Base.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "KVLocalRecordFileInfosMng.h"
#include "KVLocalRecordOperator.h"
#include "KVLogRecordMakers.h"
#include "KVRecordClock.h"
#include "KVSaveDriveProvider.h"
#include "KVSimFleet.h"
#include "KVSystemLog.h"
#include "KVTreeModel.h"
#include "KvComboBox.h"
#include "Model_ServiceLocator.h"
#include "SqlConnection.h"
#include "UserSettings.h"
#include "Widget_Account_Login.h"
#include "Widget_Account_NewPassword.h"
#include "Widget_Popup.h"
#include "Window_Main.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>

// One stage of a scripted life of the client, run in a process of its own with the fault shim
// preloaded: the first start of an installation, a later start, or the clean start that the
// checks follow. Each runs start-up as main() does, answers its dialogs as an operator would,
// saves settings, records across file switches, logs rows and ends by SIGTERM. A step the
// injected failure makes impossible (no recording, an early end) is passed over: what the
// client does then is for the checks, not for the script.
class FaultLife
{
public:
    enum Stage { First, Again, Check };

    // The folders the parent made: the program folder, the save drive.
    FaultLife(Stage stage, const QString &programDir, const QString &driveRoot, qint64 clockSecs)
        : m_stage(stage)
        , m_programDir(programDir)
        , m_drives(std::make_unique<LifeDrives>(driveRoot))
        , m_clockSecs(clockSecs)
    {
    }

    // The process's exit code.
    int run(int argc, char **argv)
    {
        installClock();
        KVSimFleet::instance()->setLoginDelay(1);
        KVTreeModel::setDriveProvider(std::shared_ptr<KVSaveDriveProvider>(
            m_drives.get(), [](KVSaveDriveProvider *) {}));
        arm(m_stage != Check);
        int code = 0;
        {
            AppStartup startup(argc, argv, m_programDir);
            startup.setExitRecordTimeoutMs(10000);
            startup.setDialogRunner([this](Dialog_Base &dialog) { return answer(dialog); });
            startup.setQuestionRunner([](const QString &text) {
                say("question (quit)", text);
                return false;
            });
            startup.setDatabaseWaitRunner([](const QString &text) {
                say("database wait (quit)", text);
                return false;
            });
            ToastWatch toasts;
            startup.setNoticeRunner([&toasts](const QString &text) {
                toasts.install();
                say("notice", text);
            });
            if (!startup.startUp(&code)) {
                say("start-up ended early", QString::number(code));
                code = startup.endEarly(code);
            } else {
                toasts.install();
                say("main window", QString());
                script();
                QTimer::singleShot(0, [] { std::raise(SIGTERM); });
                code = startup.shutDown(QCoreApplication::exec());
            }
        }
        arm(false);
        say("exit", QString::number(code));
        return code;
    }

private:
    // Drives of the parent's making: one save drive of ample room on the folder's own device.
    class LifeDrives : public KVSaveDriveProvider
    {
    public:
        explicit LifeDrives(const QString &root) : m_root(root) {}
        QStringList driveRoots() const override { return {m_root}; }
        QString systemRoot() const override { return QStringLiteral("/"); }
        bool measure(const QString &path, qint64 *totalMB, qint64 *freeMB) const override
        {
            if (!path.startsWith(m_root))
                return false;
            *totalMB = 500000;
            *freeMB = 50000;
            return true;
        }
        bool measureFreeBytes(const QString &path, qint64 *freeBytes) const override
        {
            if (!path.startsWith(m_root))
                return false;
            *freeBytes = qint64(50000) << 20;
            return true;
        }
        QString fallbackFolder() const override
        {
            return m_root + QStringLiteral("/fallback/");
        }
        QHash<QString, quint64> mountTable() const override
        {
            quint64 id = 0;
            QHash<QString, quint64> table;
            if (deviceIdOf(m_root, &id))
                table.insert(m_root, id);
            return table;
        }
        QString fileSystemHintOf(const QString &) const override { return QString(); }

    private:
        QString m_root;
    };

    // The toasts the client shows go to the output with its log.
    class ToastWatch : public QObject
    {
    public:
        void install()
        {
            if (!m_installed && qApp) {
                qApp->installEventFilter(this);
                m_installed = true;
            }
        }

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Show) {
                if (auto *toast = qobject_cast<Widget_Popup *>(watched);
                    toast && toast->textLabel())
                    say("toast", toast->textLabel()->text());
            }
            return false;
        }

    private:
        bool m_installed = false;
    };

    // The stages follow one another on the record clock: a later stage never records at a time
    // an earlier one already named a file after.
    void installClock()
    {
        m_real.start();
        KVRecordClock::setSource(
            [this] { return QDateTime::currentDateTime().addSecs(m_clockSecs + m_passedSecs); });
        KVRecordClock::setElapsedSource([this] { return m_real.elapsed() + m_passedSecs * 1000; });
    }

    static void say(const char *what, const QString &text)
    {
        std::printf("life: %s: %s\n", what, qPrintable(text));
        std::fflush(stdout);
    }

    // The shim counts and fails only while armed: never the script's own files.
    static void arm(bool on) { FaultChild::arm(on); }

    // The new password on the first start (with the installation's tree and record schedule
    // put in), the name and password at a later login; any other dialog is refused.
    int answer(Dialog_Base &dialog)
    {
        if (auto *content = dialog.findChild<Widget_Account_NewPassword *>()) {
            if (Window_Main::instance())
                return -1;
            if (m_stage == First) {
                SqlConnection c;
                for (const char *sql : kInstallation) {
                    if (!c.query().exec(QString::fromLatin1(sql)))
                        say("seed refused", QString::fromLatin1(sql));
                }
            }
            content->passwordEdit()->setText(QStringLiteral("chosen-1"));
            content->confirmEdit()->setText(QStringLiteral("chosen-1"));
            content->okButton()->click();
            return dialog.result();
        }
        if (auto *login = dialog.findChild<Widget_Account_Login *>()) {
            if (Window_Main::instance() || ++m_logins > 1)
                return -1;
            login->userNameBox()->setCurrentText(QStringLiteral("admin"));
            login->passwordEdit()->setText(QStringLiteral("chosen-1"));
            login->autoLoginBox()->setChecked(m_stage == Again);
            login->loginButton()->click();
            return dialog.result();
        }
        QStringList kinds;
        for (const QObject *child : dialog.findChildren<QWidget *>())
            kinds << QString::fromLatin1(child->metaObject()->className());
        kinds.removeDuplicates();
        say("dialog refused", kinds.join(QLatin1Char(' ')));
        return -1;
    }

    // Settings saves, recording across file switches, log rows.
    void script()
    {
        for (int i = 0; i < (m_stage == Check ? 1 : 3); ++i) {
            UserSettingsLocker locker;
            getUserSettings()->setValue(QStringLiteral("life/save%1").arg(i), m_stage * 10 + i);
            QString why;
            if (!syncUserSettings(&why))
                say("settings not saved", why);
        }
        const int switches = m_stage == First ? 2 : m_stage == Again ? 1 : 0;
        if (waitFor([] { return recordingChannels() > 0; }, 20000)) {
            for (int i = 0; i < switches; ++i) {
                // More than a key-frame group in each file before it is switched.
                QTest::qWait(1300);
                const int before = recordCount();
                m_passedSecs += 61;
                if (!waitFor([before] { return recordCount() > before; }, 10000))
                    say("no file switch", QString::number(before));
            }
            QTest::qWait(600);
        } else {
            say("not recording", QString());
        }
        for (const char *comment : {"life row 1", "life row 2", "life row 3"})
            KVLogRecordMakers::queueSystemLog(0, uint8_t(KVSystemLog::DiskSpaceLow), false,
                                              QString::fromLatin1(comment));
    }

    template <typename Pred>
    static bool waitFor(Pred pred, int ms)
    {
        return QTest::qWaitFor(pred, ms);
    }

    static int recordingChannels()
    {
        KVLocalRecordOperator *recorder = KVLocalRecordOperator::existing();
        KVGroupsModel *groups = Model_ServiceLocator::getGroupsModel();
        if (!recorder || !groups)
            return 0;
        int n = 0;
        for (KVGroup *g : groups->groups()) {
            for (KVGroupDevice *d : g->groupDevices()) {
                for (KVGroupChannel *ch : d->groupChannels())
                    n += recorder->isRecording(ch) ? 1 : 0;
            }
        }
        return n;
    }

    static int recordCount()
    {
        KVLocalRecordFileInfosMng *index = KVLocalRecordFileInfosMng::current();
        return index ? int(index->records().size()) : 0;
    }

    // A recorder with four channels in a group, two of them recorded all day in files of a
    // minute.
    static constexpr const char *kInstallation[] = {
        "INSERT INTO TDevice (Name, Address, Port, User, Password, ChannelNum) VALUES "
        "('Shop DVR 4', '192.168.77.11', 7070, 'admin', 'admin123', 4)",
        "INSERT INTO TGroup (Name, OrderNum) VALUES ('shop', 0)",
        "INSERT INTO TGroupDevice (Name, DeviceID, GroupID, OrderNum) "
        "VALUES ('Shop DVR 4', 1, 1, 0)",
        "INSERT INTO TGroupChannel (Name, GroupDeviceID, NO, StreamType, StreamContent, "
        "StreamProtocol, OrderNum, VirtualChID) VALUES ('door', 1, 0, 1, 1, 1, 0, 0), "
        "('till', 1, 1, 1, 1, 1, 1, 0), ('yard', 1, 2, 1, 1, 1, 2, 0), "
        "('store', 1, 3, 1, 1, 1, 3, 0)",
        "INSERT INTO TLocalRecordStrategy (Name, LocalRecordStreamType, SwitchFileTime) "
        "VALUES ('all day', 1, 1)",
        "INSERT INTO TLocalRecordStrategyTime (weekDay, NomalRecord, MotionRecord, AlarmRecord, "
        "StrategyID) VALUES (0, 281474976710655, 0, 0, 1)",
        "INSERT INTO TLocalRecordSchedule (ChannelID, StrategyID, IsChecked, IsStart) "
        "SELECT ID, 1, 1, 1 FROM TGroupChannel WHERE NO IN (0, 1)",
    };

    Stage m_stage;
    QString m_programDir;
    std::unique_ptr<LifeDrives> m_drives;
    qint64 m_clockSecs = 0;
    // Read by the recorder's thread through the record clock.
    std::atomic<qint64> m_passedSecs{0};
    QElapsedTimer m_real;
    int m_logins = 0;
};
