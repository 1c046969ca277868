// What a write killed in the middle leaves, in every folder the client writes files in and in a
// download: nothing where the drive offers unnamed files, and on a drive without them copies
// that the next write in that folder removes. The journal of such copies never holds more than
// the writes in progress, so what earlier sessions left never costs a later write.
#include "ClientWriters.h"
#include "KVCatalogueSource.h"
#include "KVDownload.h"
#include "KVDriveWriteProbe.h"
#include "KVFileDoor.h"
#include "KVMediaLoop.h"
#include "KVPartialJournal.h"

#include <QRandomGenerator>

#include <atomic>
#include <csignal>
#include <future>

#include <fcntl.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ClientWriters;

// Named: the test program compiles several test files as one.
namespace KilledWrites {

int noUnnamedFiles(int, mode_t)
{
    errno = EOPNOTSUPP;
    return -1;
}

// The rename that puts a finished copy in place, the `t_renamesLeft`th of them killing the
// process instead: what a kill leaves when the copy is whole and named but not yet in place.
std::atomic<int> t_renamesLeft{0};

int killingRenamer(int fromFolder, const char *from, int toFolder, const char *to,
                   unsigned flags)
{
    if (--t_renamesLeft <= 0)
        ::raise(SIGKILL);
    return ::renameat2(fromFolder, from, toFolder, to, flags);
}

QString spare()
{
    return QDir::home().filePath(QStringLiteral("spare"));
}

bool download(const QString &path)
{
    KVDownload::Settings settings;
    settings.loop = KVMediaLoop::get(KVMediaLoop::Camera, 64, 48, 5);
    if (!settings.loop)
        return false;
    settings.speed = 0;
    KVDownload::Part part;
    part.path = path;
    part.recorded = {KVCatalogueSource::Span{1'000'000, 3'000'000}};
    settings.parts = {part};
    KVDownload run(settings);
    std::promise<bool> ended;
    run.finished = [&ended] { ended.set_value(true); };
    run.failed = [&ended](const QString &) { ended.set_value(false); };
    std::future<bool> result = ended.get_future();
    run.start();
    return result.get();
}

// A folder the client writes in and the client's own writer of it: its `n`th write there. Three
// names in turn, so that later writes replace earlier files (a map picture only ever takes a
// new name, as the client copies one).
struct Kind
{
    const char *name;
    std::function<QString()> folder;
    std::function<bool(const QString &folder, int n)> write;
    // Whether its writes put a file in place by a rename: a map picture only ever takes a new
    // name (linked, where the drive offers unnamed files), a drive's write probe none at all.
    enum Puts { Replaces, NewNames, Nothing } puts = Replaces;
};

QString nameOf(const char *stem, int n, const char *suffix)
{
    return QStringLiteral("%1%2%3").arg(QLatin1String(stem)).arg(n % 3).arg(QLatin1String(suffix));
}

QList<Kind> kinds()
{
    const auto inHome = [](const char *name) {
        return [name] { return QDir::home().filePath(QLatin1String(name)) + QLatin1Char('/'); };
    };
    return {
        {"pictures", inHome("pictures"),
         [](const QString &folder, int n) {
             return MediaFileNames::saveOwnerOnly(picture(24, qRgb(n % 256, 9, 9)),
                                                  folder + nameOf("shot", n, ".png"), "PNG", 100);
         }},
        {"E-map", [] { return EmapFiles::folder(); },
         [](const QString &folder, int n) {
             return EmapFiles::copyPicture(spare() + QStringLiteral("/plan.png"),
                                           folder + QStringLiteral("plan%1.png").arg(n))
                    == EmapFiles::CopyResult::Copied;
         },
         Kind::NewNames},
        {"record folder, the drive's write probe", inHome("records"),
         [](const QString &folder, int) { return KVDriveWriteProbe::probe(folder) == 0; },
         Kind::Nothing},
        {"thumbnails", [] { return EmapThumbnailCache::folder(); },
         [](const QString &, int n) {
             const QImage thumbnail = picture(40, qRgb(1, n % 256, 3)).copy(0, 0, 40, 30);
             return EmapThumbnailCache::store(EmapFiles::folder() + nameOf("plan", n, ".png"),
                                              QSize(40, 30), QStringLiteral("v%1").arg(n),
                                              thumbnail);
         }},
        {"report", inHome("reports"),
         [](const QString &folder, int n) {
             KVLogsModel model;
             model.setLogs(logRows(20, QStringLiteral("row ")));
             return KVLogBackup::write(model, folder + nameOf("logs", n, ".xml"));
         }},
        {"log spill", inHome("spill"),
         [](const QString &folder, int n) {
             const QList<KVLogStruct *> rows = logRows(10, QStringLiteral("waiting "));
             QString why;
             const bool ok = LogSpillFile::write(folder + nameOf("vexa.db.unwritten-logs", n, ""),
                                                 QUuid::createUuid(), rows, &why);
             qDeleteAll(rows);
             return ok;
         }},
        {"settings", [] { return userSettingsDir() + QLatin1Char('/'); },
         [](const QString &folder, int n) {
             SessionIniWriter ini;
             putWindows(ini, 3 + n % 5);
             return ini.save(folder + nameOf("statusConfig", n, ".ini"));
         }},
        {"download", inHome("downloads"),
         [](const QString &folder, int n) {
             return download(folder + nameOf("clip", n, ".mkv"));
         }},
    };
}

// The copies of the door's form and the journal in the folder.
QStringList leftIn(const QString &folder)
{
    QStringList left;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (KVFileDoor::isPartialName(name) || name.toLatin1() == KVPartialJournal::fileName())
            left << name;
    return left;
}

int journalLines(const QString &folder)
{
    QFile journal(QDir(folder).filePath(QString::fromLatin1(KVPartialJournal::fileName())));
    return journal.open(QIODevice::ReadOnly) ? int(journal.readAll().count('\n')) : 0;
}

enum KillAt { AtRandomTime, BeforeTheRename };

// A child writes in the folder, one write after another, until it is killed: after a random
// time, or at the rename of one of its first three finished copies.
void killWriter(const Kind &kind, const QString &folder, KillAt at, int first)
{
    const quint32 seed = QRandomGenerator::global()->generate();
    const pid_t child = ::fork();
    if (child == 0) {
        QRandomGenerator random(seed);
        if (at == AtRandomTime) {
            std::signal(SIGALRM, SIG_DFL);
            itimerval timer{};
            timer.it_value.tv_usec = long(random.bounded(1000, 60000));
            ::setitimer(ITIMER_REAL, &timer, nullptr);
        } else {
            t_renamesLeft = int(random.bounded(1, 4));
            KVFileDoor::setRenamer(&killingRenamer);
        }
        for (int n = first;; ++n)
            kind.write(folder, n);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
}

} // namespace KilledWrites

using namespace KilledWrites;

class TstKilledWrites : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void nothingKilledStays_data();
    void nothingKilledStays();
    void aCopyBeingWrittenStays();

private:
    QTemporaryDir m_home;
};

void TstKilledWrites::initTestCase()
{
    QVERIFY(m_home.isValid());
    useThrowAwayHome(m_home.path());
    qputenv("HOME", m_home.path().toUtf8());
    QVERIFY(QDir().mkpath(spare()));
    QVERIFY(picture(64, qRgb(30, 60, 90)).save(spare() + QStringLiteral("/plan.png")));
    // The loop is encoded once, here: a child that encoded it would be killed at it.
    QVERIFY(KVMediaLoop::get(KVMediaLoop::Camera, 64, 48, 5));
}

void TstKilledWrites::cleanup()
{
    KVFileDoor::setUnnamedMaker(nullptr);
}

void TstKilledWrites::nothingKilledStays_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("unnamed");
    QTest::addColumn<int>("killAt");
    const QList<Kind> all = kinds();
    for (int k = 0; k < all.size(); ++k) {
        QTest::addRow("%s, unnamed files, killed at a random time", all.at(k).name)
            << k << true << int(AtRandomTime);
        if (all.at(k).puts == Kind::Replaces)
            QTest::addRow("%s, unnamed files, killed before the rename", all.at(k).name)
                << k << true << int(BeforeTheRename);
        if (all.at(k).puts != Kind::Nothing)
            QTest::addRow("%s, a drive without them, killed before the rename", all.at(k).name)
                << k << false << int(BeforeTheRename);
    }
}

// Three writers killed in the folder, then the client's writes there: whatever the kills left
// is gone after the next write, the journal with it, and the folder holds the written files.
void TstKilledWrites::nothingKilledStays()
{
    QFETCH(int, kind);
    QFETCH(bool, unnamed);
    QFETCH(int, killAt);
    const Kind k = kinds().at(kind);
    const QString folder = k.folder();
    QVERIFY(QDir(folder).removeRecursively() || !QFileInfo::exists(folder));
    QVERIFY(KVFileDoor::makeFolderPath(folder));
    if (!unnamed)
        KVFileDoor::setUnnamedMaker(&noUnnamedFiles);
    // Each writer starts at other names: one killed before it wrote leaves nothing of its own.
    for (int writer = 0; writer < 3; ++writer)
        killWriter(k, folder, KillAt(killAt), writer * 100);
    const QStringList afterKills = leftIn(folder);
    // A kill before the rename leaves the whole copy under its name and one line for it; a
    // later writer's first finished write removed those of the writers before it.
    if (killAt == BeforeTheRename)
        QVERIFY2(afterKills.size() >= 2 && afterKills.size() <= 4,
                 qPrintable(afterKills.join(u' ')));
    QVERIFY2(journalLines(folder) <= 3, qPrintable(afterKills.join(u' ')));

    for (int n = 1000; n < 1006; ++n)
        QVERIFY2(k.write(folder, n), k.name);
    QCOMPARE(leftIn(folder), QStringList());
    // What the writes made is there, whole: nothing of theirs was taken for a leftover.
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    if (k.puts != Kind::Nothing)
        QVERIFY2(files.size() >= 3, qPrintable(files.join(u' ')));
}

// A copy of a write in progress is held: the tidy of another write in the same folder, and the
// start-up clean-up, leave it, and it is put in place after them.
void TstKilledWrites::aCopyBeingWrittenStays()
{
    const QString folder = m_home.filePath(QStringLiteral("busy"));
    QVERIFY(KVFileDoor::makeFolderPath(folder));
    KVFileDoor::setUnnamedMaker(&noUnnamedFiles);
    killWriter(kinds().at(0), folder + QLatin1Char('/'), BeforeTheRename, 0);
    QCOMPARE(leftIn(folder).size(), 2);
    WholeFileWriter busy(folder + QStringLiteral("/busy.bin"));
    QVERIFY(busy.open());
    QVERIFY(busy.write(bulk("in progress ", 5000)) > 0);
    QString why;
    QVERIFY2(WholeFileWriter::writeFile(folder + QStringLiteral("/other.bin"), "other", &why),
             qPrintable(why));
    QCOMPARE(KVFileDoor::removePartials(folder), 0);
    // The killed writer's copy went with the first write; the busy one's stays, and its line.
    const QStringList left = leftIn(folder);
    QCOMPARE(left.size(), 2);
    QCOMPARE(journalLines(folder), 1);
    QVERIFY(busy.commit());
    QCOMPARE(leftIn(folder), QStringList());
    QFile done(folder + QStringLiteral("/busy.bin"));
    QVERIFY(done.open(QIODevice::ReadOnly));
    QCOMPARE(done.readAll(), bulk("in progress ", 5000));
}

QTEST_MAIN(TstKilledWrites)
#include "tst_killedwrites.moc"
