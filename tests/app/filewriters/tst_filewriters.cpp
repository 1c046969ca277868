#include "ClientWriters.h"

#include <QDirIterator>
#include <QImage>
#include <QSettings>
#include <QtTest>

#include <functional>

#include <csignal>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ClientWriters;

namespace {

// One write of one writer in `folder`, under the fault: what the caller was told and the folder
// before and after.
struct Outcome
{
    Told told;
    QMap<QString, QByteArray> before;
    QMap<QString, QByteArray> after;
};

Outcome runWriter(const Writer &writer, const QString &folder, const QString &spare,
                  ScratchMount *mount, qint64 leftBytes, rlim_t sizeLimit)
{
    Outcome out;
    useThrowAwayHome(folder);
    QDir().mkpath(userSettingsDir());
    if (writer.prepare)
        writer.prepare(folder, spare);
    out.before = snapshot(folder);
    if (mount) {
        if (leftBytes <= 0 ? !mount->fill() : !mount->fillLeaving(leftBytes))
            qFatal("the scratch file system cannot be filled");
        out.told = writer.write(folder, spare);
        mount->unfill();
    } else if (sizeLimit > 0) {
        FileSizeLimit limit(sizeLimit);
        if (!limit.ok())
            qFatal("no file size limit");
        out.told = writer.write(folder, spare);
    } else {
        out.told = writer.write(folder, spare);
    }
    out.after = snapshot(folder);
    // The settings object must not carry this write's pending keys into the next case.
    resetUserSettings();
    return out;
}

// Why a refused write is not what it must be (empty: it is): refused, told, the folder as it
// was byte for byte with nothing left beside.
QString refusalFault(const Outcome &o)
{
    if (o.told.written)
        return QStringLiteral("the caller was told the file is written");
    if (o.told.hasWords
        && (o.told.why.isEmpty() || o.told.why == QLatin1String("Unknown error")))
        return QStringLiteral("the caller was given no reason");
    if (o.after.keys() != o.before.keys())
        return QStringLiteral("files before: %1, after: %2")
            .arg(QStringList(o.before.keys()).join(u' '), QStringList(o.after.keys()).join(u' '));
    for (auto it = o.before.cbegin(); it != o.before.cend(); ++it)
        if (o.after.value(it.key()) != it.value())
            return QStringLiteral("%1 changed: %2 bytes, was %3")
                .arg(it.key())
                .arg(o.after.value(it.key()).size())
                .arg(it.value().size());
    return QString();
}

// The size of the largest file the writer writes with nothing in its way.
qsizetype writtenSize(const Writer &writer)
{
    QTemporaryDir spare;
    QTemporaryDir home;
    const Outcome o = runWriter(writer, home.path(), spare.path(), nullptr, 0, 0);
    const QList<qsizetype> sizes = changedSizes(o.before, o.after);
    return sizes.isEmpty() ? 0 : sizes.last();
}

} // namespace

// Every file the client writes whole is written whole or not at all: when a write fails for a
// size limit or a full disk, the file there before is unchanged byte for byte, nothing is left
// beside it, and the caller is told (with the reason, where it takes one).
class TstFileWriters : public QObject
{
    Q_OBJECT

private slots:
    void refused_data();
    void refused();
    void freeSpaceSwept_data();
    void freeSpaceSwept();
    void madeOwnerOnly_data();
    void madeOwnerOnly();
    void settingsTextAsBefore();
    void copyOfReadOnlyFileStaysOwnerWritable();
    void folderSyncedAfterRename();
    void leftoversAtStart_data();
    void leftoversAtStart();
};

void TstFileWriters::refused_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("fault");
    const QList<Writer> all = writers();
    for (int i = 0; i < all.size(); ++i) {
        const QString name = QLatin1String(all.at(i).name);
        QTest::newRow(qPrintable(name + QStringLiteral(", no fault"))) << i << int(NoFault);
        QTest::newRow(qPrintable(name + QStringLiteral(", size limit")))
            << i << int(SizeLimit);
        QTest::newRow(qPrintable(name + QStringLiteral(", size limit at its last byte")))
            << i << int(SizeLimitLastByte);
        QTest::newRow(qPrintable(name + QStringLiteral(", full disk"))) << i << int(FullDisk);
    }
}

void TstFileWriters::refused()
{
    QFETCH(int, index);
    QFETCH(int, fault);
    const Writer writer = writers().at(index);
    QTemporaryDir spare;
    QVERIFY(spare.isValid());
    QTemporaryDir home;
    QVERIFY(home.isValid());
    std::unique_ptr<ScratchMount> mount;
    QString folder = home.path();
    if (fault == FullDisk) {
        mount = std::make_unique<ScratchMount>(1024 * 1024);
        if (!mount->ok())
            QSKIP(qPrintable(mount->why()));
        folder = mount->path();
    }
    rlim_t limit = 0;
    if (fault == SizeLimit)
        limit = 8;
    else if (fault == SizeLimitLastByte)
        limit = rlim_t(writtenSize(writer) - 1); // inside the writer's last buffer
    const Outcome o = runWriter(writer, folder, spare.path(), mount.get(), 0, limit);
    if (fault == NoFault) {
        // The same write with nothing in its way: written, and the folder shows it.
        QVERIFY2(o.told.written, qPrintable(o.told.why));
        QVERIFY(o.after != o.before);
        return;
    }
    const QString fault2 = refusalFault(o);
    QVERIFY2(fault2.isEmpty(), qPrintable(fault2));
}

void TstFileWriters::freeSpaceSwept_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("kind");
    const QList<Writer> all = writers();
    for (const ScratchMount::Kind kind : {ScratchMount::Tmpfs, ScratchMount::Ext4})
        for (int i = 0; i < all.size(); ++i)
            QTest::addRow("%s, %s", all.at(i).name, kind == ScratchMount::Tmpfs ? "tmpfs" : "ext4")
                << i << int(kind);
}

// The free space swept from none to past the file's size, a file system of its own for each
// step: at every step the write is whole (as with nothing in its way) or refused as above.
void TstFileWriters::freeSpaceSwept()
{
    QFETCH(int, index);
    QFETCH(int, kind);
    const Writer writer = writers().at(index);
    if (::geteuid() != 0)
        QSKIP("mounting a scratch file system needs root");
    QTemporaryDir spare;
    QTemporaryDir home;
    const Outcome whole = runWriter(writer, home.path(), spare.path(), nullptr, 0, 0);
    const QList<qsizetype> wholeSizes = changedSizes(whole.before, whole.after);
    QVERIFY(!wholeSizes.isEmpty());
    const qint64 size = wholeSizes.last();
    constexpr qint64 page = 4096;
    const qint64 step = qMax(page, (size / 6 + page - 1) / page * page);
    QStringList faults;
    int refusedSteps = 0;
    int steps = 0;
    for (qint64 left = 0; left <= size + 2 * page; left += step) {
        QTemporaryDir stepSpare;
        ScratchMount mount(8 * 1024 * 1024 + 4 * size, QString(), ScratchMount::Kind(kind));
        if (!mount.ok())
            QSKIP(qPrintable(mount.why()));
        const Outcome o = runWriter(writer, mount.path(), stepSpare.path(), &mount, left, 0);
        ++steps;
        QString why;
        if (o.told.written) {
            const QList<qsizetype> sizes = changedSizes(o.before, o.after);
            if (sizes != wholeSizes || o.after.size() != whole.after.size())
                why = QStringLiteral("told written, but not whole");
        } else {
            ++refusedSteps;
            why = refusalFault(o);
        }
        if (!why.isEmpty())
            faults.append(QStringLiteral("%1 bytes free: %2").arg(left).arg(why));
    }
    qInfo("%s: %lld bytes, %d steps, %d refused, %lld faulty", writer.name, size, steps,
          refusedSteps, qint64(faults.size()));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
}

void TstFileWriters::madeOwnerOnly_data()
{
    QTest::addColumn<int>("index");
    const QList<Writer> all = writers();
    for (int i = 0; i < all.size(); ++i)
        QTest::newRow(all.at(i).name) << i;
}

// Every file a writer makes or replaces is its owner's alone, whatever the process's mask and
// whatever the file it replaces or copies allowed.
void TstFileWriters::madeOwnerOnly()
{
    QFETCH(int, index);
    const Writer writer = writers().at(index);
    const mode_t mask = ::umask(022);
    QTemporaryDir spare;
    QTemporaryDir home;
    // What a copy reads is open to others, as a picture from a shared folder is.
    const Outcome o = [&] {
        Outcome out;
        useThrowAwayHome(home.path());
        QDir().mkpath(userSettingsDir());
        if (writer.prepare)
            writer.prepare(home.path(), spare.path());
        QDirIterator sources(spare.path(), QDir::Files);
        while (sources.hasNext())
            QFile::setPermissions(sources.next(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                      | QFileDevice::ReadUser | QFileDevice::WriteUser
                                      | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        out.before = snapshot(home.path());
        out.told = writer.write(home.path(), spare.path());
        out.after = snapshot(home.path());
        resetUserSettings();
        return out;
    }();
    ::umask(mask);
    QVERIFY2(o.told.written, qPrintable(o.told.why));
    QStringList open;
    for (auto it = o.after.cbegin(); it != o.after.cend(); ++it) {
        if (o.before.contains(it.key()) && o.before.value(it.key()) == it.value())
            continue;
        const QFileDevice::Permissions p = QFile::permissions(home.path() + it.key());
        if (p & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                 | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther))
            open.append(QStringLiteral("%1 %2").arg(it.key()).arg(int(p), 0, 16));
    }
    QVERIFY2(open.isEmpty(), qPrintable(open.join(QStringLiteral(", "))));
}

namespace {
// Values of every kind the client and the toolkit's settings keep.
template <typename Settings>
void putEveryKind(Settings &s)
{
    s.setValue("plain", "text with spaces ");
    s.setValue("General/x", 1);
    s.setValue("group/list", QStringList{"a", "b, c", ""});
    s.setValue("group/one", QVariantList{QString("only")});
    s.setValue("group/ints", QVariantList{1, 2, 3});
    s.setValue("group/rect", QRect(1, 2, 3, 4));
    s.setValue("group/size", QSize(5, 6));
    s.setValue("group/bytes", QByteArray("\x01\x02zz", 4));
    s.setValue("group/map", QVariantMap{{"k", "v"}});
    s.setValue(QStringLiteral("Ünïcode/ключ"), QStringLiteral("значение"));
    s.setValue("group/sub/deep", true);
    s.setValue("group/at", "@at");
    s.setValue("empty/list", QStringList{});
    s.setValue("t/when", QDateTime(QDate(2026, 12, 1), QTime(10, 0)));
    s.beginWriteArray("arr");
    for (int i = 0; i < 3; ++i) {
        s.setArrayIndex(i);
        s.setValue("v", i);
    }
    s.endArray();
}
} // namespace

// The settings are stored in the toolkit's ini text byte for byte, and a file it wrote reads back
// with the same values.
void TstFileWriters::settingsTextAsBefore()
{
    QTemporaryDir dir;
    const QString toolkit = dir.filePath(QStringLiteral("toolkit.ini"));
    const QString whole = dir.filePath(QStringLiteral("whole.ini"));
    {
        QSettings ini(toolkit, QSettings::IniFormat);
        putEveryKind(ini);
    }
    {
        SettingsFile ini(whole);
        putEveryKind(ini);
        QString why;
        QVERIFY2(ini.sync(&why), qPrintable(why));
    }
    QFile a(toolkit);
    QFile b(whole);
    QVERIFY(a.open(QIODevice::ReadOnly));
    QVERIFY(b.open(QIODevice::ReadOnly));
    QCOMPARE(b.readAll(), a.readAll());
    // Read as a later start reads them: under names no settings object of this process has
    // open (the library keeps what it wrote in memory for the name it wrote).
    const QString readByToolkit = dir.filePath(QStringLiteral("read-toolkit.ini"));
    const QString readByWhole = dir.filePath(QStringLiteral("read-whole.ini"));
    QVERIFY(QFile::copy(toolkit, readByToolkit));
    QVERIFY(QFile::copy(toolkit, readByWhole));
    const QSettings read(readByToolkit, QSettings::IniFormat);
    const auto readWhole = std::make_unique<SettingsFile>(readByWhole);
    QCOMPARE(readWhole->allKeys(), read.allKeys());
    for (const QString &key : read.allKeys())
        QVERIFY2(readWhole->value(key) == read.value(key), qPrintable(key));
}

// A copy of a read-only file (a picture from read-only media) can be replaced later.
void TstFileWriters::copyOfReadOnlyFileStaysOwnerWritable()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("plan.png"));
    writeTestFile(source, "a picture");
    QVERIFY(QFile::setPermissions(source, QFileDevice::ReadOwner | QFileDevice::ReadUser
                                              | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    const QString copy = dir.filePath(QStringLiteral("copy.png"));
    QString why;
    QVERIFY2(WholeFileWriter::copyFile(source, copy, &why), qPrintable(why));
    QCOMPARE(QFile::permissions(copy), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                           | QFileDevice::ReadUser | QFileDevice::WriteUser);
    QVERIFY2(WholeFileWriter::copyFile(source, copy, &why), qPrintable(why));
    QVERIFY2(WholeFileWriter::writeFile(copy, "replaced", &why), qPrintable(why));
}

namespace {
// The folder syncs a write asked for, each with what the target held at that moment.
QStringList g_synced;
QString g_watched;

int noteFolderSync(int fd)
{
    QFile target(g_watched);
    g_synced.append(target.open(QIODevice::ReadOnly) ? QString::fromLatin1(target.readAll())
                                                     : QStringLiteral("<none>"));
    return ::fsync(fd);
}
} // namespace

// The folder is synced once the new file is in place, before the write reports success; a
// folder that cannot be synced fails the write.
void TstFileWriters::folderSyncedAfterRename()
{
    QTemporaryDir dir;
    g_watched = dir.filePath(QStringLiteral("statusConfig.ini"));
    g_synced.clear();
    KVFileDoor::setFolderSync(&noteFolderSync);
    QString why;
    const bool first = WholeFileWriter::writeFile(g_watched, "first", &why);
    const bool second = WholeFileWriter::writeFile(g_watched, "second", &why);
    KVFileDoor::setFolderSync([](int) {
        errno = EIO;
        return -1;
    });
    const bool refused = !WholeFileWriter::writeFile(g_watched, "third", &why);
    KVFileDoor::setFolderSync(nullptr);
    QVERIFY(first);
    QVERIFY(second);
    QCOMPARE(g_synced, (QStringList{"first", "second"}));
    QVERIFY(refused);
    QVERIFY2(why.contains(QStringLiteral("folder")), qPrintable(why));
}

namespace {
// A write of `name` in `folder` killed in the middle, as a power cut or a kill leaves it: a child
// process writes through the client's writer and is killed before it commits.
int unnamedFilesRefused(int, mode_t)
{
    errno = EOPNOTSUPP;
    return -1;
}

void killedWrite(const QString &folder, const QString &name)
{
    const pid_t child = ::fork();
    if (child == 0) {
        WholeFileWriter file(QDir(folder).filePath(name));
        if (file.open())
            file.write(bulk("unfinished ", 600 * 1024));
        ::raise(SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
}
} // namespace

void TstFileWriters::leftoversAtStart_data()
{
    QTest::addColumn<QStringList>("operatorFiles");
    // The operator's own copies beside the client's files, in every form a copy takes; the
    // older version's unfinished form (six letters or digits) among them: it cannot be told
    // from an operator's copy, and is kept.
    QTest::newRow("backups") << QStringList{"vexa.db.backup", "device.key.backup",
                                            "Device.xml.backup", "statusConfig.ini.backup"};
    QTest::newRow("before, old, orig, ~")
        << QStringList{"vexa.ini.before", "vexa.ini.old", "vexa.db.orig", "vexa.ini~"};
    QTest::newRow("dates") << QStringList{"vexa.db.201612", "vexa.ini.261201", "vexa.db.2026-12-01",
                                          "vexa.ini.20261201"};
    QTest::newRow("six-letter words")
        << QStringList{"vexa.ini.Backup", "vexa.db.saving", "device.key.SECRET",
                       "statusConfig.ini.kept01", "notes.txt.abcdef"};
    QTest::newRow("older version's unfinished form")
        << QStringList{"statusConfig.ini.Ab12Cd", "vexa.ini.x9Y8z7", "device.key.QQQQQQ"};
    QTest::newRow("near the client's own form")
        << QStringList{".vexa-partial-notes", "vexa-partial-vexa.ini-Ab12Cd34",
                       ".vexa-partial-vexa.ini-Ab12Cd3", ".vexa-partial-vexa.ini-Ab12Cd345",
                       ".Vexa-partial-vexa.ini-Ab12Cd34"};
    // The very form of the client's copies, of the user's own: no record of the client's says
    // they are its unfinished writes.
    QTest::newRow("the client's own form")
        << QStringList{".vexa-partial-my notes.txt-Backup01", ".vexa-partial-vexa.ini-Ab12Cd34",
                       ".vexa-partial-statusConfig.ini-00000000"};
}

// At start only what the client's killed writes left is removed: the unfinished copies its file
// door wrote down as its own. Every operator's copy stays byte for byte, also a link or a folder
// named as the client names its copies, and a file a link of that name points at.
void TstFileWriters::leftoversAtStart()
{
    QFETCH(QStringList, operatorFiles);
    QTemporaryDir home;
    QTemporaryDir outside;
    useThrowAwayHome(home.path());
    const QString folder = userSettingsDir();
    QVERIFY(QDir().mkpath(folder));
    QDir dir(folder);
    for (const QString &name : {"vexa.ini", "vexa.db", "device.key", "Device.xml",
                                "statusConfig.ini"})
        writeTestFile(dir.filePath(name), "the client's own file");
    for (const QString &name : operatorFiles)
        writeTestFile(dir.filePath(name), ("the operator's copy " + name).toUtf8());
    // Named as the client names its copies, but no file of the client.
    const QString victim = QDir(outside.path()).filePath(QStringLiteral("victim"));
    writeTestFile(victim, "a file the link points at");
    QVERIFY(QFile::link(victim, dir.filePath(".vexa-partial-vexa.db-LinkLink")));
    QVERIFY(dir.mkdir(".vexa-partial-vexa.ini-FolderAb"));
    const QMap<QString, QByteArray> before = snapshot(folder);

    // A write whose rename fails leaves nothing: a folder took the target's place meanwhile.
    {
        WholeFileWriter file(dir.filePath(QStringLiteral("Device.xml")));
        QVERIFY(file.open());
        QVERIFY(file.write(bulk("<tree/>", 1000)) > 0);
        QVERIFY(QFile::remove(dir.filePath(QStringLiteral("Device.xml"))));
        QVERIFY(dir.mkdir(QStringLiteral("Device.xml")));
        QVERIFY(!file.commit());
        QVERIFY(!file.errorString().isEmpty());
    }
    // Real leftovers: writes of the client's files killed in the middle, on a drive without
    // unnamed files (where the door makes named copies). The start is the next write here.
    KVFileDoor::setUnnamedMaker(&unnamedFilesRefused);
    const QStringList killed{"vexa.ini", "statusConfig.ini", "device.key", "vexa.ini"};
    for (const QString &name : killed)
        killedWrite(folder, name);
    KVFileDoor::setUnnamedMaker(nullptr);
    QStringList leftovers =
        dir.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)
            .filter(QRegularExpression("^\\.vexa-partial-.*-[A-Za-z0-9]{8}$"));
    for (const QString &name : operatorFiles)
        leftovers.removeAll(name);
    // One copy a kill, and nothing of the failed write before them.
    QCOMPARE(leftovers.size(), killed.size());

    const int removed = removeInterruptedWrites();
    QCOMPARE(removed, killed.size());
    const QMap<QString, QByteArray> after = snapshot(folder);
    QStringList lost;
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (!it.key().endsWith(QLatin1String("/Device.xml")) && after.value(it.key()) != it.value())
            lost.append(it.key());
    QVERIFY2(lost.isEmpty(), qPrintable("gone or changed: " + lost.join(QLatin1Char(' '))));
    for (const QString &name : leftovers)
        QVERIFY2(!dir.exists(name), qPrintable(name));
    QVERIFY(QFileInfo(dir.filePath(".vexa-partial-vexa.db-LinkLink")).isSymLink());
    QVERIFY(QFileInfo(dir.filePath(".vexa-partial-vexa.ini-FolderAb")).isDir());
    QFile victimFile(victim);
    QVERIFY(victimFile.open(QIODevice::ReadOnly));
    QCOMPARE(victimFile.readAll(), QByteArray("a file the link points at"));
}

QTEST_MAIN(TstFileWriters)
#include "tst_filewriters.moc"
