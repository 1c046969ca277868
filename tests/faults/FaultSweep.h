#pragma once

#include "FaultOracle.h"
#include "LibraryCalls.h"
#include "ProgramDir.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>

// Runs scripted lives of the client, each in fresh folders, each stage a process of its own
// with the fault shim preloaded, and checks every life with FaultOracle after a clean start.
// A life without a failure first counts the file calls of each kind in each stage; the plan
// then makes the Nth call of one kind in one stage fail.
class FaultSweep
{
public:
    static inline const QStringList kKinds = {"open", "write", "fsync", "rename", "unlink",
                                              "mkdir"};
    static inline const QStringList kErrors = {"ENOSPC", "EIO", "EFBIG", "EROFS"};
    // The injected stages: the first start of an installation and a later one.
    static inline const QStringList kStages = {"first", "again"};

    struct Injection
    {
        QString stage; // empty: a life without a failure
        QString call;
        long n = 0;
        QString error;
        QString name() const
        {
            return stage.isEmpty() ? QStringLiteral("clean")
                                   : QStringLiteral("%1 %2 #%3 %4").arg(stage, call).arg(n).arg(
                                         error);
        }
    };

    struct Life
    {
        Injection injection;
        // What the shim failed (path), empty when the life made fewer calls than N.
        QString injectedPath;
        QStringList breaches;
        // counts[stage][kind]
        QMap<QString, QMap<QString, long>> counts;
        QString notes;
        // Said, but not in the drive's or the database's words.
        bool saidWithoutReason = false;
        // The script's own seeding was refused (a row of the installation, so nothing was
        // recorded): what the life was to show did not happen, and it is not judged kept.
        QString notJudged;
        // The stack that made the injected call, innermost first (the injector's own frames
        // included).
        QStringList injectedStack;
        // Unsaid, and a library call LibraryCalls lists: what it is; null otherwise.
        const LibraryCalls::Call *unsaidLibraryCall = nullptr;
        // Each stage's output, in the form lines are compared in (FaultSweep::lineForm).
        QMap<QString, QSet<QString>> lines;
    };

    // What a life without a failure says: a line an injected stage adds to these is the
    // refusal said.
    void setBaseline(const QMap<QString, QSet<QString>> &lines) { m_baseline = lines; }

    FaultSweep(const QString &program, const QString &entry, const QString &shim,
               const QString &scratch)
        : m_program(program)
        , m_entry(entry)
        , m_shim(shim)
        , m_scratch(scratch)
    {
    }

    // One life: its stages in order, the injected one failing its call, then the checks.
    Life live(const Injection &injection, int index)
    {
        Life life;
        life.injection = injection;
        const QString box = m_scratch + QStringLiteral("/life-%1").arg(index);
        QDir(box).removeRecursively();
        const QString root = box + QStringLiteral("/root");
        FaultOracle oracle(root);
        if (!ProgramDir::make(root + QStringLiteral("/prog"), ProgramDir::autoSuperIni)) {
            life.breaches << QStringLiteral("harness: program folder not made");
            return life;
        }
        for (const char *sub : {"home", "tmp", "run", "drive"})
            QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub));
        QFile::setPermissions(root + QStringLiteral("/run"), QFileDevice::ReadOwner
                                  | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        oracle.plant();
        const QStringList stages = {"first", "again", "check"};
        for (int i = 0; i < stages.size(); ++i) {
            const QString &stage = stages.at(i);
            const bool injected = stage == injection.stage;
            const QString report = box + QStringLiteral("/report-") + stage;
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("VEXA_FAULT_LIFE"), stage);
            env.insert(QStringLiteral("VEXA_FAULT_LIFE_ROOT"), root);
            // Each stage records ten minutes after the one before on the record clock.
            env.insert(QStringLiteral("VEXA_FAULT_CLOCK"), QString::number(i * 600));
            env.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/home/.config"));
            env.insert(QStringLiteral("XDG_DATA_HOME"),
                       root + QStringLiteral("/home/.local/share"));
            // The simulated devices keep their pictures in the cache: theirs, not the client's.
            env.insert(QStringLiteral("XDG_CACHE_HOME"), box + QStringLiteral("/cache"));
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/run"));
            env.insert(QStringLiteral("TMPDIR"), root + QStringLiteral("/tmp"));
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            env.insert(QStringLiteral("VEXA_FLEET_QUIET"), QStringLiteral("1"));
            env.insert(QStringLiteral("LD_PRELOAD"), m_shim);
            env.insert(QStringLiteral("VEXA_FAULT_ROOT"), root);
            env.insert(QStringLiteral("VEXA_FAULT_REPORT"), report);
            env.remove(QStringLiteral("VEXA_FAULT_SWEEP"));
            if (injected) {
                env.insert(QStringLiteral("VEXA_FAULT_CALL"), injection.call);
                env.insert(QStringLiteral("VEXA_FAULT_N"), QString::number(injection.n));
                env.insert(QStringLiteral("VEXA_FAULT_ERRNO"), injection.error);
                // The stack of the refused call: an unsaid refusal is judged by who made it.
                env.insert(QStringLiteral("VEXA_FAULT_TRACE"), QStringLiteral("1"));
            }
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(m_program, {m_entry});
            const bool ended = child.waitForStarted() && child.waitForFinished(kStageLimitMs);
            if (!ended) {
                child.kill();
                child.waitForFinished();
            }
            const QString out = QString::fromLocal8Bit(child.readAll());
            QFile::remove(box + QStringLiteral("/out-") + stage);
            QFile outFile(box + QStringLiteral("/out-") + stage);
            if (outFile.open(QIODevice::WriteOnly))
                outFile.write(out.toLocal8Bit());
            const QString reported = QString::fromLocal8Bit(readAll(report));
            QSet<QString> &seen = life.lines[stage];
            for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                if (isClientWord(line))
                    seen.insert(lineForm(line, root));
            readCounts(reported, &life.counts[stage]);
            if (!ended)
                life.breaches << QStringLiteral("%1: not ended within %2 s")
                                     .arg(stage)
                                     .arg(kStageLimitMs / 1000);
            else if (child.exitStatus() != QProcess::NormalExit)
                life.breaches << QStringLiteral("%1: crashed").arg(stage);
            else if (child.exitCode() != 0)
                life.notes += QStringLiteral("%1 exit %2; ").arg(stage).arg(child.exitCode());
            if (injected) {
                const QRegularExpression hit(QStringLiteral("^injected \\S+ \\d+ \\S+ (.*)$"),
                                             QRegularExpression::MultilineOption);
                const auto m = hit.match(reported);
                if (m.hasMatch()) {
                    life.injectedPath = QDir(root).relativeFilePath(m.captured(1));
                    life.injectedStack = stackAfter(reported, m.capturedEnd());
                    const QSet<QString> added = seen - m_baseline.value(stage);
                    if (added.isEmpty()) {
                        life.unsaidLibraryCall = LibraryCalls::match(
                            injection.call, life.injectedStack, m.captured(1));
                        if (!life.unsaidLibraryCall)
                            life.breaches << QStringLiteral("%1: the refusal was not said (%2)")
                                                 .arg(stage, LibraryCalls::callerFrames(
                                                                 life.injectedStack)
                                                                 .mid(0, 4)
                                                                 .join(QStringLiteral(" < ")));
                    } else if (!said(out, injection.error)) {
                        life.saidWithoutReason = true;
                        const QString other = otherReason(added, injection.error);
                        if (!other.isEmpty())
                            life.breaches << QStringLiteral("%1: said with another reason "
                                                            "than the drive's: %2")
                                                 .arg(stage, other);
                    }
                }
            }
            if (life.notJudged.isEmpty())
                life.notJudged = seedingRefused(out);
            if (stage == QLatin1String("check") && !out.contains(QLatin1String("main window")))
                life.breaches << QStringLiteral("check: the clean start did not reach the "
                                                "main window");
        }
        life.breaches += oracle.breaches();
        return life;
    }

    // Every planned life, `jobs` at a time; `done` is called (under a lock) after each.
    template <typename Done>
    QList<Life> run(const QList<Injection> &plan, int jobs, Done done)
    {
        QList<Life> lives(plan.size());
        std::atomic<int> next{0};
        QMutex lock;
        QList<QThread *> threads;
        for (int j = 0; j < jobs; ++j) {
            threads << QThread::create([&] {
                for (int i = next++; i < plan.size(); i = next++) {
                    Life life = live(plan.at(i), i + 1);
                    QMutexLocker locked(&lock);
                    lives[i] = life;
                    done(lives[i]);
                }
            });
            threads.last()->start();
        }
        for (QThread *t : threads) {
            t->wait();
            delete t;
        }
        return lives;
    }

    // The lives of a sweep: for each injected stage and kind, the calls `pick` chooses out of
    // the count a clean life made; the errors take turns.
    template <typename Pick>
    static QList<Injection> plan(const QMap<QString, QMap<QString, long>> &counts, Pick pick)
    {
        QList<Injection> lives;
        int turn = 0;
        for (const QString &stage : kStages) {
            for (const QString &kind : kKinds) {
                for (long n : pick(counts.value(stage).value(kind)))
                    lives << Injection{stage, kind, n, kErrors.at(turn++ % kErrors.size())};
            }
        }
        return lives;
    }

    // The client's log, toasts and notices; not the script's steps nor the database library's
    // own notes.
    static bool isClientWord(const QString &line)
    {
        if (!line.startsWith(QLatin1String("life: ")))
            return true;
        for (const char *told : {"life: toast", "life: notice", "life: settings not saved",
                                 "life: seed refused"})
            if (line.startsWith(QLatin1String(told)))
                return true;
        return false;
    }

    // A line without what differs from life to life: its folder and numbers.
    static QString lineForm(const QString &line, const QString &root)
    {
        QString form = line;
        form.replace(root, QStringLiteral("<root>"));
        static const QRegularExpression digits(QStringLiteral("\\d+"));
        form.replace(digits, QStringLiteral("#"));
        return form;
    }

    // The refusal reached the log or the operator in the system's, the database's or the
    // client's words for it.
    static bool said(const QString &out, const QString &error)
    {
        for (const QString &w : reasonWords().value(error))
            if (out.contains(w))
                return true;
        return out.contains(QLatin1String("unable to open database file"));
    }

    // The first line of `lines` that gives a system reason other than the injected error's
    // (a failed open said as "Not a directory"); empty when none does.
    static QString otherReason(const QSet<QString> &lines, const QString &error)
    {
        QStringList words;
        for (const QString &e : kErrors)
            if (e != error)
                words += reasonWords().value(e);
        for (int e : {ENOTDIR, ENOENT, EACCES, EPERM, EEXIST, ELOOP, EISDIR, EBADF, EINVAL,
                      ENOTEMPTY, EXDEV, EBUSY, EAGAIN, ENAMETOOLONG})
            words << QString::fromLocal8Bit(std::strerror(e));
        for (const QString &own : reasonWords().value(error))
            words.removeAll(own);
        QStringList sorted(lines.cbegin(), lines.cend());
        sorted.sort();
        for (const QString &line : sorted)
            for (const QString &w : words)
                if (line.contains(w))
                    return line;
        return QString();
    }

    // Why a life is not judged (its own seeding refused), or empty.
    static QString seedingRefused(const QString &out)
    {
        for (const char *line : {"life: seed refused", "life: not recording"})
            if (out.contains(QLatin1String(line)))
                return QString::fromLatin1(line).mid(6);
        return QString();
    }

    static constexpr int kStageLimitMs = 120000;

private:
    // The system's, the database's and the client's words for each injected error.
    static const QMap<QString, QStringList> &reasonWords()
    {
        static const QMap<QString, QStringList> words = {
            {"ENOSPC", {"No space left on device", "database or disk is full", "disk is full",
                        "Unknown error 28"}},
            {"EIO", {"Input/output error", "disk I/O error", "Unknown error 5"}},
            {"EFBIG", {"File too large", "disk I/O error", "database or disk is full",
                       "Unknown error 27"}},
            {"EROFS", {"Read-only file system", "readonly database", "disk I/O error",
                       "Unknown error 30"}},
        };
        return words;
    }

    static QByteArray readAll(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The frames the injector wrote after its line at `from`: each up to the next line that is
    // not a frame.
    static QStringList stackAfter(const QString &report, qsizetype from)
    {
        QStringList frames;
        const QStringList lines = report.mid(from).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString &line : lines) {
            if (line.startsWith(QLatin1String("injected "))
                || line.startsWith(QLatin1String("counts ")))
                break;
            frames.append(line.trimmed());
        }
        return frames;
    }

    static void readCounts(const QString &report, QMap<QString, long> *counts)
    {
        const QRegularExpression line(QStringLiteral("^counts (.*)$"),
                                      QRegularExpression::MultilineOption);
        const auto m = line.match(report);
        if (!m.hasMatch())
            return;
        for (const QString &pair : m.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const int eq = pair.indexOf(QLatin1Char('='));
            if (eq > 0)
                counts->insert(pair.left(eq), pair.mid(eq + 1).toLong());
        }
    }

    QString m_program;
    QString m_entry;
    QString m_shim;
    QString m_scratch;
    QMap<QString, QSet<QString>> m_baseline;
};
