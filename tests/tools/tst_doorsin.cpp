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
    {QStringLiteral("src/frame/PictureReader.cpp"),
     QStringLiteral("pictures: the guarded look, then a decode within the reading's own limit")},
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
    {QStringLiteral("adapter/KVPartialJournal.cpp"),
     QStringLiteral("the door's journal of its own unfinished copies, in the folder it opened")},
    {QStringLiteral("adapter/media/KVMediaLoop.cpp"),
     QStringLiteral("the engine's cache of encoded camera loops, in its own folder")},
    {QStringLiteral("src/app/CSingleApp.cpp"),
     QStringLiteral("the note naming the running instance's socket")},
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
    {QStringLiteral("src/liveview/page/MainViewTree.cpp"),
     QStringLiteral("drag pictures of the skin")},
    {QStringLiteral("src/localplayback/files/FileCopyWorker.cpp"),
     QStringLiteral("copies the client's own record files out to a folder the operator names")},
    {QStringLiteral("src/localplayback/files/FileCopyWorker.h"), QStringLiteral("declares it")},
    {QStringLiteral("src/liveview/cell/MimeData.h"),
     QStringLiteral("a drag's own bytes read from memory, no file")},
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

// Single statements, in files on no list, that read only what the client itself put there, or
// no file at all: the file, a piece of the statement, and why.
struct OwnStatement
{
    const char *file;
    const char *piece;
    const char *why;
};
const QList<OwnStatement> kOwnStatements = {
    {"src/config/camera/roi/VideoRoi.cpp", "m_editor.load(box,",
     "the region editor takes a box, no file"},
    {"src/devices/virtual/Widget_Device_Add_Virtual.cpp", "->load(registered)",
     "the device trees take the registered devices, no file"},
    {"src/frame/SqlConnection.cpp", "setDatabaseName(QUrl::fromLocalFile(",
     "the client's database in its owner-only settings folder"},
    {"src/app/AppStartup.cpp", "m_pTranslator->load(base +",
     "the program folder's translation for the language chosen from its own list"},
    {"src/app/AppStartup.cpp", "openUrl(QUrl::fromLocalFile(installerPath(",
     "the installer the client downloaded into its own folder, handed to the desktop"},
    {"src/mainwindow/Window_Main.cpp", "return QUrl::fromLocalFile(path);",
     "the program folder's manual, handed to the desktop"},
    {"src/frame/Widget_Popup.cpp", "QUrl::fromLocalFile(path).toString()",
     "names the client's snapshot to the desktop's file manager, which shows it; unread"},
    {"src/frame/Widget_Popup.cpp", "openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()))",
     "hands the folder of the client's snapshot to the desktop; unread"},
    {"src/frame/Widget_Popup.cpp", "QDesktopServices::openUrl(QUrl::fromLocalFile(path));",
     "hands the client's own snapshot to the desktop's viewer; unread"},
    {"src/widgets/About.cpp", "programDir() + QStringLiteral(\"/window.png\")",
     "the program folder's own picture"},
};

bool ownStatement(const QString &file, const QString &line)
{
    for (const OwnStatement &own : kOwnStatements)
        if (file == QLatin1String(own.file) && line.contains(QLatin1String(own.piece)))
            return true;
    return false;
}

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
    void theScanFindsEveryForm();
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
        // The mode wherever it stands (held in a variable too); a picture, a movie or an icon
        // made from what may be a name (not from a size, memory, the skin or another picture);
        // a load or a file name handed to any object; a source handed to a player.
        {"opens a file to read",
         QRegularExpression(QStringLiteral(
             "\\b(?:QIODevice|QIODeviceBase|QFile|QFileDevice|OpenModeFlag)::Read(?:Only|Write)"
             "\\b|\\bOpenMode(?:Flag)?\\s*[({]|\\bO_RDONLY\\b|\\bO_RDWR\\b|"
             "\\bfopen\\s*\\(|ifstream|\\bQImageReader\\b|\\bQMovie\\b|"
             "\\bsetSource\\s*\\(\\s*(?!std::function)|QUrl::fromLocalFile|"
             "(?:\\.|->)\\s*(?:load|setFileName)\\s*\\((?!\\s*\\))|"
             "\\bQ(?:Image|Pixmap|Bitmap|Icon|SvgRenderer|Picture)\\s*(?:\\w+\\s*)?[({]\\s*"
             "(?![)}]|\":|QStringLiteral\\(\\s*\":|QLatin1String\\(\\s*\":|\\d|const\\b|Qt::|"
             "Q(?:Size|Rect|Pixmap|Image|Icon)\\b|iconPath\\s*\\(|"
             "[\\w.>-]*(?:[sS]ize|[wW]idth|[hH]eight|bits|data|[pP]ixmap|[iI]mage|[iI]con|"
             "[pP]icture)\\b)")),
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

namespace {
// The places in one file's code where the rule finds a reader without a door: each
// "file:line what (match) without a door". *seen tells whether the rule matched at all.
QStringList bypassesIn(const QString &file, const QString &code, const Rule &r, bool *seen)
{
    QStringList bypasses;
    QRegularExpressionMatchIterator it = r.pattern.globalMatch(code);
    *seen = it.hasNext();
    if (!*seen || kDoorFiles.contains(file) || r.allowed->contains(file)
        || (r.doorNamedSuffices && namesDoor(code)))
        return bypasses;
    const QStringList lines = code.split(QLatin1Char('\n'));
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const int lineNo = int(code.left(m.capturedStart()).count(QLatin1Char('\n'))) + 1;
        if (ownStatement(file, lines.value(lineNo - 1)))
            continue;
        bypasses.append(QStringLiteral("%1:%2 %3 (%4) without a door")
                            .arg(file)
                            .arg(lineNo)
                            .arg(QLatin1String(r.what), m.captured()));
    }
    return bypasses;
}

// Every form in which the language and its libraries read a file, or hand one to a library
// that reads it, each one statement as code writes it.
const QStringList &plantedReaders()
{
    static const QStringList all = {
        "QFile f(path); f.open(QIODevice::ReadOnly);",
        "const auto mode = QIODevice::ReadOnly;",
        "const QIODevice::OpenMode mode = QIODevice::OpenModeFlag::ReadOnly;",
        "file.open(QIODevice::OpenMode(1));",
        "file.open(QIODeviceBase::ReadWrite);",
        "int fd = ::open(path, O_RDONLY);",
        "FILE *f = fopen(path, \"r\");",
        "std::ifstream in(path);",
        "QImage image(path);",
        "const QImage shown = QImage(path).scaled(64, 64);",
        "QPixmap pm(fileName);",
        "label->setPixmap(QPixmap(fileName));",
        "QBitmap mask(path);",
        "QIcon icon(path);",
        "button->setIcon(QIcon(fileName));",
        "QMovie movie(path);",
        "auto *movie = new QMovie(path);",
        "QImageReader reader(path);",
        "QSvgRenderer svg(path);",
        "picture.load(path);",
        "pm.load(path);",
        "reader.setFileName(path);",
        "player->setSource(url);",
        "player.setSource(QUrl::fromLocalFile(path));",
        "effect.setSource(QUrl::fromLocalFile(path));",
        "QDesktopServices::openUrl(QUrl::fromLocalFile(path));",
        "avformat_open_input(&context, path, nullptr, nullptr);",
        "QFile::copy(a, b);",
        "const QStringList files = QFileDialog::getOpenFileNames(this);",
        "if (event->mimeData()->hasUrls()) take(event->mimeData()->urls());",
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
        bool seen = false;
        bypasses += bypassesIn(file, codeOf(QDir(sourceRoot()).filePath(file)), r, &seen);
        found += seen ? 1 : 0;
    }
    QVERIFY2(bypasses.isEmpty(), qPrintable(bypasses.join(QLatin1Char('\n'))));
    // The scan saw the sources at all (a wrong root would pass everything).
    if (rule != 1)
        QVERIFY(found > 0);
}

// The scan above, tried on a file on no list with a reader planted in every form the language
// offers: each must be found by one rule or another.
void TstDoorsIn::theScanFindsEveryForm()
{
    const QString file = QStringLiteral("src/frame/PlantedReader.cpp");
    QStringList missed;
    for (const QString &form : plantedReaders()) {
        const QString code = QStringLiteral("void planted()\n{\n    ") + form
                             + QStringLiteral("\n}\n");
        bool caught = false;
        for (const Rule &r : rules()) {
            bool seen = false;
            caught = caught || !bypassesIn(file, code, r, &seen).isEmpty();
        }
        if (!caught)
            missed << form;
    }
    QVERIFY2(missed.isEmpty(), qPrintable(QLatin1Char('\n') + missed.join(QLatin1Char('\n'))));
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
    for (const OwnStatement &own : kOwnStatements) {
        if (!codeOf(QDir(sourceRoot()).filePath(QLatin1String(own.file)))
                 .contains(QLatin1String(own.piece)))
            stale.append(QStringLiteral("%1: %2 (gone)").arg(QLatin1String(own.file),
                                                             QLatin1String(own.piece)));
    }
    QVERIFY2(stale.isEmpty(), qPrintable(stale.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TstDoorsIn)
#include "tst_doorsin.moc"
