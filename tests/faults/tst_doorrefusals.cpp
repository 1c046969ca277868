// A drive that refuses is said whatever the caller of the file doors makes of it: each public
// call of the doors, and the database library's own files, refused by the preloaded shim (every
// call of one kind while the child has it armed), says one line with the drive's reason; the
// same refusal again within a minute says nothing more, and a file that is only absent says
// nothing. A scan of the doors' sources finds every public call, so a new one cannot leave its
// refusals unsaid.
#include "AppNames.h"
#include "DatabaseLog.h"
#include "DoorCallScan.h"
#include "FaultChild.h"
#include "InstallationIni.h"
#include "KVFileDoor.h"
#include "KVPartialJournal.h"
#include "KVReadDoor.h"
#include "SqlConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

#include <unistd.h>

// Named: the test program compiles several test files as one.
namespace DoorRefusals {

const char kChild[] = "VEXA_DOOR_REFUSAL_CHILD";

bool plant(const QString &path, const QByteArray &bytes = "bytes\n")
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

int noUnnamedFiles(int, mode_t)
{
    errno = EOPNOTSUPP;
    return -1;
}

// The step, run twice while the shim refuses every call of its kind under `root`.
int child(const QString &step, const QString &root)
{
    const QString dir = root + QStringLiteral("/d");
    if (!QDir().mkpath(dir) || !plant(dir + QStringLiteral("/file")))
        return 40;
    // An unfinished copy the door made and wrote down, as a killed write leaves it on a drive
    // without unnamed files: the tidy removes only such a copy.
    KVFileDoor::setUnnamedMaker(&noUnnamedFiles);
    for (int round = 0; round < 2; ++round) {
        KVFileDoor::Partial left;
        int made = 0;
        if (!KVFileDoor::createPartial(dir + QStringLiteral("/x") + QString::number(round),
                                       &left, &made))
            return 40;
        ::close(left.fd);
        ::close(left.folderFd);
    }
    KVFileDoor::setUnnamedMaker(nullptr);
    // A copy dropped in a folder of its own: the first call armed that opens anything is the
    // read of the folder's journal, which decides whether the journal may go.
    if (step == QLatin1String("journalRead")) {
        const QString own = root + QStringLiteral("/j");
        KVFileDoor::Partial copy;
        int made = 0;
        KVFileDoor::setUnnamedMaker(&noUnnamedFiles);
        if (!QDir().mkpath(own)
            || !KVFileDoor::createPartial(own + QStringLiteral("/target"), &copy, &made))
            return 43;
        FaultChild::arm(1);
        KVFileDoor::dropPartial(&copy);
        FaultChild::arm(0);
        const bool kept = QFileInfo::exists(own + QLatin1Char('/')
                                            + QString::fromLatin1(KVPartialJournal::fileName()));
        std::printf("journal %s\n", kept ? "kept" : "gone");
        return 0;
    }
    // The database is made before the shim is armed; the step writes a row.
    QSqlDatabase db;
    if (step == QLatin1String("database")) {
        if (!DatabaseLog::install())
            return 41;
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        db.setDatabaseName(dir + QStringLiteral("/rows.db"));
        if (!db.open() || !QSqlQuery(db).exec(QStringLiteral("CREATE TABLE t (v TEXT)")))
            return 42;
    }
    for (int round = 0; round < 2; ++round) {
        const QString n = QString::number(round);
        int error = 0;
        FaultChild::arm(1);
        if (step == QLatin1String("openFolder")) {
            const int fd = KVFileDoor::openFolder(dir, &error);
            if (fd >= 0)
                ::close(fd);
        } else if (step == QLatin1String("makeFolder")) {
            KVFileDoor::makeFolderPath(dir + QStringLiteral("/new/a") + n, &error);
        } else if (step == QLatin1String("createNew")) {
            const int fd = KVFileDoor::createNew(dir + QStringLiteral("/new") + n, &error);
            if (fd >= 0)
                ::close(fd);
        } else if (step == QLatin1String("writeWhole")) {
            KVFileDoor::writeWhole(dir + QStringLiteral("/whole"), "text\n", &error);
        } else if (step == QLatin1String("renameInPlace")) {
            const QString made = dir + QStringLiteral("/")
                                 + KVFileDoor::partialName(QStringLiteral("made") + n);
            FaultChild::arm(0);
            plant(made);
            FaultChild::arm(1);
            KVFileDoor::renameInPlace(made, dir + QStringLiteral("/made"), &error);
        } else if (step == QLatin1String("setAside")) {
            KVFileDoor::setAside(dir + QStringLiteral("/file"),
                                 dir + QStringLiteral("/file.kept") + n, &error);
        } else if (step == QLatin1String("removePartials")) {
            KVFileDoor::removePartials(dir);
        } else if (step == QLatin1String("tryMakeIn")) {
            KVFileDoor::tryMakeIn(dir);
        } else if (step == QLatin1String("openOwnFile")) {
            const int fd = KVFileDoor::openOwnFile(dir + QStringLiteral("/file"), &error);
            if (fd >= 0)
                ::close(fd);
        } else if (step == QLatin1String("openRegular")) {
            const int fd = KVReadDoor::openRegular(dir + QStringLiteral("/file"), &error);
            if (fd >= 0)
                ::close(fd);
        } else if (step == QLatin1String("absent")) {
            KVReadDoor::openRegular(dir + QStringLiteral("/none"), &error);
            KVFileDoor::openOwnFile(dir + QStringLiteral("/none"), &error);
        } else if (step == QLatin1String("database")) {
            QSqlQuery(db).exec(QStringLiteral("INSERT INTO t VALUES ('row %1')").arg(n));
        } else if (step == QLatin1String("installation")) {
            FaultChild::arm(0);
            programDirOverride() = dir;
            plant(InstallationIni::path(), "[installation]\nntp_host_0=host\n");
            FaultChild::arm(1);
            InstallationIni::open();
        } else if (step == QLatin1String("databaseOpen")) {
            FaultChild::arm(0);
            plant(dir + QStringLiteral("/open.db"), QByteArray());
            FaultChild::arm(1);
            SqlConnection c;
            c.openFile(dir + QStringLiteral("/open.db"));
        }
        FaultChild::arm(0);
    }
    std::printf("steps done\n");
    return 0;
}

} // namespace DoorRefusals

class TstDoorRefusals : public QObject
{
    Q_OBJECT

private slots:
    void refusalIsSaidOnce_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("said");
        QTest::addColumn<int>("times"); // calls of the kind refused from the first
        const int every = 1000000;
        QTest::addRow("open a folder") << "openFolder" << "open" << "to open the folder" << every;
        QTest::addRow("make folders") << "makeFolder" << "mkdir" << "to make the folder" << every;
        QTest::addRow("make a file") << "createNew" << "open" << "to make the file" << every;
        QTest::addRow("write a file whole") << "writeWhole" << "write" << "to write" << every;
        QTest::addRow("sync a whole file") << "writeWhole" << "fsync" << "to write" << every;
        QTest::addRow("put a file in place") << "renameInPlace" << "rename"
                                             << "to put in place" << every;
        QTest::addRow("set a file aside") << "setAside" << "rename" << "to set aside" << every;
        QTest::addRow("tidy a folder") << "removePartials" << "unlink" << "to tidy the folder"
                                       << every;
        QTest::addRow("try a folder") << "tryMakeIn" << "open" << "to make a trial file in"
                                      << every;
        QTest::addRow("open an own file") << "openOwnFile" << "open" << "to open" << every;
        QTest::addRow("open a file to read") << "openRegular" << "open" << "to open" << every;
        QTest::addRow("the database's journal") << "database" << "open"
                                                << "refused the database" << every;
        QTest::addRow("the database's writes") << "database" << "write"
                                               << "refused the database" << every;
        // The settings library says nothing of a file it cannot open; its reader asks the door.
        QTest::addRow("the installation's settings") << "installation" << "open"
                                                     << "the installation's settings" << every;
        // Refused once: the reason is the one that refused it, not a try after it.
        QTest::addRow("the installation's settings, refused once")
            << "installation" << "open" << "the installation's settings" << 1;
        // Refused once to read and write, the library opens the file to read only.
        QTest::addRow("the database opened to read") << "databaseOpen" << "open"
                                                     << "refused the database" << 1;
        // Nothing refused (no folder is made): only absent.
        QTest::addRow("a file that is not there") << "absent" << "mkdir" << QString() << every;
    }

    void refusalIsSaidOnce()
    {
        QFETCH(QString, step);
        QFETCH(QString, call);
        QFETCH(QString, said);
        QFETCH(int, times);
        const QList<QPair<const char *, const char *>> errors = {
            {"EIO", "Input/output error"}, {"ENOSPC", "No space left on device"}};
        for (const auto &[error, reason] : errors) {
            QTemporaryDir root;
            QVERIFY(root.isValid());
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(DoorRefusals::kChild), step);
            env.insert(QStringLiteral("VEXA_DOOR_REFUSAL_ROOT"), root.path());
            env.insert(QStringLiteral("VEXA_FAULT_TIMES"), QString::number(times));
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            const FaultChild child = FaultChild::run(env, root.path(), call, 1,
                                                     QString::fromLatin1(error), __FILE__);
            const QString what = QString::fromLatin1(error) + QStringLiteral(":\n")
                                 + child.output + QString::fromLocal8Bit(child.injected);
            QVERIFY2(child.finished && child.exitCode == 0, qPrintable(what));
            QVERIFY2(child.output.contains(QLatin1String("steps done")), qPrintable(what));
            const QStringList lines = child.output.split(QLatin1Char('\n'))
                                          .filter(QLatin1String("the drive refused"));
            if (said.isEmpty()) {
                QVERIFY2(lines.isEmpty(), qPrintable(what));
                continue;
            }
            QVERIFY2(child.injected.contains("injected " + call.toLatin1()), qPrintable(what));
            // Refused in both rounds, said once, with the drive's reason. The database says
            // the refused file and the statement it aborted, each once; the installation's
            // reader the door's refusal and what it costs.
            const int most = step == "database" ? 3 : step == "installation" ? 2 : 1;
            QVERIFY2(!lines.isEmpty() && lines.size() <= most, qPrintable(what));
            QVERIFY2(lines.join(QLatin1Char('\n')).contains(said), qPrintable(what));
            // The database library says it in its own words; a refusal that passed when
            // asked again has no words left to give.
            const QString all = lines.join(QLatin1Char('\n'));
            QVERIFY2(all.contains(QLatin1String(reason))
                         || (step == QLatin1String("databaseOpen")
                             && all.contains(QLatin1String("refused once")))
                         || all.contains(QLatin1String("disk I/O error"))
                         || all.contains(QLatin1String("disk is full")),
                     qPrintable(what));
        }
    }

    // A folder the door has just made whose open then fails says the drive's reason for it,
    // never "Not a directory": each open under the test's folder in turn is refused once.
    void aFailedFolderOpenSaysItsOwnReason()
    {
        int judged = 0;
        for (int n = 1; n <= 24; ++n) {
            QTemporaryDir root;
            QVERIFY(root.isValid());
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(DoorRefusals::kChild), QStringLiteral("makeFolder"));
            env.insert(QStringLiteral("VEXA_DOOR_REFUSAL_ROOT"), root.path());
            const FaultChild child = FaultChild::run(env, root.path(), QStringLiteral("open"), n,
                                                     QStringLiteral("ENOSPC"), __FILE__);
            const QString what = child.output + QString::fromLocal8Bit(child.injected);
            QVERIFY2(child.finished && child.exitCode == 0, qPrintable(what));
            // Only the opens of the folders made: "new" or "a0", as the walk or the make opens
            // them by their names.
            if (!child.injected.contains(" new\n") && !child.injected.contains(" a0\n")
                && !child.injected.contains(" a1\n"))
                continue;
            ++judged;
            const QString said = child.output.split(QLatin1Char('\n'))
                                     .filter(QLatin1String("the drive refused"))
                                     .join(QLatin1Char('\n'));
            QVERIFY2(said.contains(QLatin1String("No space left on device")), qPrintable(what));
            QVERIFY2(!said.contains(QLatin1String("Not a directory")), qPrintable(what));
        }
        QVERIFY(judged > 0);
    }

    // A journal of unfinished copies that the drive would not give is never taken for one that
    // names none: it stays for the next start's tidy (its lines may be another session's), and
    // the refusal is said with the drive's reason.
    void anUnreadJournalStays()
    {
        const QList<QPair<const char *, const char *>> errors = {
            {"EIO", "Input/output error"}, {"EROFS", "Read-only file system"}};
        for (const auto &[error, reason] : errors) {
            QTemporaryDir root;
            QVERIFY(root.isValid());
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(DoorRefusals::kChild), QStringLiteral("journalRead"));
            env.insert(QStringLiteral("VEXA_DOOR_REFUSAL_ROOT"), root.path());
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            const FaultChild child = FaultChild::run(env, root.path(), QStringLiteral("open"), 1,
                                                     QString::fromLatin1(error), __FILE__);
            const QString what = QString::fromLatin1(error) + QStringLiteral(":\n")
                                 + child.output + QString::fromLocal8Bit(child.injected);
            QVERIFY2(child.finished && child.exitCode == 0, qPrintable(what));
            QVERIFY2(child.injected.contains(".vexa-partials"), qPrintable(what));
            QVERIFY2(child.output.contains(QLatin1String("journal kept")), qPrintable(what));
            QVERIFY2(child.output.contains(QLatin1String("could not be read"))
                         && child.output.contains(QLatin1String(reason)),
                     qPrintable(what));
        }
    }

    // Every public call of the doors that can meet the drive holds the step that says it.
    void everyDoorCallSaysItsRefusals()
    {
        int found = 0;
        QStringList unsaid;
        for (const char *file : {"adapter/KVFileDoor", "adapter/KVReadDoor"}) {
            int names = 0;
            const QString name = QString::fromLatin1(file).section(QLatin1Char('/'), 1);
            for (const QString &call : DoorCallScan::unsaid(text(file, ".h"), text(file, ".cpp"),
                                                            name, quietCalls(), &names))
                unsaid << QStringLiteral("%1: %2").arg(QLatin1String(file), call);
            found += names;
        }
        QVERIFY2(found >= 20, qPrintable(QString::number(found)));
        QVERIFY2(unsaid.isEmpty(), qPrintable(unsaid.join(QLatin1Char('\n'))));
    }

    // The scan above, tried on a copy of each door with a public call planted in every form the
    // language offers that says nothing (or names its step without holding it): each must be
    // found.
    void theDoorScanFindsEveryForm_data()
    {
        QTest::addColumn<QString>("door");
        QTest::newRow("KVFileDoor") << "KVFileDoor";
        QTest::newRow("KVReadDoor") << "KVReadDoor";
    }

    void theDoorScanFindsEveryForm()
    {
        QFETCH(QString, door);
        const QByteArray file = "adapter/" + door.toLatin1();
        const QString header = text(file.constData(), ".h");
        const QString source = text(file.constData(), ".cpp");
        const QString close = QStringLiteral("} // namespace ") + door;
        QVERIFY(header.contains(close) && source.contains(close));
        // Declared in the header; defined in the source unless the header holds the body.
        const QStringList declared = {
            "[[nodiscard]] bool plantedAttribute(const QString &path);",
            "int plantedLines(const QString &path,\n                 int *error);",
            "inline int plantedInline(int fd)\n{\n    return ::fsync(fd);\n}",
            "auto plantedTrailing(const QString &path) -> int;",
            "int plantedDefault(const QString &path, mode_t mode = mode_t(0600));",
            "QStringList plantedParameter(const std::function<QString(int)> &name);",
            "const QString &plantedReference();",
            "char *plantedPointer(int fd);",
            "extern int plantedExtern(int fd);",
            "template <typename T> int plantedTemplate(T path);",
            "bool writeWhole(const QString &target, int fd, int *error);",
            "int plantedCommentOnly(const QString &path);",
            "int plantedQuoted(const QString &path);",
            "int plantedUndefined(const QString &path);",
            "int plantedAlias(const QString &path);",
            "int plantedSizeof(const QString &path);",
            "int plantedNested(const QString &path, int *error);",
            "int plantedLate(const QString &path, int *error);",
            "int plantedTemporary(const QString &path, int *error);",
            "int plantedStepPointer(const QString &path);",
            "int plantedLambda(const QString &path, int *error);",
        };
        const QStringList defined = {
            "bool plantedAttribute(const QString &path)\n{\n    return ::unlink(path.size() ? "
            "\"a\" : \"b\") == 0;\n}",
            "int plantedLines(const QString &path, int *error)\n{\n    return ::rmdir(\"x\");\n}",
            "auto plantedTrailing(const QString &path) -> int\n{\n    return ::rmdir(\"x\");\n}",
            "int plantedDefault(const QString &path, mode_t mode)\n{\n    return ::mkdir(\"x\", "
            "mode);\n}",
            "QStringList plantedParameter(const std::function<QString(int)> &name)\n{\n"
            "    ::rmdir(\"x\");\n    return {};\n}",
            "const QString &plantedReference()\n{\n    static QString s;\n    ::sync();\n"
            "    return s;\n}",
            "char *plantedPointer(int fd)\n{\n    ::fsync(fd);\n    return nullptr;\n}",
            "int plantedExtern(int fd)\n{\n    return ::fsync(fd);\n}",
            "template <typename T> int plantedTemplate(T path)\n{\n    return ::rmdir(path);\n}",
            "bool writeWhole(const QString &target, int fd, int *error)\n{\n"
            "    return ::fsync(fd) == 0;\n}",
            "int plantedCommentOnly(const QString &path)\n{\n"
            "    // const KVFileRefusals::Step step(\"x\", path, why);\n"
            "    return ::rmdir(\"x\");\n}",
            "int plantedQuoted(const QString &path)\n{\n"
            "    qInfo(\"KVFileRefusals::Step\");\n    return ::rmdir(\"x\");\n}",
            // The text of the step in the body, but no step held for the call's length.
            "int plantedAlias(const QString &path)\n{\n    using Said = KVFileRefusals::Step;\n"
            "    return ::rmdir(\"x\");\n}",
            "int plantedSizeof(const QString &path)\n{\n"
            "    static_assert(sizeof(KVFileRefusals::Step) > 0);\n    return ::rmdir(\"x\");\n}",
            "int plantedNested(const QString &path, int *error)\n{\n    if (path.isEmpty()) {\n"
            "        const KVFileRefusals::Step step(\"x\", path, *error);\n    }\n"
            "    return ::rmdir(\"x\");\n}",
            "int plantedLate(const QString &path, int *error)\n{\n    if (::rmdir(\"x\") != 0)\n"
            "        return -1;\n    const KVFileRefusals::Step step(\"x\", path, *error);\n"
            "    return 0;\n}",
            "int plantedTemporary(const QString &path, int *error)\n{\n"
            "    KVFileRefusals::Step(\"x\", path, *error);\n    return ::rmdir(\"x\");\n}",
            "int plantedStepPointer(const QString &path)\n{\n"
            "    const KVFileRefusals::Step *step = nullptr;\n    return ::rmdir(\"x\");\n}",
            "int plantedLambda(const QString &path, int *error)\n{\n    const auto said = [&] {\n"
            "        const KVFileRefusals::Step step(\"x\", path, *error);\n    };\n"
            "    return ::rmdir(\"x\");\n}",
        };
        QString plantedHeader = header;
        plantedHeader.replace(close, declared.join(QLatin1Char('\n')) + QLatin1Char('\n') + close);
        QString plantedSource = source;
        plantedSource.replace(close,
                              defined.join(QStringLiteral("\n\n")) + QLatin1Char('\n') + close);
        int found = 0;
        const QStringList unsaid =
            DoorCallScan::unsaid(plantedHeader, plantedSource, door, quietCalls(), &found);
        QStringList missed;
        for (const char *name :
             {"plantedAttribute", "plantedLines", "plantedInline", "plantedTrailing",
              "plantedDefault", "plantedParameter", "plantedReference", "plantedPointer",
              "plantedExtern", "plantedTemplate", "writeWhole", "plantedCommentOnly",
              "plantedQuoted", "plantedUndefined", "plantedAlias", "plantedSizeof",
              "plantedNested", "plantedLate", "plantedTemporary", "plantedStepPointer",
              "plantedLambda"})
            if (!unsaid.contains(QLatin1String(name)))
                missed << QLatin1String(name);
        qInfo("planted 21, caught %lld", qint64(21 - missed.size()));
        QVERIFY2(missed.isEmpty(), qPrintable(missed.join(QLatin1Char(' '))));
        // Nothing else: the door's own calls still say, and only what was planted is found.
        QCOMPARE(unsaid.size(), 21);
    }

private:
    static QString text(const char *file, const char *suffix)
    {
        QFile f(QStringLiteral(VEXA_SOURCE_DIR "/%1%2").arg(QLatin1String(file),
                                                            QLatin1String(suffix)));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // Calls that touch no file, or only through a call that says: with the reason.
    static const QHash<QString, QString> &quietCalls()
    {
        static const QHash<QString, QString> quiet = {
            {"reasonText", "words only"},
            {"folderRefusal", "judges a status it is given"},
            {"ownFileRefusal", "judges a status it is given"},
            {"makeFolderPath", "makeFolder says"},
            {"replaceRefusal", "a look at a name, said by the call that asks"},
            {"dropPartial", "removes the client's own copy after a refusal already said"},
            {"partialName", "a name"},
            {"isPartialName", "a name"},
            {"setOpenWatch", "a test hook"},
            {"setFolderSync", "a test hook"},
            {"setRenamer", "a test hook"},
            {"setUnnamedMaker", "a test hook"},
            {"syncFolder", "called inside the calls that say"},
        };
        return quiet;
    }
};

int main(int argc, char **argv)
{
    const QString step = qEnvironmentVariable(DoorRefusals::kChild);
    if (!step.isEmpty()) {
        QCoreApplication app(argc, argv);
        return DoorRefusals::child(step, qEnvironmentVariable("VEXA_DOOR_REFUSAL_ROOT"));
    }
    QCoreApplication app(argc, argv);
    TstDoorRefusals test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_doorrefusals.moc"
