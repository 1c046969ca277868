// The client's file calls failing one at a time over scripted lives (a first start, a later
// start, each saving settings, recording across file switches, logging and ending by SIGTERM):
// whichever call fails, with whichever error a drive gives, the operator's files and settings
// keys stay, every record file keeps its row, nothing is set aside that was not unreadable, the
// refusal is said and the client ends by itself. CTest runs the first, middle and last call of
// each kind in each stage; `make faults` runs every call (VEXA_FAULT_SWEEP=full).
#include "FaultLife.h"
#include "FaultSweep.h"
#include "LibraryCalls.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

class TstFaultLives : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void libraryCallsAreKnownByTheirStack_data();
    void libraryCallsAreKnownByTheirStack();
    void aLifeIsJudgedByWhatItSaid_data();
    void aLifeIsJudgedByWhatItSaid();
    void cleanLifeKeepsEveryRule();
    void injectedLivesKeepEveryRule();

private:
    static QString shimPath() { return QStringLiteral(VEXA_FAULT_SHIM); }
    FaultSweep sweep() const
    {
        return FaultSweep(QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath(),
                          QStringLiteral("tst_faultlives"), shimPath(), m_scratch.path());
    }
    static void print(const FaultSweep::Life &life)
    {
        const QString listed = life.unsaidLibraryCall
                                   ? QStringLiteral(" (unsaid by a library, as listed: %1)")
                                         .arg(QLatin1String(life.unsaidLibraryCall->what))
                                   : QString();
        std::printf("life %s%s%s%s%s: %s%s\n", qPrintable(life.injection.name()),
                    life.injectedPath.isEmpty() ? "" : " on ",
                    qPrintable(life.injectedPath),
                    life.saidWithoutReason ? " (said without the drive's reason)" : "",
                    qPrintable(listed),
                    !life.breaches.isEmpty()       ? "BREACH "
                    : !life.notJudged.isEmpty() ? "not judged, its seeding was refused: "
                                                : "kept every rule",
                    qPrintable(!life.breaches.isEmpty()
                                   ? life.breaches.join(QStringLiteral("; "))
                                   : life.notJudged));
        std::fflush(stdout);
    }

    QTemporaryDir m_scratch;
    QMap<QString, QMap<QString, long>> m_counts;
    QMap<QString, QSet<QString>> m_baseline;
};

void TstFaultLives::initTestCase()
{
    QVERIFY(QFileInfo::exists(shimPath()));
    QVERIFY(m_scratch.isValid());
    // VEXA_FAULT_KEEP keeps every life's folders, the stages' output and the shim's reports.
    if (qEnvironmentVariableIsSet("VEXA_FAULT_KEEP")) {
        m_scratch.setAutoRemove(false);
        std::printf("lives kept in %s\n", qPrintable(m_scratch.path()));
    }
}

void TstFaultLives::libraryCallsAreKnownByTheirStack_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("stack");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("listed");
    const QString shim = QStringLiteral("/b/libvexa_faultshim.so(+0x1a2b)[0x7f0000001a2b]");
    const QString sqlite = QStringLiteral("/lib/libsqlite3.so.0(+0x3c0f5)[0x7f000003c0f5]");
    const QString client = QStringLiteral("/b/tests_faults(+0x2f00)[0x5500002f00]");
    const QString folder = QStringLiteral("folder");
    const QString db = QStringLiteral("vexa.db");
    QTest::newRow("the database library syncs its folder")
        << "fsync" << QStringList{shim, shim, sqlite, sqlite, client} << folder << true;
    QTest::newRow("the database library syncs its file")
        << "fsync" << QStringList{shim, shim, sqlite, client} << db << false;
    QTest::newRow("the database library writes")
        << "write" << QStringList{shim, sqlite, client} << db << false;
    QTest::newRow("the client syncs a folder")
        << "fsync" << QStringList{shim, client, sqlite} << folder << false;
    QTest::newRow("no stack") << "fsync" << QStringList{shim} << folder << false;
    const QString lock =
        QStringLiteral("/lib/libQt6Core.so.6(_ZN9QLockFile7tryLockEi+0x6c2)[0x1]");
    const QString sync = QStringLiteral("/lib/libQt6Core.so.6(_ZN9QSettings4syncEv+0xe)[0x2]");
    const QString qtInner = QStringLiteral("/lib/libQt6Core.so.6(+0x2b545f)[0x3]");
    const QString ini = QStringLiteral("vexa.ini");
    // The toolkit's settings save left the client's lives: its calls are breaches if met.
    QTest::newRow("the toolkit syncs its settings lock")
        << "fsync" << QStringList{shim, shim, lock, qtInner, sync, client} << ini << false;
    QTest::newRow("a lock file's sync outside a settings save")
        << "fsync" << QStringList{shim, shim, lock, client} << ini << false;
    QTest::newRow("the settings save's lock refuses a write")
        << "write" << QStringList{shim, lock, qtInner, sync, client} << ini << false;
    QTest::newRow("the settings sync, called by the client first")
        << "fsync" << QStringList{shim, client, lock, sync} << ini << false;
    const QString commit =
        QStringLiteral("/lib/libQt6Core.so.6(_ZN9QSaveFile6commitEv+0x122)[0x4]");
    QTest::newRow("the toolkit links its save file to a made-up name")
        << "rename" << QStringList{shim, qtInner, qtInner, commit, client}
        << QStringLiteral("vexa.ini.MSpjot") << false;
    QTest::newRow("the toolkit's rename over the settings file")
        << "rename" << QStringList{shim, qtInner, qtInner, commit, client} << ini << false;
    QTest::newRow("the client renames to a made-up name")
        << "rename" << QStringList{shim, client, commit} << QStringLiteral("vexa.ini.MSpjot")
        << false;
}

// An unsaid refusal passes only as the very call the list names: its kind, its caller and what
// it was made on. The same library's other calls, and the client's own, stay breaches.
void TstFaultLives::libraryCallsAreKnownByTheirStack()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, stack);
    QFETCH(QString, path);
    QFETCH(bool, listed);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A folder named "folder", anything else a file.
    const QString made = dir.filePath(path);
    if (path == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(made));
    QCOMPARE(LibraryCalls::match(kind, stack, made) != nullptr, listed);
}

void TstFaultLives::aLifeIsJudgedByWhatItSaid_data()
{
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("falseReason");
    const QString folder = QStringLiteral("the drive refused to make the folder <root>/x: ");
    QTest::newRow("a failed open said as no folder") << "ENOSPC" << folder + "Not a directory"
                                                    << true;
    QTest::newRow("another injected error's words") << "EIO" << folder + "File too large"
                                                   << true;
    QTest::newRow("nothing there") << "EROFS" << folder + "No such file or directory" << true;
    QTest::newRow("the database's words, shared") << "EFBIG" << "disk I/O error" << false;
    QTest::newRow("said without a reason") << "EIO" << "the settings could not be saved"
                                          << false;
}

// A refusal said with a reason other than the one the drive gave is a breach; one said
// without a reason is only counted. A life whose own seeding was refused is not judged kept.
void TstFaultLives::aLifeIsJudgedByWhatItSaid()
{
    QFETCH(QString, error);
    QFETCH(QString, line);
    QFETCH(bool, falseReason);
    QCOMPARE(!FaultSweep::otherReason({line}, error).isEmpty(), falseReason);
    QVERIFY(FaultSweep::seedingRefused(QStringLiteral("x\nlife: not recording: \n"))
                .contains(QLatin1String("not recording")));
    QVERIFY(FaultSweep::seedingRefused(QStringLiteral("life: toast: saved\n")).isEmpty());
}

// The script itself runs through without a failure, and each stage makes calls of every kind.
void TstFaultLives::cleanLifeKeepsEveryRule()
{
    FaultSweep s = sweep();
    const FaultSweep::Life life = s.live({}, 0);
    print(life);
    // Counted even when a rule broke: the injected lives say more of the same fault.
    m_counts = life.counts;
    m_baseline = life.lines;
    for (const QString &stage : FaultSweep::kStages) {
        QStringList line;
        for (const QString &kind : FaultSweep::kKinds)
            line << QStringLiteral("%1=%2").arg(kind).arg(m_counts[stage][kind]);
        std::printf("calls of a clean %s stage: %s\n", qPrintable(stage),
                    qPrintable(line.join(' ')));
    }
    QVERIFY2(life.breaches.isEmpty(), qPrintable(life.breaches.join('\n')));
    for (const QString &stage : FaultSweep::kStages) {
        for (const QString &kind : FaultSweep::kKinds)
            QVERIFY2(m_counts[stage][kind] > 0, qPrintable(stage + ' ' + kind));
    }
    QVERIFY2(!FaultOracle(m_scratch.filePath(QStringLiteral("life-0/root"))).recordFiles()
                  .isEmpty(),
             "the clean life recorded nothing");
}

void TstFaultLives::injectedLivesKeepEveryRule()
{
    if (m_counts.isEmpty())
        QSKIP("no counts of a clean life");
    const bool full = qEnvironmentVariable("VEXA_FAULT_SWEEP") == QLatin1String("full");
    // A sweep of fewer lives: only these kinds (comma-separated), every STRIDE-th call.
    const QStringList kinds = qEnvironmentVariable("VEXA_FAULT_KINDS")
                                  .split(QLatin1Char(','), Qt::SkipEmptyParts);
    const long stride = qMax(1, qEnvironmentVariableIntValue("VEXA_FAULT_STRIDE"));
    auto plan = FaultSweep::plan(m_counts, [full, stride](long count) {
        QList<long> ns;
        if (full) {
            for (long n = 1; n <= count; n += stride)
                ns << n;
        } else {
            for (long n : {1L, (count + 1) / 2, count})
                if (n >= 1 && !ns.contains(n))
                    ns << n;
        }
        return ns;
    });
    // Lives again, as lines of the output name them: "first write 259 ENOSPC; again open 3 EIO".
    QList<FaultSweep::Injection> again;
    for (const QString &life : qEnvironmentVariable("VEXA_FAULT_ONE").split(QLatin1Char(';'))) {
        const QStringList one = life.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (one.size() == 4)
            again.append({one.at(0), one.at(1), one.at(2).toLong(), one.at(3)});
    }
    if (!again.isEmpty())
        plan = again;
    if (!kinds.isEmpty())
        plan.removeIf([&](const FaultSweep::Injection &i) { return !kinds.contains(i.call); });
    // A sweep taken up again, or shared between processes: only these stages, from this call on.
    const QStringList stages = qEnvironmentVariable("VEXA_FAULT_STAGES")
                                   .split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (!stages.isEmpty())
        plan.removeIf([&](const FaultSweep::Injection &i) { return !stages.contains(i.stage); });
    const long fromN = qEnvironmentVariableIntValue("VEXA_FAULT_FROM_N");
    plan.removeIf([fromN](const FaultSweep::Injection &i) { return i.n < fromN; });
    const int jobs = qMax(1, qEnvironmentVariableIntValue("VEXA_FAULT_JOBS"));
    FaultSweep s = sweep();
    s.setBaseline(m_baseline);
    int hit = 0;
    int withoutReason = 0;
    int notJudged = 0;
    QMap<QString, int> unsaidListed;
    QMap<QString, int> perKind;
    QMap<QString, int> perError;
    QStringList breaches;
    s.run(plan, full ? jobs : qMin(jobs, 4), [&](const FaultSweep::Life &life) {
        print(life);
        if (!life.injectedPath.isEmpty()) {
            ++hit;
            ++perKind[life.injection.call];
            ++perError[life.injection.error];
            withoutReason += life.saidWithoutReason ? 1 : 0;
            notJudged += life.notJudged.isEmpty() ? 0 : 1;
            if (life.unsaidLibraryCall)
                ++unsaidListed[QLatin1String(life.unsaidLibraryCall->what)];
        }
        for (const QString &b : life.breaches)
            breaches << life.injection.name() + QStringLiteral(": ") + b;
    });
    std::printf("lives: %lld, failures injected: %d\n", qlonglong(plan.size()), hit);
    for (auto it = perKind.cbegin(); it != perKind.cend(); ++it)
        std::printf("failures of %s: %d\n", qPrintable(it.key()), it.value());
    for (auto it = perError.cbegin(); it != perError.cend(); ++it)
        std::printf("failures with %s: %d\n", qPrintable(it.key()), it.value());
    std::printf("refusals said without the drive's reason: %d\n", withoutReason);
    std::printf("lives not judged (their seeding refused): %d\n", notJudged);
    for (auto it = unsaidListed.cbegin(); it != unsaidListed.cend(); ++it)
        std::printf("unsaid by a library, as listed: %d: %s\n", it.value(), qPrintable(it.key()));
    std::printf("breaches: %lld\n", qlonglong(breaches.size()));
    QVERIFY2(breaches.isEmpty(), qPrintable(breaches.join('\n')));
}

int main(int argc, char **argv)
{
    const QString stage = qEnvironmentVariable("VEXA_FAULT_LIFE");
    if (!stage.isEmpty()) {
        const QString root = qEnvironmentVariable("VEXA_FAULT_LIFE_ROOT");
        FaultLife life(stage == QLatin1String("first")   ? FaultLife::First
                       : stage == QLatin1String("again") ? FaultLife::Again
                                                         : FaultLife::Check,
                       root + QStringLiteral("/prog"), root + QStringLiteral("/drive"),
                       qEnvironmentVariableIntValue("VEXA_FAULT_CLOCK"));
        return life.run(argc, argv);
    }
    QCoreApplication app(argc, argv);
    TstFaultLives test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_faultlives.moc"
