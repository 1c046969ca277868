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
#include <QRegularExpression>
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

// Every file and folder the client makes goes through the file door, and nothing else makes one.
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
    void everyWriterGoesThroughTheDoor();
    void theWriterScanFindsEveryForm();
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

namespace {

// A place in the sources that makes a file or a folder, or opens one to write.
struct Door
{
    const char *pattern;
    const char *what;
};

// What may make files other than through the door, and why: each a file and the kind it holds.
struct Allowed
{
    const char *file;
    const char *pattern;
    const char *why;
};

const QList<Door> &doors()
{
    static const QList<Door> all{
        {R"(\bQSaveFile\b)", "the toolkit's saving file (writes through a link at its name)"},
        // The mode wherever it stands: in the open's call, or held in a variable for it.
        {R"(\b(WriteOnly|ReadWrite|Append|Truncate|NewOnly)\b|\bOpenMode(Flag)?\s*[({])",
         "a file opened to write"},
        {R"(\bO_(CREAT|WRONLY|RDWR|TRUNC|APPEND|TMPFILE)\b)",
         "a file opened to write by the system's open"},
        {R"(\bfopen\s*\([^;]*"[wa+]|\bfopen\s*\([^;]*"r\+)", "a C file opened to write"},
        {R"(\b(open|openat)\s*\([^;]*\bO_CREAT\b)", "a file made by the system's open"},
        {R"(\bcreat\s*\()", "a file made by creat"},
        {R"(\bavio_open2?\s*\()", "a media file the muxer opens by name"},
        {R"(\bavformat_alloc_output_context2\b)", "a media output context"},
        {R"(QFile::copy\b|(\.|->)copy\s*\(\s*\w)", "a file copied by the toolkit"},
        {R"(\bQ(File|Dir)::rename\b|(\.|->)rename\s*\()",
         "a name set aside by the toolkit's rename (it copies through a link at a name taken)"},
        {R"(\b(std::)?(o|)fstream\b|\bfreopen\s*\(|\bfopen\s*\([^;,]*,\s*[^"\s])",
         "a stream opened by name to write, or with a mode not spelled out"},
        {R"(\bQImageWriter\b|(\.|->)save\s*\(\s*[^&)\s]|\bsetStandard(Output|Error)File\b)",
         "a picture or a process's output saved by name"},
        {R"(\bstd::filesystem::|\bfs::(copy|create_|rename))",
         "a file made by the standard library"},
        {R"(\b(mkpath|mkdir|mkdirat)\s*\()", "a folder made"},
        {R"(QFile::link\b|\bsymlink\s*\(|\blinkat\s*\(|::link\s*\()", "a link made"},
        {R"(std::rename\b|(?<!\w)::rename\s*\(|\brenameat2?\s*\()", "a name replaced by rename"},
        {R"(\bsetDatabaseName\s*\(|\bsqlite3_open)", "a database file opened"},
        {R"(\bQLockFile\b)", "a lock file"},
        {R"(\bQTemporary(File|Dir)\b|\bmk[sd]temp\b)", "a temporary file or folder"},
        // Whatever its format and however it is made; a const one only reads.
        {R"((?<!const )\bQSettings\s+\w+\s*[;({]|\bQSettings\s*[({]|new\s+QSettings\b|)"
         R"(make_(unique|shared)<\s*QSettings\s*>)",
         "a settings file the toolkit writes"},
        {R"(\bQPdfWriter\b|\bQSvgGenerator\b|\bQTextDocumentWriter\b|\bsetOutputFileName\s*\()",
         "a document written by name"},
        {R"(QFile::resize\s*\(|(?<![\w.>])truncate\s*\(|\bmoveToTrash\s*\()",
         "a file cut or moved by name"},
    };
    return all;
}

const QList<Allowed> &allowed()
{
    static const QList<Allowed> all{
        {"adapter/KVFileDoor.cpp", "| O_CREAT | O_EXCL | O_NOFOLLOW", "the door's own make"},
        {"adapter/KVFileDoor.cpp", "::mkdirat(parentFd,", "the door's own folder"},
        {"adapter/KVFileDoor.cpp", "::renameat2(fromFolder,", "the door's own rename"},
        {"adapter/KVFileDoor.cpp", "::linkat(folderFd,", "the door's rename that never replaces"},
        {"adapter/KVFileDoor.cpp", "O_TMPFILE | O_WRONLY",
         "the door's trial of a drive: an unnamed file in a folder it opened, never a name"},
        {"src/common/WholeFileWriter.cpp", "QIODevice::open(QIODevice::WriteOnly",
         "the writer's device over the door's descriptor"},
        {"src/frame/UserSettings.cpp", "probe, probe).fileName()",
         "names the path of a user-scope ini of a name no file has; nothing is set or written"},
        {"adapter/KVPartialJournal.cpp", "O_WRONLY | O_APPEND | O_CREAT",
         "the door's journal of its own copies, made inside the folder the door opened"},
        {"src/frame/DatabaseLog.cpp", "O_RDWR | O_CLOEXEC",
         "asks the drive again for its words on the database's own file: writes nothing"},
        {"src/common/MiniDumper.cpp", "O_CREAT",
         "in a signal handler the door cannot run; the same flags: O_EXCL | O_NOFOLLOW"},
        {"src/common/StartupHeap.cpp", "fopen", "reads a kernel setting (\"r\")"},
        {"adapter/media/KVRecordWriter.cpp", "avformat_alloc_output_context2",
         "no name: its bytes go to the descriptor the door made"},
        {"src/frame/KVSessionFile.cpp", "QSettings",
         "reads the session file; written whole by SessionIniWriter"},
        {"src/frame/InstallationIni.cpp", "QSettings",
         "reads the installation's defaults, never written"},
        {"src/mainwindow/update/CAppUpdate.cpp", "QSettings",
         "reads the update's description and the installation's defaults"},
        {"src/mainwindow/update/CAppUpdate.cpp", "QTemporary",
         "a folder of its own made by mkdtemp (never an existing name)"},
        {"src/alarms/logs/KVLogBackupRows.h", "QTemporaryFile",
         "an unnamed or O_EXCL file of the toolkit (never an existing name), owner-only"},
        {"src/frame/SqlConnection.cpp", "setDatabaseName",
         "the database in the owner-only settings folder, checked by ownerOnlyFolder first"},
        {"src/frame/UserDatabaseCheck.cpp", "setDatabaseName",
         "checks the database in the owner-only settings folder"},
        {"src/frame/BackupRestore.cpp", "setDatabaseName",
         "the restore's databases in the owner-only settings folder"},
        {"src/frame/UserDataProvisioning.cpp", "setDatabaseName",
         "the template's copy made by the door (WholeFileWriter), then opened"},
        {"src/model/KVSecretBox.cpp", "setDatabaseName", "reads the user database"},
        {"src/model/KVDevice.cpp", "table.rename",
         "a device's name in the device table, no file"},
        {"src/frame/KVSessionFile.cpp", "ini.save",
         "the session written whole by WholeFileWriter"},
        {"adapter/media/KVMediaLoop.cpp", "loop->save",
         "the loop written whole by KVFileDoor::writeWhole"},
    };
    return all;
}

bool isAllowed(const QString &file, const QString &line)
{
    for (const Allowed &a : allowed())
        if (file == QLatin1String(a.file)
            && (!*a.pattern || line.contains(QLatin1String(a.pattern))))
            return true;
    return false;
}

// The source as statements: comments and text in quotes kept apart from the code's words, each
// line joined with the next while its parentheses are open.
QStringList statements(const QString &text)
{
    QStringList out;
    QString current;
    int depth = 0;
    for (QString line : text.split(QLatin1Char('\n'))) {
        const int comment = line.indexOf(QLatin1String("//"));
        if (comment >= 0 && line.left(comment).count(QLatin1Char('"')) % 2 == 0)
            line.truncate(comment);
        current += line + QLatin1Char(' ');
        depth += int(line.count(QLatin1Char('('))) - int(line.count(QLatin1Char(')')));
        if (depth <= 0) {
            out.append(current.simplified());
            current.clear();
            depth = 0;
        }
    }
    return out;
}

// Memory, not files: a data stream or a buffer opened on bytes, a local socket. Taken out of a
// statement before it is judged, so that a file opened beside them is still seen.
const QRegularExpression &memoryCalls()
{
    static const QRegularExpression calls(QStringLiteral(
        R"(QDataStream\s*\w*\s*\(\s*&\w+\s*,\s*QIODevice(Base)?::\w+\s*\)|)"
        R"(\b\w*[bB]uffer\w*\s*(\.|->)\s*open\s*\(\s*QIODevice(Base)?::\w+\s*\)|)"
        R"(connectToServer\s*\([^()]*\))"));
    return calls;
}

// Every statement of one file's text that makes or writes a file, as "file: what: statement",
// in *found, and in *outside when no allowance names it.
void scanWriters(const QString &file, const QString &text, QStringList *found,
                 QStringList *outside)
{
    // Made once: made again for each statement they took the scan two minutes.
    static const QList<QRegularExpression> patterns = [] {
        QList<QRegularExpression> all;
        for (const Door &door : doors())
            all.append(QRegularExpression(QLatin1String(door.pattern)));
        return all;
    }();
    for (const QString &statement : statements(text)) {
        const QString judged = QString(statement).replace(memoryCalls(), QStringLiteral(" "));
        for (int d = 0; d < patterns.size(); ++d) {
            if (!patterns.at(d).match(judged).hasMatch())
                continue;
            const QString entry = QStringLiteral("%1: %2: %3")
                                      .arg(file, QLatin1String(doors().at(d).what),
                                           statement.left(120));
            found->append(entry);
            if (!isAllowed(file, statement))
                outside->append(entry);
            break;
        }
    }
}

// Every form in which the language and its libraries make or write a file by name, each one
// statement as code writes it.
const QStringList &plantedWriters()
{
    static const QStringList all = {
        "QFile f(path); f.open(QIODevice::WriteOnly);",
        "const QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Truncate;",
        "file.open(QIODevice::OpenMode(0x0002));",
        "file.open(QIODeviceBase::ReadWrite);",
        "if (file.open(QFile::Append)) QDataStream(&file) << value;",
        "QSaveFile save(path);",
        "FILE *f = fopen(path, \"w\");",
        "FILE *f = fopen(path, mode);",
        "int fd = ::open(path, O_WRONLY | O_CREAT, 0600);",
        "const int flags = O_RDWR | O_CREAT;",
        "int fd = creat(path, 0600);",
        "std::ofstream out(path);",
        "std::fstream io(path);",
        "QImageWriter writer(path);",
        "image.save(path);",
        "pixmap->save(fileName, \"PNG\");",
        "QPdfWriter pdf(path);",
        "printer.setOutputFileName(path);",
        "QFile::copy(a, b);",
        "QFile::rename(a, b);",
        "dir.rename(a, b);",
        "std::filesystem::copy_file(a, b);",
        "QDir().mkpath(path);",
        "::mkdir(path, 0700);",
        "QFile::link(a, b);",
        "::symlink(a, b);",
        "::rename(a, b);",
        "db.setDatabaseName(path);",
        "sqlite3_open_v2(path, &db, flags, nullptr);",
        "QLockFile lock(path);",
        "QTemporaryFile tmp(path);",
        "QSettings settings(path, QSettings::IniFormat);",
        "QSettings settings(path, format);",
        "QSettings settings(QStringLiteral(\"org\"), QStringLiteral(\"app\"));",
        "QSettings settings;",
        "auto settings = std::make_unique<QSettings>(path, format);",
        "auto *settings = new QSettings(path, format);",
        "QFile::resize(path, 0);",
        "process.setStandardOutputFile(path);",
        "avio_open(&context, path, AVIO_FLAG_WRITE);",
        "QFile::moveToTrash(path);",
    };
    return all;
}

} // namespace

// A scan of the sources: every place that opens a file to write, makes a file, a folder or a
// link, copies or renames over a name, or opens a database or settings file either goes
// through the door or is on the list above with its reason. The next writer cannot be missed.
void TstFileDoor::everyWriterGoesThroughTheDoor()
{
    // Every way of renaming a file the toolkit and the system offer is seen by the scan.
    for (const char *rename : {"QFile::rename(a, b)", "file.rename(to)", "QDir().rename(a, b)",
                               "dir->rename(a, b)", "::rename(a, b)", "::renameat2(d, a, d, b, 0)",
                               "std::filesystem::rename(a, b)"}) {
        const QString statement = QString::fromLatin1(rename);
        QVERIFY2(std::any_of(doors().cbegin(), doors().cend(),
                             [&statement](const Door &door) {
                                 return QRegularExpression(QLatin1String(door.pattern))
                                     .match(statement).hasMatch();
                             }),
                 rename);
    }
    const QDir root(QStringLiteral(VEXA_SOURCE_DIR));
    QStringList outside;
    QStringList found;
    for (const char *tree : {"src", "adapter"}) {
        QDirIterator it(root.filePath(QLatin1String(tree)), {"*.cpp", "*.h", "*.c"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile source(path);
            QVERIFY(source.open(QIODevice::ReadOnly));
            scanWriters(root.relativeFilePath(path), QString::fromUtf8(source.readAll()), &found,
                        &outside);
        }
    }
    const int places = int(found.size());
    qInfo("%d places make or write a file outside the client's whole-file writer; %lld allowed",
          places, qint64(places - outside.size()));
    for (const QString &entry : std::as_const(found))
        qInfo("%s", qPrintable(entry));
    QVERIFY2(outside.isEmpty(), qPrintable("\n" + outside.join(QLatin1Char('\n'))));
}

// The scan above, tried on copies of the scanned files with a writer planted in every form the
// language offers: in a file on no list, and in every file an allowance names (no allowance
// covers a whole file: each names the statements it lets through). Each must be found.
void TstFileDoor::theWriterScanFindsEveryForm()
{
    QMap<QString, QStringList> allowances;
    for (const Allowed &a : allowed()) {
        QVERIFY2(*a.pattern, a.file);
        allowances[QLatin1String(a.file)].append(QLatin1String(a.pattern));
    }
    allowances.insert(QStringLiteral("src/frame/PlantedWriter.cpp"), {});
    QStringList missed;
    int planted = 0;
    for (auto it = allowances.cbegin(); it != allowances.cend(); ++it) {
        QFile source(QStringLiteral(VEXA_SOURCE_DIR "/") + it.key());
        const QString text = source.open(QIODevice::ReadOnly)
                                 ? QString::fromUtf8(source.readAll())
                                 : QString();
        for (const QString &form : plantedWriters()) {
            // A form an allowance of the file names is let through there by design.
            if (std::any_of(it.value().cbegin(), it.value().cend(),
                            [&form](const QString &p) { return form.contains(p); }))
                continue;
            ++planted;
            QStringList found;
            QStringList outside;
            scanWriters(it.key(), text + QStringLiteral("\nvoid planted()\n{\n    ") + form
                                      + QStringLiteral("\n}\n"),
                        &found, &outside);
            const QString simplified = form.simplified();
            if (std::none_of(outside.cbegin(), outside.cend(), [&](const QString &entry) {
                    return entry.endsWith(simplified.left(120));
                }))
                missed << it.key() + QStringLiteral(": ") + form;
        }
    }
    QVERIFY(planted > plantedWriters().size() * 10);
    QVERIFY2(missed.isEmpty(), qPrintable(QLatin1Char('\n') + missed.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TstFileDoor)
#include "tst_filedoor.moc"
