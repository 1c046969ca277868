// The tidy of the door's unfinished copies in a folder of the operator's own files, with each of
// its file calls refused in turn by the preloaded shim: what a killed write left goes (at the
// latest by the next tidy that is not refused), and nothing of the operator's ever does, also
// what stands at a name the journal holds: a hard link the operator made to a leftover, a file
// or a link put in a leftover's place, a leftover renamed, a copy named as the client names its
// own, or a hard link of the operator's under such a name.
#include "FaultChild.h"
#include "KVFileDoor.h"
#include "KVPartialJournal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstdio>

#include <unistd.h>

// Named: the test program compiles several test files as one.
namespace TidyFaults {

const char kChild[] = "VEXA_TIDY_FAULT_CHILD";

int noUnnamedFiles(int, mode_t)
{
    errno = EOPNOTSUPP;
    return -1;
}

bool plant(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<gone>");
}

// A write of `target` killed before it was put in place, on a drive without unnamed files: its
// copy and its line stay, and no one holds it any more. The copy's name.
QString killedWrite(const QString &folder, const QString &target)
{
    KVFileDoor::Partial left;
    int error = 0;
    if (!KVFileDoor::createPartial(QDir(folder).filePath(target), &left, &error))
        return QString();
    if (::write(left.fd, "the client's unfinished copy\n", 29) != 29)
        return QString();
    const QString name = QFile::decodeName(left.name);
    ::close(left.fd);
    ::close(left.folderFd);
    return name;
}

// The door's copies in the folder (by their form) and the journal.
QStringList doorFilesIn(const QString &folder)
{
    QStringList out;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (KVFileDoor::isPartialName(name) || name.toLatin1() == KVPartialJournal::fileName())
            out << name;
    return out;
}

// The child: a write of its own held open in the folder, then, armed, a write that ends there
// (its tidy) and the start-up clean-up; then the held write is killed, as a kill leaves it.
int child(const QString &folder)
{
    KVFileDoor::setUnnamedMaker(&noUnnamedFiles);
    KVFileDoor::Partial busy;
    int error = 0;
    if (!KVFileDoor::createPartial(QDir(folder).filePath(QStringLiteral("busy.ini")), &busy,
                                   &error))
        return 40;
    FaultChild::arm(true);
    KVFileDoor::writeWhole(QDir(folder).filePath(QStringLiteral("settings.ini")), "written\n",
                           &error);
    KVFileDoor::removePartials(folder);
    FaultChild::arm(false);
    ::close(busy.fd);
    ::close(busy.folderFd);
    std::printf("steps done\n");
    return 0;
}

} // namespace TidyFaults


class TstTidyFaults : public QObject
{
    Q_OBJECT

private slots:
    void nothingOfTheOperatorsGoes();
};

void TstTidyFaults::nothingOfTheOperatorsGoes()
{
    KVFileDoor::setUnnamedMaker(&TidyFaults::noUnnamedFiles);
    int lives = 0;
    for (const char *call : {"open", "write", "unlink", "rename", "fsync"}) {
        for (int n = 1; n <= 60; ++n) {
            QTemporaryDir root;
            QVERIFY(root.isValid());
            const QString folder = root.filePath(QStringLiteral("d"));
            QVERIFY(KVFileDoor::makeFolderPath(folder));
            QDir dir(folder);
            QMap<QString, QByteArray> operators;
            const auto own = [&](const QString &name, const QByteArray &bytes) {
                operators.insert(name, bytes);
                return TidyFaults::plant(dir.filePath(name), bytes);
            };
            QVERIFY(own(QStringLiteral("notes.txt"), "the operator's notes\n"));
            QVERIFY(own(QStringLiteral("settings.ini.backup"), "the operator's backup\n"));
            QVERIFY(own(QStringLiteral(".vexa-partial-notes.txt-Backup01"), "named so by hand\n"));
            // A hard link of the operator's file under the client's form, never written down.
            QVERIFY(::link(QFile::encodeName(dir.filePath("notes.txt")).constData(),
                           QFile::encodeName(dir.filePath(".vexa-partial-notes.txt-Hardlnk1"))
                               .constData())
                    == 0);
            operators.insert(QStringLiteral(".vexa-partial-notes.txt-Hardlnk1"),
                             operators.value(QStringLiteral("notes.txt")));
            // Killed writes, and what the operator made of four of their copies.
            const QString linked = TidyFaults::killedWrite(folder, QStringLiteral("a.ini"));
            const QString replaced = TidyFaults::killedWrite(folder, QStringLiteral("b.ini"));
            const QString linkedOver = TidyFaults::killedWrite(folder, QStringLiteral("c.ini"));
            const QString renamed = TidyFaults::killedWrite(folder, QStringLiteral("d.ini"));
            const QString left = TidyFaults::killedWrite(folder, QStringLiteral("e.ini"));
            QVERIFY(!linked.isEmpty() && !replaced.isEmpty() && !linkedOver.isEmpty()
                    && !renamed.isEmpty() && !left.isEmpty());
            QVERIFY(::link(QFile::encodeName(dir.filePath(linked)).constData(),
                           QFile::encodeName(dir.filePath("kept-a.ini")).constData())
                    == 0);
            operators.insert(QStringLiteral("kept-a.ini"),
                             TidyFaults::contentOf(dir.filePath(linked)));
            QVERIFY(dir.remove(replaced));
            QVERIFY(own(replaced, "the operator's file put at the copy's name\n"));
            QVERIFY(dir.remove(linkedOver));
            QVERIFY(QFile::link(dir.filePath("notes.txt"), dir.filePath(linkedOver)));
            QVERIFY(dir.rename(renamed, QStringLiteral("kept-d.ini")));
            operators.insert(QStringLiteral("kept-d.ini"),
                             "the client's unfinished copy\n");

            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(TidyFaults::kChild), folder);
            const QString error = n % 2 ? QStringLiteral("ENOSPC") : QStringLiteral("EIO");
            const FaultChild child =
                FaultChild::run(env, root.path(), QLatin1String(call), n, error, __FILE__);
            const QString life = QStringLiteral("%1 #%2 %3:\n").arg(QLatin1String(call)).arg(n)
                                     .arg(error)
                                 + child.output + QString::fromLocal8Bit(child.injected);
            QVERIFY2(child.finished && child.exitCode == 0, qPrintable(life));
            QVERIFY2(child.output.contains(QLatin1String("steps done")), qPrintable(life));
            QStringList lost;
            for (auto it = operators.cbegin(); it != operators.cend(); ++it)
                if (TidyFaults::contentOf(dir.filePath(it.key())) != it.value())
                    lost << it.key();
            if (!QFileInfo(dir.filePath(linkedOver)).isSymLink())
                lost << linkedOver;
            QVERIFY2(lost.isEmpty(), qPrintable(life + "\ngone or changed: " + lost.join(' ')));
            // What the refused tidy left goes with the next one; the operator's stays.
            KVFileDoor::setUnnamedMaker(nullptr);
            QStringList removed;
            KVFileDoor::removePartials(folder, &removed);
            KVFileDoor::setUnnamedMaker(&TidyFaults::noUnnamedFiles);
            QStringList door = TidyFaults::doorFilesIn(folder);
            for (const QString &name : {replaced, linkedOver,
                                        QStringLiteral(".vexa-partial-notes.txt-Backup01"),
                                        QStringLiteral(".vexa-partial-notes.txt-Hardlnk1")})
                door.removeAll(name);
            QVERIFY2(door.isEmpty(), qPrintable(life + "\nleft: " + door.join(' ')
                                                + "\nremoved: " + removed.join(' ')));
            for (auto it = operators.cbegin(); it != operators.cend(); ++it)
                QVERIFY2(TidyFaults::contentOf(dir.filePath(it.key())) == it.value(),
                         qPrintable(life + "\nafter the clean-up: " + it.key()));
            ++lives;
            // No call of the kind was left to refuse: every one was.
            if (!child.injected.contains("injected"))
                break;
        }
    }
    qInfo("%d lives", lives);
    QVERIFY(lives > 10);
}

int main(int argc, char **argv)
{
    const QString folder = qEnvironmentVariable(TidyFaults::kChild);
    QCoreApplication app(argc, argv);
    if (!folder.isEmpty())
        return TidyFaults::child(folder);
    TstTidyFaults test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tidyfaults.moc"
