// The client's file calls failing one at a time over scripted lives (a first start, a later
// start, each saving settings, recording across file switches, logging and ending by SIGTERM):
// whichever call fails, with whichever error a drive gives, the operator's files and settings
// keys stay, every record file keeps its row, nothing is set aside that was not unreadable, the
// refusal is said and the client ends by itself. CTest runs the first, middle and last call of
// each kind in each stage; `make faults` runs every call (VEXA_FAULT_SWEEP=full).
#include "FaultLife.h"
#include "FaultSweep.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

class TstFaultLives : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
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
        std::printf("life %s%s%s%s: %s%s\n", qPrintable(life.injection.name()),
                    life.injectedPath.isEmpty() ? "" : " on ",
                    qPrintable(life.injectedPath),
                    life.saidWithoutReason ? " (said without the drive's reason)" : "",
                    life.breaches.isEmpty() ? "kept every rule" : "BREACH ",
                    qPrintable(life.breaches.join(QStringLiteral("; "))));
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
