// Every place in the client that asks the operator for a file to read, opens a file to read,
// hands a path to the media engine or copies a file, found by reading the sources: each must go
// through the guarded door of its kind, or be named below as a file of the client's own with
// the reason. A new reader that does neither fails here, so none is missed.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QtTest>

namespace {

// The doors: what a file that asks the operator for a file names to read it.
const QStringList kDoors = {
    QStringLiteral("GuardedFileReader"), // whole files with a limit, on a thread when long
    QStringLiteral("BoundedXmlReader"),  // XML files the operator chose (device lists, logs)
    QStringLiteral("FileReadProgress::run"), // a FileReadThread under its progress window
    QStringLiteral("RecordFileCheck"),   // record files before they play
    QStringLiteral("EmapPictureCopy"),   // map pictures, decoded before they are copied
    QStringLiteral("AlarmSoundFile"),    // alarm sounds before the sound engine opens them
};

// The files that implement a door: they alone open what the operator named.
const QHash<QString, QString> kDoorFiles = {
    {QStringLiteral("src/frame/GuardedFileReader.cpp"), QStringLiteral("the guarded reader")},
    {QStringLiteral("adapter/KVReadDoor.cpp"), QStringLiteral("the open that never waits")},
    {QStringLiteral("src/frame/RegularFile.cpp"),
     QStringLiteral("the open that never waits, as a QFile")},
    {QStringLiteral("src/frame/BoundedXmlReader.cpp"), QStringLiteral("guarded XML files")},
    {QStringLiteral("adapter/media/KVMediaInput.cpp"), QStringLiteral("the media engine's door")},
    {QStringLiteral("src/emap/dialog/EmapFiles.cpp"),
     QStringLiteral("map pictures: the import through the guarded look and a decode, the load of "
                    "the client's own copies in its E-Map folder")},
    {QStringLiteral("src/model/AlarmSoundFile.cpp"), QStringLiteral("alarm sounds")},
    {QStringLiteral("src/model/KVQtAlarmSoundPlayer.cpp"),
     QStringLiteral("hands the engine only a sound AlarmSoundFile let through")},
};

// Files that open files of the client's own (never a path the operator typed or chose), each
// with what it reads.
const QHash<QString, QString> kOwnFiles = {
    {QStringLiteral("src/common/IniText.cpp"), QStringLiteral("the client's ini files")},
    {QStringLiteral("src/recording/files/RecordFileRecovery.cpp"),
     QStringLiteral("the recorder's own files in the save folders, named as it names them")},
    {QStringLiteral("adapter/KVFileDoor.cpp"),
     QStringLiteral("the writers' door: folders it makes files in, the client's own files it "
                    "reads back without following a link")},
    {QStringLiteral("adapter/media/KVMediaLoop.cpp"),
     QStringLiteral("the engine's cache of encoded camera loops, in its own folder")},
    {QStringLiteral("src/app/CSingleApp.cpp"), QStringLiteral("the instance's own lock file")},
    {QStringLiteral("src/app/ShutdownSequence.cpp"),
     QStringLiteral("copies of the client's settings at shut-down")},
    {QStringLiteral("src/common/StartupHeap.cpp"), QStringLiteral("a /sys setting of the kernel")},
    {QStringLiteral("src/common/WholeFileWriter.cpp"),
     QStringLiteral("the writer's own files and copies its callers name")},
    {QStringLiteral("src/common/WholeFileWriter.h"), QStringLiteral("declares the copy")},
    {QStringLiteral("src/devicetree/GroupView.cpp"), QStringLiteral("drag pictures of the skin")},
    {QStringLiteral("src/devicetree/KvTreeView.cpp"), QStringLiteral("drag pictures of the skin")},
    {QStringLiteral("src/emap/grid/EmapThumbnailCache.cpp"),
     QStringLiteral("thumbnails the client made in its E-Map folder")},
    {QStringLiteral("src/emap/grid/KVPicLable.cpp"),
     QStringLiteral("map pictures already copied into the client's E-Map folder")},
    {QStringLiteral("src/emap/page/widget_Emap.cpp"),
     QStringLiteral("the client's own map pictures, copied out to a folder the operator names")},
    {QStringLiteral("src/frame/BackupRestore.cpp"),
     QStringLiteral("the client's settings and database, kept and restored")},
    {QStringLiteral("src/frame/BootClock.cpp"), QStringLiteral("/proc of the kernel")},
    {QStringLiteral("src/frame/DatabaseLog.cpp"),
     QStringLiteral("the client's database, asked again for the drive's words")},
    {QStringLiteral("src/frame/LogSpillFile.cpp"), QStringLiteral("the log's own spill file")},
    {QStringLiteral("src/frame/UserDataProvisioning.cpp"),
     QStringLiteral("the client's database and its template")},
    {QStringLiteral("src/frame/UserDatabaseCheck.cpp"), QStringLiteral("the client's database")},
    {QStringLiteral("src/frame/Widget_Popup.cpp"),
     QStringLiteral("snapshots the client took of an alarm, and the skin's pictures")},
    {QStringLiteral("src/liveview/page/MainViewTree.cpp"),
     QStringLiteral("drag pictures of the skin")},
    {QStringLiteral("src/localplayback/files/FileCopyWorker.cpp"),
     QStringLiteral("copies the client's own record files out to a folder the operator names")},
    {QStringLiteral("src/localplayback/files/FileCopyWorker.h"), QStringLiteral("declares it")},
    {QStringLiteral("src/liveview/cell/MimeData.h"),
     QStringLiteral("a drag's own bytes read from memory, no file")},
    {QStringLiteral("src/localplayback/files/KVPictureView.cpp"),
     QStringLiteral("snapshots the client took, listed from its save folders")},
    {QStringLiteral("src/localplayback/page/Widget_Local_Playback_Videos.cpp"),
     QStringLiteral("drag pictures of the skin")},
    {QStringLiteral("src/mainwindow/chrome/KVCpuTimesReader.cpp"), QStringLiteral("/proc")},
    {QStringLiteral("src/mainwindow/update/CAppUpdate.cpp"),
     QStringLiteral("the installer the client downloaded into its own folder")},
    {QStringLiteral("src/model/KVSecretBox.cpp"), QStringLiteral("the client's key file")},
    {QStringLiteral("src/recording/store/KVFileSystemHint.cpp"),
     QStringLiteral("/proc/self/mountinfo")},
    {QStringLiteral("src/recording/store/KVSaveDriveIdentity.cpp"),
     QStringLiteral("the mark the client wrote on a save drive")},
    {QStringLiteral("src/recording/store/KVSaveDriveProvider.cpp"),
     QStringLiteral("/proc/mounts")},
    {QStringLiteral("src/widgets/KVSkin.cpp"), QStringLiteral("the skin's style sheet")},
};

// Generic choosers: they hand a path back and read nothing; their callers are scanned.
const QHash<QString, QString> kChoosers = {
    {QStringLiteral("src/widgets/KvFileNameProvider.cpp"), QStringLiteral("a chooser")},
    {QStringLiteral("src/widgets/KvFileComboBox.cpp"), QStringLiteral("a chooser widget")},
    {QStringLiteral("src/emap/page/widget_Emap.cpp"),
     QStringLiteral("chooses the folder the maps are exported to: nothing is read from it")},
    {QStringLiteral("src/mainwindow/Window_Main.cpp"),
     QStringLiteral("the configuration file dialogs, whose choice is read nowhere")},
};

struct Rule
{
    const char *what;
    QRegularExpression pattern;
    // Where it may stand besides the door files.
    const QHash<QString, QString> *allowed;
    // It may stand anywhere that names a door.
    bool doorNamedSuffices;
};

QString sourceRoot()
{
    return QStringLiteral(VEXA_SOURCE_DIR);
}

// The sources without comments and string literals' contents: a comment naming a call is no
// call.
QString codeOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QString text = QString::fromUtf8(file.readAll());
    static const QRegularExpression block(QStringLiteral("/\\*.*?\\*/"),
                                          QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression line(QStringLiteral("//[^\\n]*"));
    text.remove(block);
    text.remove(line);
    return text;
}

QStringList sources()
{
    QStringList out;
    for (const char *top : {"src", "adapter"}) {
        QDirIterator it(QDir(sourceRoot()).filePath(QLatin1String(top)),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = QDir(sourceRoot()).relativeFilePath(path);
            // The simulated fleet is the devices' side: what it reads is the devices' business
            // (its firmware read is covered by the table test).
            if (!relative.startsWith(QLatin1String("adapter/sim/")))
                out.append(relative);
        }
    }
    out.sort();
    return out;
}

bool namesDoor(const QString &code)
{
    for (const QString &door : kDoors) {
        if (code.contains(door))
            return true;
    }
    return false;
}

} // namespace

class TstDoorsIn : public QObject
{
    Q_OBJECT

private slots:
    void everyReaderGoesThroughItsDoor_data();
    void everyReaderGoesThroughItsDoor();
    void theListsNameOnlyFilesThatStillRead();
};

void TstDoorsIn::everyReaderGoesThroughItsDoor_data()
{
    QTest::addColumn<int>("rule");
    QTest::newRow("a chooser of a file to read") << 0;
    QTest::newRow("a drop of files") << 1;
    QTest::newRow("a file opened to read") << 2;
    QTest::newRow("the media engine's opens") << 3;
    QTest::newRow("a file copied") << 4;
}

namespace {
const QList<Rule> &rules()
{
    static const QHash<QString, QString> none;
    static const QList<Rule> all = {
        {"asks for a file to read",
         QRegularExpression(QStringLiteral("new QFileDialog\\b|QFileDialog\\s+\\w+\\s*[({]|"
                                           "QFileDialog::ExistingFiles?\\b|getOpenFileNames?|"
                                           "getOpenFileUrls?|getExistingDirectory|"
                                           "KvFileNameProvider::Open\\b|"
                                           "QFileDialog::AcceptOpen")),
         &kChoosers, true},
        {"takes dropped files",
         QRegularExpression(QStringLiteral("\\burls\\s*\\(|hasUrls|text/uri-list")), &none,
         true},
        {"opens a file to read",
         QRegularExpression(QStringLiteral(
             "\\bQ(?:IODevice|IODeviceBase|File|FileDevice)::Read(?:Only|Write)\\b|"
             "\\bO_RDONLY\\b|\\bO_RDWR\\b|"
             "\\bfopen\\s*\\(|ifstream|QImageReader\\b|setSource\\s*\\(\\s*QUrl|"
             "\\b\\w*(?:picture|pixmap|image|Picture|Pixmap|Image)\\w*\\.load\\s*\\(|"
             "QPixmap\\s*\\(\\s*(?!iconPath\\b|size\\b|\\))[A-Za-z_][\\w.>-]*\\s*\\)")),
         &kOwnFiles, false},
        {"lets the media library open a path",
         QRegularExpression(QStringLiteral("avformat_open_input|avio_open")), &none, false},
        {"copies a file",
         QRegularExpression(QStringLiteral("QFile::copy\\b|\\.copy\\s*\\(|copyFile\\s*\\(")),
         &kOwnFiles, false},
    };
    return all;
}
} // namespace

void TstDoorsIn::everyReaderGoesThroughItsDoor()
{
    QFETCH(int, rule);
    const Rule &r = rules().at(rule);
    QStringList bypasses;
    int found = 0;
    for (const QString &file : sources()) {
        const QString code = codeOf(QDir(sourceRoot()).filePath(file));
        QRegularExpressionMatchIterator it = r.pattern.globalMatch(code);
        if (!it.hasNext())
            continue;
        ++found;
        if (kDoorFiles.contains(file) || r.allowed->contains(file)
            || (r.doorNamedSuffices && namesDoor(code)))
            continue;
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            const int lineNo = code.left(m.capturedStart()).count(QLatin1Char('\n')) + 1;
            bypasses.append(QStringLiteral("%1:%2 %3 (%4) without a door")
                                .arg(file)
                                .arg(lineNo)
                                .arg(QLatin1String(r.what), m.captured()));
        }
    }
    QVERIFY2(bypasses.isEmpty(), qPrintable(bypasses.join(QLatin1Char('\n'))));
    // The scan saw the sources at all (a wrong root would pass everything).
    if (rule != 1)
        QVERIFY(found > 0);
}

void TstDoorsIn::theListsNameOnlyFilesThatStillRead()
{
    // A file taken off a list when it stops reading keeps the lists honest: a stale entry
    // would let a new reader in that file pass unseen.
    QStringList stale;
    const QStringList all = sources();
    for (const QHash<QString, QString> *list : {&kDoorFiles, &kOwnFiles, &kChoosers}) {
        for (auto it = list->cbegin(); it != list->cend(); ++it) {
            if (!all.contains(it.key())) {
                stale.append(it.key() + QStringLiteral(" (gone)"));
                continue;
            }
            // A door reads through the opens it is made of, which the patterns need not name.
            if (list == &kDoorFiles)
                continue;
            const QString code = codeOf(QDir(sourceRoot()).filePath(it.key()));
            bool reads = false;
            for (const Rule &r : rules())
                reads = reads || r.pattern.match(code).hasMatch();
            if (!reads)
                stale.append(it.key() + QStringLiteral(" (reads nothing)"));
        }
    }
    QVERIFY2(stale.isEmpty(), qPrintable(stale.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TstDoorsIn)
#include "tst_doorsin.moc"
