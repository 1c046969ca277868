// The whole client, started where no sound server runs, with a motion alarm whose strategy
// sounds: the sound is asked for (and cannot play), and the error output stays empty. The
// client runs in a child process of this program, whose error output the test reads.
#include "AppStartup.h"
#include "DevMsgDistributor.h"
#include "KVAlarmConfig.h"
#include "KVAlarmConfigModelMng.h"
#include "KVAlarmConfigStrategy.h"
#include "KVDevice.h"
#include "KVDevicesModel.h"
#include "KVGroup.h"
#include "KVGroupsModel.h"
#include "KVQtAlarmSoundPlayer.h"
#include "KVSimFleet.h"
#include "KVSimScript.h"
#include "Model_ServiceLocator.h"

#include "WholeRunFixture.h"

#include <QProcess>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstdio>

namespace {

const char kChildVariable[] = "VEXA_QUIET_SOUND_CLIENT";
const char kSoundAsked[] = "sound asked for";

// The client's own player, counting how often a sound device was looked for.
class CountingPlayer : public KVAlarmSoundPlayer
{
public:
    bool available() const override
    {
        ++asked;
        return m_player.available();
    }
    void play(int kind, const QString &path) override { m_player.play(kind, path); }
    void stop(int kind) override { m_player.stop(kind); }
    void stopAll() override { m_player.stopAll(); }

    mutable std::atomic<int> asked{0};

private:
    KVQtAlarmSoundPlayer m_player;
};

// The child: start-up as main() runs it, one camera forwarding its motion alarms to a strategy
// that sounds, then SIGTERM once the sound was asked for. Returns the process's exit code.
int runClient()
{
    const QString prog = wholerun::dir->filePath(QStringLiteral("prog"));
    if (!wholerun::makeProgramDir(prog, wholerun::autoSuperIni))
        return 10;
    QFile::copy(QStringLiteral(VEXA_PROGRAM_DIR "/Alarm.WAV"),
                prog + QStringLiteral("/Alarm.WAV"));
    AppStartup startup(wholerun::argc, wholerun::argv, prog);
    startup.setDialogRunner([](Dialog_Base &dialog) {
        return wholerun::choosePassword(
            dialog, {QStringLiteral("INSERT INTO TDevice (Name, Address, Port, User, Password, "
                                    "ChannelNum) VALUES ('Gate Camera', '192.168.77.21', "
                                    "7070, 'admin', 'admin123', 1)")});
    });
    int code = 99;
    if (!startup.startUp(&code))
        return 11;
    auto *player = new CountingPlayer;
    DevMsgDistributor::current()->setSoundPlayer(player);

    KVDevicesModel *devices = Model_ServiceLocator::getDevicesModel();
    KVGroupsModel *groups = Model_ServiceLocator::getGroupsModel();
    KVDevice *camera = devices->devices().value(0);
    if (!camera || !QTest::qWaitFor([camera] { return camera->status() == KVDevice::LoggedIn; },
                                    60000))
        return 12;
    KVGroup *group = groups->addGroup(QStringLiteral("gate"));
    KVAlarmConfigModelMng *strategies = KVAlarmConfigModelMng::instance();
    KVAlarmConfigStrategy *strategy = strategies->addStrategy(QStringLiteral("sound"));
    for (KVAlarmConfig *c : strategies->configsOfStrategyAt(strategies->strategies().size() - 1))
        c->TriggerSound = c->AlarmType == 0;
    QList<KVSimScript::Event> motion;
    if (!wholerun::forwardMotion(groups, group, camera, strategy->ID, &motion))
        return 13;
    KVSimFleet::instance()->setScripts(motion);
    if (!QTest::qWaitFor([player] { return player->asked > 0; }, 60000))
        return 14;
    std::printf("%s\n", kSoundAsked);
    std::fflush(stdout);
    QTimer::singleShot(0, [] { std::raise(SIGTERM); });
    return startup.shutDown(QCoreApplication::exec());
}

} // namespace

class TstAppQuietSound : public QObject
{
    Q_OBJECT

private slots:
    void noSoundServerLeavesTheErrorOutputEmpty();
};

void TstAppQuietSound::noSoundServerLeavesTheErrorOutputEmpty()
{
    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    // The sound server is looked for at a socket nobody listens on, whatever runs on the
    // machine; the offscreen platform's own notes are not the client's.
    env.insert(QStringLiteral("PULSE_SERVER"),
               QStringLiteral("unix:") + wholerun::dir->filePath(QStringLiteral("no-server")));
    const QString runtime = wholerun::dir->filePath(QStringLiteral("run"));
    QVERIFY(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                       | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.*=false"));
    client.setProcessEnvironment(env);
    // This program again (no application object lives here to name it), the same test.
    client.start(QFileInfo(QString::fromLocal8Bit(wholerun::argv[0])).absoluteFilePath(),
                 {QFileInfo(QString::fromLocal8Bit(__FILE__)).completeBaseName()});
    QVERIFY(client.waitForStarted());
    QVERIFY(client.waitForFinished(240000));
    const QByteArray out = client.readAllStandardOutput();
    // The offscreen platform says what it cannot do (a desktop's platform can): not the client.
    QByteArrayList errLines = client.readAllStandardError().split('\n');
    errLines.removeIf([](const QByteArray &line) {
        return line.isEmpty() || line.startsWith("This plugin does not support ");
    });
    const QByteArray err = errLines.join('\n');
    QCOMPARE(client.exitStatus(), QProcess::NormalExit);
    QVERIFY2(client.exitCode() == 0, out.constData());
    QVERIFY2(out.contains(kSoundAsked), out.constData());
    QVERIFY2(err.isEmpty(), err.constData());
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(kChildVariable))
        return wholerun::inThrowAwayHome(argc, argv, &runClient);
    return wholerun::runInThrowAwayHome<TstAppQuietSound>(argc, argv);
}

#include "tst_app_quietsound.moc"
