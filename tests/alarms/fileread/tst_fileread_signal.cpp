#include "FileReadProgress.h"
#include "KVDeviceListReader.h"
#include "KVLogBackupReader.h"
#include "KVLogBackupRows.h"
#include "LanguageTable.h"
#include "RecordFileCheck.h"
#include "RecordFileWriter.h"
#include "RecordTimesLook.h"
#include "TerminationSignals.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <memory>

namespace {

// A valid backup of `rows` log rows, in the form the client writes.
bool writeBackup(const QString &path, int rows)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write("<?xml version = '1.0' encoding='UTF-8'?>\n<Logs>\n");
    QByteArray block;
    for (int n = 0; n < rows; ++n) {
        block += "    <Log>\n        <HappenTime>2026-12-01 10:00:00</HappenTime>\n"
                 "        <Content>Login</Content>\n        <UserName>admin</UserName>\n"
                 "        <GroupName>Site</GroupName>\n"
                 "        <GroupDeviceName>Front door</GroupDeviceName>\n"
                 "        <GroupChannelName>Channel "
                 + QByteArray::number(n) + "</GroupChannelName>\n    </Log>\n";
        if (block.size() > (1 << 20)) {
            f.write(block);
            block.clear();
        }
    }
    f.write(block + "</Logs>\n");
    return f.error() == QFile::NoError && f.flush();
}

// A valid device list of `count` devices.
bool writeDeviceList(const QString &path, int count)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tree>\n";
    for (int n = 0; n < count; ++n)
        text += " <NO DeviceName=\"Door " + QByteArray::number(n) + "\" IP=\"10.1."
                + QByteArray::number(n / 250) + '.' + QByteArray::number(n % 250 + 1)
                + "\" MediaPort=\"9000\" UserName=\"admin\" Password=\"secret\"/>\n";
    text += "</tree>\n";
    return f.write(text) == text.size() && f.flush();
}

} // namespace

// The client told to end (SIGTERM) while it reads a log backup or a device list under the
// progress window: the end of the client ends every event loop, also the one the read is
// waited for in. The reading thread is cancelled and joined before the caller looks at a
// result, so the caller reads no result the thread is still writing, no progress comes after
// the wait returned, and the caller hears "cancelled" (for which it tells the operator nothing)
// rather than a refusal with no reason.
class TstFileReadSignal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { loadLanguage(QStringLiteral(VEXA_PROGRAM_DIR "/Language/ENU.xml")); }
    void signalDuringRead_data();
    void signalDuringRead();
};

void TstFileReadSignal::signalDuringRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("logbackup") << QStringLiteral("logbackup");
    QTest::newRow("devicelist") << QStringLiteral("devicelist");
    // Open Video's look for the end of a recording cut off by a crash: read through.
    QTest::newRow("recordfile") << QStringLiteral("recordfile");
    // Local playback's look for the times a day list's row lacks: the same file read through.
    QTest::newRow("recordtimes") << QStringLiteral("recordtimes");
}

void TstFileReadSignal::signalDuringRead()
{
    QFETCH(QString, kind);
    const bool logBackup = kind == QLatin1String("logbackup");
    const bool recordTimes = kind == QLatin1String("recordtimes");
    const bool recordFile = kind == QLatin1String("recordfile") || recordTimes;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(recordFile ? QStringLiteral("Gate_CH1_20151201083005.rf")
                                                 : QStringLiteral("file.xml"));
    // The sizes of the report: 300,000 rows; the most devices a list may hold; 1 GB.
    if (recordFile)
        QVERIFY(writeRecordWithoutIndex(path, 1764578000LL * 1000000, 4, qint64(1) << 30));
    else
        QVERIFY(logBackup ? writeBackup(path, 300000)
                          : writeDeviceList(path, KVDeviceListFile::kMaxDevices));

    std::unique_ptr<FileReadThread> reader;
    if (recordTimes)
        reader = std::make_unique<RecordTimesLook>(QStringList{path});
    else if (recordFile)
        reader = std::make_unique<RecordFileCheck>(path);
    else if (logBackup)
        reader = std::make_unique<KVLogBackupReader>(path);
    else
        reader = std::make_unique<KVDeviceListReader>(path);

    // The client's own handling of the signal, as it goes once the main window is up: every
    // dialog open is refused and the main window's close ends the event loops.
    TerminationSignals termination;
    QVERIFY(termination.isInstalled());
    std::atomic_bool handled{false};
    connect(&termination, &TerminationSignals::terminationRequested, this, [&handled] {
        handled = true;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<QDialog *>(w); dialog && dialog->isVisible())
                dialog->reject();
        }
        QCoreApplication::exit(0);
    });

    // The signal comes at the read's first progress, and the read goes on only once the
    // client has handled it: the end always comes amid the read, never after it.
    std::atomic_bool raised{false};
    std::atomic_bool returned{false};
    std::atomic_int afterReturn{0};
    connect(
        reader.get(), &FileReadThread::progress, reader.get(),
        [&](int) {
            if (returned)
                ++afterReturn;
            if (raised.exchange(true))
                return;
            std::raise(SIGTERM);
            QElapsedTimer waited;
            waited.start();
            while (!handled && waited.elapsed() < 60000)
                QThread::msleep(1);
        },
        Qt::DirectConnection);

    // No window to lose: the wait says it outlived nothing.
    const bool alive = FileReadProgress::run(*reader, QStringLiteral("Reading"), nullptr);
    returned = true;
    QVERIFY(alive);
    QVERIFY(raised);
    QVERIFY(handled);
    const bool joined = reader->isJoinable();

    // What the callers read (Widget_Log::viewBackup, the import's readDeviceList).
    QString said;
    bool cancelled = false;
    if (recordTimes) {
        // The page leaves a file not read out of its lists and says nothing.
        cancelled = static_cast<RecordTimesLook *>(reader.get())->spans().isEmpty();
    } else if (recordFile) {
        auto *check = static_cast<RecordFileCheck *>(reader.get());
        cancelled = check->refusal() == KVMediaInput::Refusal::Cancelled;
        said = RecordFileCheck::refusalText(check->refusal());
    } else if (logBackup) {
        auto *backup = static_cast<KVLogBackupReader *>(reader.get());
        cancelled = backup->result() == KVLogBackup::ReadResult::Cancelled;
        if (backup->result() == KVLogBackup::ReadResult::Unreadable)
            said = QStringLiteral("unreadable: [%1]").arg(backup->why());
        QVERIFY(!cancelled || !backup->takeRows());
    } else {
        auto *list = static_cast<KVDeviceListReader *>(reader.get());
        cancelled = !list->ok() && list->why().isEmpty();
        if (!list->ok() && !list->why().isEmpty())
            said = list->why();
        if (list->ok())
            said = QStringLiteral("%1 devices").arg(list->entries().size());
    }
    // Whatever the read still did is over before the figures are taken.
    reader->join();
    qInfo("thread joined on return: %s; said: \"%s\"; progress signals after return: %d",
          joined ? "yes" : "no", qPrintable(said), afterReturn.load());
    QVERIFY2(joined, "the reading thread still ran when the wait returned");
    QCOMPARE(afterReturn.load(), 0);
    QVERIFY2(cancelled, qPrintable(QStringLiteral("the caller heard: ") + said));
    QCOMPARE(said, QString());
}

QTEST_MAIN(TstFileReadSignal)
#include "tst_fileread_signal.moc"
