#include "ClientWriters.h"

#include "KVCatalogueSource.h"
#include "KVDownload.h"
#include "KVDriveWriteProbe.h"
#include "KVFileDoor.h"
#include "KVLiveStream.h"
#include "KVMediaLoop.h"
#include "LogSpillFile.h"
#include "KVRecordWriter.h"
#include "OwnerOnlyFolder.h"
#include "RegularFile.h"
#include "UserDatabaseCheck.h"
#include "BackupRestore.h"

#include <QDirIterator>
#include <QMutex>
#include <QtTest>

#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ClientWriters;

namespace {

// A real other owner: the system's unprivileged user, which no test and no client runs as.
constexpr uid_t kOtherUser = 65534;
constexpr gid_t kOtherGroup = 65534;

enum Plant { LinkAtName, DanglingLink, FolderOfAnotherUser, LinkedFolder };

// A writer with the names it makes, relative to its folder: files, or the folders it makes
// (`makesFolder`). None given: learned from a write with nothing in its way.
struct DoorWriter
{
    Writer writer;
    QStringList targets;
    bool makesFolder = false;
    // A link at its name is taken for a damaged file of its own: set aside (renamed, never
    // followed) and a new file made in its place, rather than the write refused.
    bool setsLinkAside = false;
};

// Warnings said while a write runs: where the caller's interface has no words, the refusal
// must be in the log.
QMutex g_saidMutex;
QStringList g_said;
QtMessageHandler g_previous = nullptr;

void noteMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    {
        QMutexLocker lock(&g_saidMutex);
        g_said.append(text);
    }
    if (type != QtWarningMsg && g_previous)
        g_previous(type, context, text);
}

bool saysDoorRefusal(const QString &text)
{
    for (int code = KVFileDoor::FolderOfAnotherUser; code <= KVFileDoor::FolderIsLink; ++code)
        if (text.contains(KVFileDoor::reasonText(code)))
            return true;
    return false;
}

KVRecordWriter::Video smallVideo()
{
    return KVRecordWriter::Video{QByteArray(), 64, 48, 5};
}

QList<DoorWriter> doorWriters()
{
    QList<DoorWriter> all;
    // The database copy set aside renames a file already there: it makes no file here. The
    // settings (the user's, a drive's mark among them, and a restore's merge) are written by
    // the door's writer as every other file is, and are held to the same places.
    const QStringList elsewhere{"keepDatabaseCopy"};
    for (const Writer &w : writers()) {
        if (elsewhere.contains(QLatin1String(w.name)))
            continue;
        // The key stays in memory for its path: named, not learned by a write.
        if (QLatin1String(w.name) == QLatin1String("KVSecretBox key"))
            all.append(DoorWriter{w, {"/devicekey"}, false, true});
        else
            all.append(DoorWriter{w, {}, false, false});
    }
    all.append(DoorWriter{{"KVRecordWriter",
                 [](const QString &folder, const QString &) {
                     QDir().mkpath(folder + "/20261217");
                 },
                 [](const QString &folder, const QString &) {
                     KVRecordWriter writer;
                     const bool ok = writer.open(folder + "/20261217/rec.mkv", smallVideo());
                     const int error = writer.error();
                     writer.close();
                     return byError(ok, KVFileDoor::reasonText(error));
                 }},
                {"/20261217/rec.mkv"}});
    all.append(DoorWriter{{"KVDownload",
                 [](const QString &folder, const QString &) {
                     QDir().mkpath(folder + "/20261217");
                 },
                 [](const QString &folder, const QString &) {
                     KVDownload::Settings settings;
                     settings.loop = KVMediaLoop::get(KVMediaLoop::Camera, 64, 48, 5);
                     if (!settings.loop)
                         return byError(false, QStringLiteral("no media loop"));
                     settings.speed = 0;
                     KVDownload::Part part;
                     part.path = folder + "/20261217/clip.mkv";
                     part.recorded = {KVCatalogueSource::Span{1'000'000, 3'000'000}};
                     settings.parts = {part};
                     KVDownload download(settings);
                     std::promise<QString> ended;
                     download.finished = [&ended] { ended.set_value(QString()); };
                     download.failed = [&ended](const QString &why) { ended.set_value(why); };
                     std::future<QString> result = ended.get_future();
                     download.start();
                     const QString why = result.get();
                     return byError(why.isEmpty(), why);
                 }},
                // The name of the unfinished file older versions used, planted as well.
                {"/20261217/clip.mkv", "/20261217/.clip.mkv.part"}});
    all.append(DoorWriter{{"KVLiveStream::savePicture", nullptr,
                 [](const QString &folder, const QString &) {
                     return byBool(KVLiveStream::savePicture(picture(32, qRgb(1, 2, 3)),
                                                             folder + "/shot.jpg"));
                 }},
                {"/shot.jpg"}});
    all.append(DoorWriter{{"KVMediaLoop::save", nullptr,
                 [](const QString &folder, const QString &) {
                     KVMediaLoop loop;
                     loop.packets.append(KVMediaLoop::Packet{QByteArray("frame"), true});
                     return byBool(loop.save(folder + "/loop.bin"));
                 }},
                {"/loop.bin"}});
    all.append(DoorWriter{{"KVDriveWriteProbe",
                 [](const QString &folder, const QString &) {
                     QDir().mkpath(folder + "/drive");
                 },
                 [](const QString &folder, const QString &) {
                     const int refused = KVDriveWriteProbe::probe(folder + "/drive");
                     return byError(refused == 0, KVDriveWriteProbe::reasonText(refused));
                 }},
                // Its file's name is new at each probe: only its folder can be planted.
                {"/drive/"}});
    all.append(DoorWriter{{"MediaFileNames::dayFolder",
                 [](const QString &folder, const QString &) {
                     QDir().mkpath(folder + "/records");
                 },
                 [](const QString &folder, const QString &) {
                     return byBool(!MediaFileNames::dayFolder(
                                        folder + "/records",
                                        QDateTime(QDate(2026, 12, 17), QTime(10, 0)))
                                        .isEmpty());
                 }},
                {"/records/20261217"},
                true});
    all.append(DoorWriter{{"ownerOnlyFolder",
                 [](const QString &folder, const QString &) {
                     QDir().mkpath(folder + "/own");
                 },
                 [](const QString &folder, const QString &) {
                     return byBool(ownerOnlyFolder(folder + "/own/sub"));
                 }},
                {"/own/sub"},
                true});
    return all;
}

QString parentOf(const QString &path)
{
    QString p = path;
    if (p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return QFileInfo(p).absolutePath();
}

void emptyFolder(const QString &folder)
{
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System
                                   | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(entry.absoluteFilePath());
    }
}

// The writer's place made ready in `home`, as a write finds it.
void prepareIn(const DoorWriter &w, const QString &home, const QString &spare)
{
    useThrowAwayHome(home);
    QDir().mkpath(userSettingsDir());
    if (w.writer.prepare)
        w.writer.prepare(home, spare);
}

// The names a writer makes, learned from a write with nothing in its way in the same home (a
// name may hold its folder's path, as a thumbnail's does); the home is emptied afterwards.
QStringList learnedTargets(const DoorWriter &w, const QString &home, const QString &spare)
{
    if (!w.targets.isEmpty())
        return w.targets;
    prepareIn(w, home, spare);
    const QMap<QString, QByteArray> before = snapshot(home);
    w.writer.write(home, spare);
    const QMap<QString, QByteArray> after = snapshot(home);
    resetUserSettings();
    QStringList made;
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (!before.contains(it.key()) || before.value(it.key()) != it.value())
            made.append(it.key());
    emptyFolder(home);
    emptyFolder(spare);
    return made;
}

bool plantLink(const QString &to, const QString &at)
{
    const QByteArray name = QFile::encodeName(at);
    return ::symlink(QFile::encodeName(to).constData(), name.constData()) == 0
           && ::lchown(name.constData(), kOtherUser, kOtherGroup) == 0;
}

} // namespace

// Every file and folder the client makes goes through the file door (tests/tools/tst_doorsout
// finds every other maker in the sources).
class TstFileDoor : public QObject
{
    Q_OBJECT

private slots:
    void hostilePlaces_data();
    void hostilePlaces();
    void foldersOwnerOnlyUnderOpenMask();
    void foreignFilesNotTaken();
    void setAsideNeverReplaces_data();
    void setAsideNeverReplaces();
    void everySetAsideKeepsWhatIsThere_data();
    void everySetAsideKeepsWhatIsThere();
    void aMadeFileIsRemovedOnlyWhileItIsThatFile_data();
    void aMadeFileIsRemovedOnlyWhileItIsThatFile();
};

void TstFileDoor::hostilePlaces_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("plant");
    const QList<DoorWriter> all = doorWriters();
    for (int i = 0; i < all.size(); ++i) {
        const char *name = all.at(i).writer.name;
        const bool namesKnown = !all.at(i).targets.value(0).endsWith(QLatin1Char('/'));
        if (namesKnown) {
            QTest::addRow("%s, a link at its name", name) << i << int(LinkAtName);
            QTest::addRow("%s, a dangling link at its name", name) << i << int(DanglingLink);
        }
        QTest::addRow("%s, its folder made by another user", name)
            << i << int(FolderOfAnotherUser);
        QTest::addRow("%s, its folder a link", name) << i << int(LinkedFolder);
    }
}

// A link another user planted at a writer's name (to a file of the client's user, or nowhere),
// its folder made first by another user and open to all, or its folder a link of another user
// to a folder elsewhere: the write is refused and says why, nothing is written outside the
// client's folder, and no file elsewhere changes.
void TstFileDoor::hostilePlaces()
{
    QFETCH(int, index);
    QFETCH(int, plant);
    if (::geteuid() != 0)
        QSKIP("planting as another user needs root");
    const DoorWriter w = doorWriters().at(index);
    QTemporaryDir homeDir;
    QTemporaryDir spareDir;
    QTemporaryDir outsideDir;
    const QString home = homeDir.path();
    const QString outside = outsideDir.path();
    const QStringList targets = learnedTargets(w, home, spareDir.path());
    QVERIFY2(!targets.isEmpty(), "the writer makes nothing with nothing in its way");
    prepareIn(w, home, spareDir.path());
    // A file of the client's user elsewhere: what a link at the name points at.
    const QString victim = outside + "/victim.txt";
    writeTestFile(victim, "33 bytes of the operator's notes.");

    QStringList planted;
    int n = 0;
    for (const QString &target : targets) {
        // A name ending in "/" is the folder the writer makes its (ever new) file in.
        const bool folderOnly = target.endsWith(QLatin1Char('/'));
        QString at = home + target;
        if (folderOnly)
            at.chop(1);
        const QString folder = folderOnly ? at : parentOf(at);
        // The folder as the writer would make it, so that something can be planted there.
        QVERIFY(QDir().mkpath(folder));
        ++n;
        switch (Plant(plant)) {
        case LinkAtName:
        case DanglingLink: {
            QFileInfo there(at);
            if (there.isDir() && !there.isSymLink())
                QVERIFY(QDir(at).removeRecursively());
            else if (there.exists() || there.isSymLink())
                QVERIFY(QFile::remove(at));
            const QString to = plant == DanglingLink
                                   ? outside + QStringLiteral("/absent-%1").arg(n)
                               : w.makesFolder ? outside
                                               : victim;
            QVERIFY2(plantLink(to, at), qPrintable(at));
            break;
        }
        case FolderOfAnotherUser:
            if (planted.contains(folder))
                break;
            QVERIFY(::chown(QFile::encodeName(folder).constData(), kOtherUser, kOtherGroup)
                    == 0);
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
            break;
        case LinkedFolder: {
            if (planted.contains(folder))
                break;
            const QString moved = outside + QStringLiteral("/folder-%1").arg(n);
            QVERIFY(QFile::rename(folder, moved));
            QVERIFY(plantLink(moved, folder));
            break;
        }
        }
        planted.append(folder);
    }
    const QMap<QString, QByteArray> outsideBefore = snapshot(outside);
    QMap<QString, QByteArray> foldersBefore;
    for (const QString &folder : std::as_const(planted))
        foldersBefore.insert(folder, QStringList(snapshot(folder).keys()).join(u' ').toUtf8());

    {
        QMutexLocker lock(&g_saidMutex);
        g_said.clear();
    }
    g_previous = qInstallMessageHandler(noteMessage);
    const Told told = w.writer.write(home, spareDir.path());
    qInstallMessageHandler(g_previous);
    resetUserSettings();

    const bool setAside = w.setsLinkAside && (plant == LinkAtName || plant == DanglingLink);
    if (setAside) {
        // Written anew in the link's place, the link kept aside: nothing followed it.
        for (const QString &target : targets)
            QVERIFY(QFileInfo(home + target).isFile() && !QFileInfo(home + target).isSymLink());
    } else {
        QVERIFY2(!told.written, "the write was not refused");
        QStringList said;
        {
            QMutexLocker lock(&g_saidMutex);
            said = g_said;
        }
        const bool reasonGiven =
            (told.hasWords && !told.why.isEmpty())
            || std::any_of(said.cbegin(), said.cend(),
                           [](const QString &text) { return saysDoorRefusal(text); });
        QVERIFY2(reasonGiven, qPrintable("no reason given; said: "
                                         + said.join(QStringLiteral(" | ")) + " told: "
                                         + told.why));
    }
    // Nothing elsewhere written or changed, nothing made where a dangling link pointed.
    const QMap<QString, QByteArray> outsideAfter = snapshot(outside);
    QCOMPARE(outsideAfter.keys(), outsideBefore.keys());
    for (auto it = outsideBefore.cbegin(); it != outsideBefore.cend(); ++it)
        QVERIFY2(outsideAfter.value(it.key()) == it.value(), qPrintable(it.key() + " changed"));
    // Nothing added to a folder of another user.
    if (plant == FolderOfAnotherUser || plant == LinkedFolder)
        for (auto it = foldersBefore.cbegin(); it != foldersBefore.cend(); ++it)
            QCOMPARE(QStringList(snapshot(it.key()).keys()).join(u' ').toUtf8(), it.value());
    QFile victimFile(victim);
    QVERIFY(victimFile.open(QIODevice::ReadOnly));
    QCOMPARE(victimFile.readAll(), QByteArray("33 bytes of the operator's notes."));
}

// Every folder the client makes is its user's alone whatever the mask, and so is each missing
// folder above it (the application's cache folder and the user's cache folder among them).
void TstFileDoor::foldersOwnerOnlyUnderOpenMask()
{
    QTemporaryDir home;
    const mode_t mask = ::umask(0);
    const QString deep = home.path() + "/cache/vexa/media-loops";
    const bool made = ownerOnlyFolder(deep);
    const bool day = !MediaFileNames::dayFolder(home.path() + "/records/base",
                                                QDateTime(QDate(2026, 12, 17), QTime(9, 0)))
                          .isEmpty();
    const bool viaDoor = KVFileDoor::makeFolderPath(home.path() + "/door/a/b");
    ::umask(mask);
    QVERIFY(made);
    QVERIFY(day);
    QVERIFY(viaDoor);
    QStringList open;
    QDirIterator it(home.path(), QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st;
        QVERIFY(::lstat(QFile::encodeName(path).constData(), &st) == 0);
        if ((st.st_mode & 07777) != 0700)
            open.append(QStringLiteral("%1 %2").arg(path).arg(st.st_mode & 07777, 0, 8));
    }
    QVERIFY2(open.isEmpty(), qPrintable(open.join(QStringLiteral(", "))));
}

// A file of the client's own kind that another user owns, or that anyone may write, is not
// taken as the client's, and the log says so: the drive's mark, a cached media loop.
void TstFileDoor::foreignFilesNotTaken()
{
    if (::geteuid() != 0)
        QSKIP("a file of another user needs root");
    QTemporaryDir folder;
    const QString mark = folder.filePath(KVSaveDriveIdentity::markFileName());
    writeTestFile(mark, "0c8a2d9e-4e1f-4c43-9b9e-1f0a5d3c7e21\n");
    QCOMPARE(KVSaveDriveIdentity::readMark(folder.path()),
             QStringLiteral("0c8a2d9e-4e1f-4c43-9b9e-1f0a5d3c7e21"));
    struct Case
    {
        const char *what;
        std::function<bool(const QString &)> make;
    };
    const QList<Case> cases{
        {"another user's", [](const QString &p) {
             return ::chown(QFile::encodeName(p).constData(), kOtherUser, kOtherGroup) == 0;
         }},
        {"anyone may write", [](const QString &p) {
             return ::chmod(QFile::encodeName(p).constData(), 0666) == 0;
         }},
        {"a link to the mark", [&](const QString &p) {
             const QString real = folder.filePath("elsewhere");
             return QFile::rename(p, real) && QFile::link(real, p);
         }},
    };
    for (const Case &c : cases) {
        QTemporaryDir each;
        const QString path = each.filePath(KVSaveDriveIdentity::markFileName());
        writeTestFile(path, "0c8a2d9e-4e1f-4c43-9b9e-1f0a5d3c7e21\n");
        QVERIFY2(c.make(path), c.what);
        {
            QMutexLocker lock(&g_saidMutex);
            g_said.clear();
        }
        g_previous = qInstallMessageHandler(noteMessage);
        const QString read = KVSaveDriveIdentity::readMark(each.path());
        qInstallMessageHandler(g_previous);
        QVERIFY2(read.isEmpty(), c.what);
        QMutexLocker lock(&g_saidMutex);
        QVERIFY2(std::any_of(g_said.cbegin(), g_said.cend(),
                             [](const QString &t) { return saysDoorRefusal(t); }),
                 c.what);
    }
}

namespace {

// What the renamer does on its next call: fail with an error number, or first put an
// operator's file at the name the rename is about to take (another program coming between).
int g_renameFails = 0;
bool g_plantAtTarget = false;
int g_renames = 0;

int probeRename(int fromFolder, const char *from, int toFolder, const char *to, unsigned flags)
{
    ++g_renames;
    if (g_renameFails) {
        errno = g_renameFails;
        return -1;
    }
    if (g_plantAtTarget) {
        g_plantAtTarget = false;
        const int fd = ::openat(toFolder, to, O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd >= 0) {
            [[maybe_unused]] const ssize_t n = ::write(fd, "operator", 8);
            ::close(fd);
        }
    }
    return ::renameat2(fromFolder, from, toFolder, to, flags);
}

// A file system without the no-replace flag: the door's second way.
int oldKernelRename(int fromFolder, const char *from, int toFolder, const char *to,
                    unsigned flags)
{
    ++g_renames;
    if (flags) {
        errno = EINVAL;
        return -1;
    }
    return ::renameat2(fromFolder, from, toFolder, to, 0);
}

struct RenameProbe
{
    explicit RenameProbe(KVFileDoor::Renamer renamer = &probeRename)
    {
        g_renameFails = 0;
        g_plantAtTarget = false;
        g_renames = 0;
        KVFileDoor::setRenamer(renamer);
    }
    ~RenameProbe() { KVFileDoor::setRenamer(nullptr); }
};

QString entryAt(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink())
        return QStringLiteral("link to ") + info.symLinkTarget();
    if (info.isDir())
        return QStringLiteral("folder");
    if (!info.isFile())
        return info.exists() ? QStringLiteral("fifo") : QStringLiteral("nothing");
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll())
                                          : QStringLiteral("nothing");
}

// Every entry of a folder with what it holds.
QMap<QString, QString> folderState(const QString &folder)
{
    QMap<QString, QString> state;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden
                                | QDir::System);
    while (it.hasNext()) {
        const QString path = it.next();
        state.insert(QFileInfo(path).fileName(), entryAt(path));
    }
    return state;
}

} // namespace

void TstFileDoor::setAsideNeverReplaces_data()
{
    QTest::addColumn<QString>("atSource");
    QTest::addColumn<QString>("atTarget");
    QTest::addColumn<int>("renameFails");
    QTest::addColumn<bool>("oldKernel");
    QTest::addColumn<int>("refusal");
    const int ok = 0;
    QTest::newRow("free name") << "file" << "" << 0 << false << ok;
    QTest::newRow("operator's file there") << "file" << "file" << 0 << false
                                           << int(KVFileDoor::NameTaken);
    QTest::newRow("dangling link there") << "file" << "dangling" << 0 << false
                                         << int(KVFileDoor::LinkAtName);
    QTest::newRow("link to operator's file") << "file" << "link" << 0 << false
                                             << int(KVFileDoor::LinkAtName);
    QTest::newRow("folder there") << "file" << "folder" << 0 << false
                                  << int(KVFileDoor::NameTaken);
    QTest::newRow("another user's file there") << "file" << "foreign" << 0 << false
                                               << int(KVFileDoor::NameTaken);
    QTest::newRow("a folder to move") << "folder" << "" << 0 << false
                                      << int(KVFileDoor::NotAFile);
    QTest::newRow("another user's file to move") << "foreign" << "" << 0 << false
                                                 << int(KVFileDoor::FileOfAnotherUser);
    QTest::newRow("a link moves itself") << "link" << "" << 0 << false << ok;
    QTest::newRow("another user's link moves itself") << "foreign link" << "" << 0 << false
                                                       << ok;
    QTest::newRow("a fifo moves itself") << "fifo" << "" << 0 << false << ok;
    QTest::newRow("nothing to move") << "" << "" << 0 << false << ENOENT;
    QTest::newRow("rename fails") << "file" << "" << EIO << false << EIO;
    QTest::newRow("drive read-only") << "file" << "" << EROFS << false << EROFS;
    QTest::newRow("old kernel, free name") << "file" << "" << 0 << true << ok;
    QTest::newRow("old kernel, operator's file") << "file" << "file" << 0 << true
                                                 << int(KVFileDoor::NameTaken);
    QTest::newRow("old kernel, dangling link") << "file" << "dangling" << 0 << true
                                               << int(KVFileDoor::LinkAtName);
}

// The door's set-aside moves only the client's own file, only to a free name, and leaves
// everything as it was when anything refuses or fails.
void TstFileDoor::setAsideNeverReplaces()
{
    QFETCH(QString, atSource);
    QFETCH(QString, atTarget);
    QFETCH(int, renameFails);
    QFETCH(bool, oldKernel);
    QFETCH(int, refusal);
    const bool needsRoot = atSource.startsWith("foreign") || atTarget == "foreign";
    if (needsRoot && ::geteuid() != 0)
        QSKIP("a file of another user needs root");
    QTemporaryDir home;
    QTemporaryDir outside;
    const QString plan = outside.filePath("plan");
    writeTestFile(plan, "the operator's plan");
    auto plant = [&](const QString &kind, const QString &path) {
        if (kind == "file" || kind == "foreign") {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly)
                || file.write(kind == "file" ? "bytes at " + QFileInfo(path).fileName().toUtf8()
                                             : QByteArray("another user's"))
                       <= 0)
                return false;
        }
        if (kind == "foreign")
            return ::chown(QFile::encodeName(path).constData(), kOtherUser, kOtherGroup) == 0;
        if (kind == "dangling")
            return QFile::link(outside.filePath("nowhere"), path);
        if (kind == "link")
            return QFile::link(plan, path);
        if (kind == "foreign link")
            return QFile::link(plan, path)
                   && ::lchown(QFile::encodeName(path).constData(), kOtherUser, kOtherGroup) == 0;
        if (kind == "folder")
            return QDir().mkdir(path);
        if (kind == "fifo")
            return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
        return true;
    };
    const QString from = home.filePath("vexa.db");
    const QString to = home.filePath("vexa.db.damaged-20261217-090000");
    QVERIFY(plant(atSource, from));
    QVERIFY(plant(atTarget, to));
    const QMap<QString, QString> before = folderState(home.path());
    RenameProbe probe(oldKernel ? &oldKernelRename : &probeRename);
    g_renameFails = renameFails;
    int error = -1;
    const bool moved = KVFileDoor::setAside(from, to, &error);
    QCOMPARE(error, refusal);
    QCOMPARE(moved, refusal == 0);
    QCOMPARE(entryAt(plan), QStringLiteral("the operator's plan"));
    QVERIFY(!QFileInfo::exists(outside.filePath("nowhere")));
    if (moved) {
        QMap<QString, QString> after = before;
        after.insert(QFileInfo(to).fileName(), after.take(QFileInfo(from).fileName()));
        QCOMPARE(folderState(home.path()), after);
    } else {
        QCOMPARE(folderState(home.path()), before);
        QVERIFY(!KVFileDoor::reasonText(error).isEmpty());
    }
}

void TstFileDoor::everySetAsideKeepsWhatIsThere_data()
{
    QTest::addColumn<QString>("caller");
    QTest::addColumn<QString>("fault");
    for (const char *caller : {"keepFileAside", "keepBackupAside", "setDamagedDatabaseAside",
                               "LogSpillFile::setAside"}) {
        for (const char *fault : {"rename fails", "operator's file comes first"})
            QTest::addRow("%s, %s", caller, fault) << QString::fromLatin1(caller)
                                                   << QString::fromLatin1(fault);
    }
}

// Each place that sets a file aside, with the rename failing and with an operator's file put at
// the chosen name just before the rename: nothing of the operator's changes, and the file set
// aside is either under a free name of its own, whole, or still where it was.
void TstFileDoor::everySetAsideKeepsWhatIsThere()
{
    QFETCH(QString, caller);
    QFETCH(QString, fault);
    QTemporaryDir home;
    const QString path = home.filePath("vexa.db");
    writeTestFile(path, "the client's own file");
    if (caller == "setDamagedDatabaseAside")
        writeTestFile(path + "-wal", "its journal");
    const QMap<QString, QString> before = folderState(home.path());
    RenameProbe probe;
    g_renameFails = fault == "rename fails" ? EIO : 0;
    g_plantAtTarget = !g_renameFails;
    QString kept;
    if (caller == "keepFileAside")
        kept = keepFileAside(path, ".damaged-");
    else if (caller == "keepBackupAside")
        kept = keepBackupAside(path);
    else if (caller == "setDamagedDatabaseAside")
        kept = setDamagedDatabaseAside(path);
    else
        kept = LogSpillFile::setAside(path);
    QVERIFY(g_renames > 0);
    const QMap<QString, QString> after = folderState(home.path());
    if (g_renameFails) {
        QVERIFY(kept.isEmpty());
        QCOMPARE(after, before);
        return;
    }
    // The operator's file planted at the first name chosen is as it was put there.
    const QStringList planted = QStringList(after.keys()).filter(QStringLiteral("vexa.db."));
    int operatorFiles = 0;
    for (const QString &name : planted)
        operatorFiles += after.value(name) == QLatin1String("operator");
    QCOMPARE(operatorFiles, 1);
    if (kept.isEmpty()) {
        QCOMPARE(after.value("vexa.db"), before.value("vexa.db"));
    } else {
        QCOMPARE(entryAt(kept), QStringLiteral("the client's own file"));
        QVERIFY(!after.contains("vexa.db"));
    }
}

void TstFileDoor::aMadeFileIsRemovedOnlyWhileItIsThatFile_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<int>("refusal");
    QTest::newRow("the file made") << "" << 0;
    QTest::newRow("another file took its name") << "file" << int(KVFileDoor::NotTheFileMade);
    QTest::newRow("a link took its name") << "link" << int(KVFileDoor::LinkAtName);
    QTest::newRow("gone") << "gone" << int(ENOENT);
    QTest::newRow("a file made at its name after it went")
        << "reborn" << int(KVFileDoor::NotTheFileMade);
}

// A copy the client no longer needs is removed while its name still leads to the very file
// made; whatever took the name meanwhile stays, and so does what a link leads to.
void TstFileDoor::aMadeFileIsRemovedOnlyWhileItIsThatFile()
{
    QFETCH(QString, meanwhile);
    QFETCH(int, refusal);
    QTemporaryDir home;
    const QString copy = home.filePath("plan (1).png");
    const QString other = home.filePath("other");
    writeTestFile(copy, "the client's copy");
    writeTestFile(other, "the operator's file");
    const KVFileDoor::FileIdentity made = KVFileDoor::identityOf(copy);
    QVERIFY(made.isValid());
    QCOMPARE(KVFileDoor::identityOf(other) == made, false);
    // Put in its place in one step while both exist: never the made file's inode again.
    if (meanwhile == "file")
        QVERIFY(::rename(QFile::encodeName(other).constData(),
                         QFile::encodeName(copy).constData()) == 0);
    else if (meanwhile == "link")
        QVERIFY(QFile::remove(copy) && QFile::link(other, copy));
    else if (meanwhile == "gone")
        QVERIFY(QFile::remove(copy));
    if (meanwhile == "reborn") {
        // Most drives give a removed file's number to the next file made: the operator's file
        // at the copy's name then has the copy's drive and inode, never its birth.
        bool sameNumber = false;
        for (int k = 0; k < 50 && !sameNumber; ++k) {
            QVERIFY(QFile::remove(copy));
            writeTestFile(copy, "the operator's file");
            sameNumber = QFileInfo(copy).exists()
                         && KVFileDoor::identityOf(copy).inode == made.inode;
        }
        if (!sameNumber)
            QSKIP("this drive gave the removed copy's number to no file made at its name");
    }
    int error = -1;
    QCOMPARE(KVFileDoor::removeMadeFile(copy, made, &error), refusal == 0);
    QCOMPARE(error, refusal);
    const bool stays = refusal != 0 && refusal != ENOENT;
    QCOMPARE(QFileInfo(copy).isSymLink() || QFileInfo::exists(copy), stays);
    if (meanwhile == "file" || meanwhile == "reborn")
        QCOMPARE(entryAt(copy), QStringLiteral("the operator's file"));
    if (meanwhile == "link")
        QCOMPARE(entryAt(other), QStringLiteral("the operator's file"));
}

QTEST_MAIN(TstFileDoor)
#include "tst_filedoor.moc"
