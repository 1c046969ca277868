// Every place in the client that asks the operator for a file to read, opens a file to read,
// hands a path to the media engine or copies a file, found by reading the sources: each must go
// through the guarded door of its kind (GuardedFileReader, BoundedXmlReader, FileReadProgress,
// RecordFileCheck, EmapPictureCopy, AlarmSoundFile, KVReadDoor), or be named by its file and its
// exact call with the reason: a door's own primitive, or a file of the client's own. A new
// reader that does neither fails here, so none is missed.
#include "ReaderAllowances.h"
#include "SourceScan.h"

#include <QtTest>

// Named: the test program compiles its test files as one.
namespace DoorsIn {

using SourceScan::Rule;
using SourceScan::Span;

QString sourceRoot()
{
    return QStringLiteral(VEXA_SOURCE_DIR);
}

// The simulated fleet is the devices' side: what it reads is the devices' business (its
// firmware read is covered by the table test).
QStringList scanned()
{
    return SourceScan::sources(sourceRoot(), {"src", "adapter"}, {"adapter/sim/"});
}

// Any open of the system by name: with flags 0 it reads.
QList<Span> anySystemOpen(const QString &statement, const QString &shape)
{
    QList<Span> out;
    for (const auto &found : SourceScan::systemOpens(statement, shape))
        out.append(found.first);
    return out;
}

const QList<Rule> &rules()
{
    static const QList<Rule> all = {
        {"asks for a file to read",
         QRegularExpression(QStringLiteral("new QFileDialog\\b|QFileDialog\\s+\\w+\\s*[({]|"
                                           "QFileDialog::ExistingFiles?\\b|getOpenFileNames?|"
                                           "getOpenFileUrls?|getExistingDirectory|"
                                           "KvFileNameProvider::Open\\b|"
                                           "QFileDialog::AcceptOpen")),
         nullptr},
        {"takes dropped files",
         QRegularExpression(QStringLiteral("\\burls\\s*\\(|hasUrls|text/uri-list")), nullptr},
        // The mode wherever it stands and however it is spelt (held in a variable, cast or
        // counted); a picture, a movie or an icon made from what may be a name (not from a
        // size, memory, the skin or another picture); a load or a file name handed to any
        // object; a source handed to a player; a settings file or a font read from a path.
        {"opens a file to read",
         QRegularExpression(QStringLiteral(
             "\\b(?:QIODevice|QIODeviceBase|QFile|QFileDevice|OpenModeFlag)::Read(?:Only|Write)"
             "\\b|\\b(?:OpenMode|OpenModeFlag|QFlag)\\b|\\bO_RDONLY\\b|\\bO_RDWR\\b|"
             "\\bfopen(?:64)?\\s*\\(|ifstream|\\b(?:basic_)?fstream\\b|\\b(?:basic_)?filebuf\\b|"
             "\\bQImageReader\\b|\\bQMovie\\b|"
             "\\bsetSource\\s*\\(\\s*(?!std::function)|QUrl::fromLocalFile|"
             "(?:\\.|->)\\s*(?:load|setFileName)\\s*\\((?!\\s*\\))|"
             "(?<!class )\\bQSettings\\b(?!\\s*(?:::|[&*]))|\\baddApplicationFont\\s*\\(|"
             "\\bregisterResource\\s*\\(|\\bmimeTypeForFile\\s*\\(|\\bsetStandardInputFile\\s*\\(|"
             "\\bQ(?:Image|Pixmap|Bitmap|Icon|SvgRenderer|Picture)\\s*(?:\\w+\\s*)?[({]\\s*"
             "(?![)}]|\":|QStringLiteral\\(\\s*\":|QLatin1String\\(\\s*\":|\\d|const\\b|Qt::|"
             "Q(?:Size|Rect|Pixmap|Image|Icon)\\b|iconPath\\s*\\(|"
             "[\\w.>-]*(?:[sS]ize|[wW]idth|[hH]eight|bits|data|[pP]ixmap|[iI]mage|[iI]con|"
             "[pP]icture)\\b)")),
         nullptr,
         // A data stream given a mode works on a byte array: it has no other such maker.
         QRegularExpression(QStringLiteral("^QDataStream(\\s+\\w+)?\\s*\\(\\s*&\\w+\\s*,\\s*"
                                           "QIODevice(Base)?::\\w+\\s*\\)$"))},
        {"opens a file by the system's open", QRegularExpression(), &anySystemOpen},
        {"lets the media library open a path",
         QRegularExpression(QStringLiteral("avformat_open_input|avio_open")), nullptr},
        {"copies a file",
         QRegularExpression(QStringLiteral("QFile::copy\\b|\\.copy\\s*\\(|copyFile\\s*\\(")),
         nullptr},
        // The door's walk opens folders and says nothing of what it meets: the door that calls
        // it says that. Named anywhere but where it is defined, it is a folder opened unsaid.
        {"walks to a folder past the door",
         QRegularExpression(QStringLiteral("(?<!^namespace )\\bKVFolderWalk\\b")), nullptr},
    };
    return all;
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
        "file.open(QFlag(1));",
        "file.open(static_cast<QIODevice::OpenModeFlag>(1));",
        "file.open(QIODevice::OpenMode::fromInt(1));",
        "int fd = ::open(path, O_RDONLY);",
        "int fd = ::open(path, 0);",
        "int fd = openat(dirFd, name, 0);",
        "int fd = ::open(path, flags);",
        "FILE *f = fopen(path, \"r\");",
        "FILE *f = fopen64(path, \"r\");",
        "#define READ(p) fopen(p, \"r\")",
        "std::ifstream in(path);",
        "const int fd = KVFolderWalk::walkToFolder(path, &last, &why);",
        "using namespace KVFolderWalk;",
        "using KVFolderWalk::openChecked;",
        "namespace Walk = KVFolderWalk;",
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
        "const QSettings ini(path, QSettings::IniFormat);",
        "std::optional<const QSettings> ini(std::in_place, path, QSettings::IniFormat);",
        "const int id = QFontDatabase::addApplicationFont(path);",
        "avformat_open_input(&context, path, nullptr, nullptr);",
        "QFile::copy(a, b);",
        "const QStringList files = QFileDialog::getOpenFileNames(this);",
        "if (event->mimeData()->hasUrls()) take(event->mimeData()->urls());",
        "std::filebuf buf; buf.open(path, std::ios::in);",
        "std::fstream io(path, std::ios::in);",
        "QResource::registerResource(path);",
        "const QMimeType type = QMimeDatabase().mimeTypeForFile(path);",
        "process.setStandardInputFile(path);",
        "QTranslator t; t.load(path);",
        "std::basic_ifstream<char> in(path);",
    };
    return all;
}

} // namespace DoorsIn

class TstDoorsIn : public QObject
{
    Q_OBJECT

private slots:
    void everyReaderGoesThroughItsDoor();
    void theScanFindsEveryForm();
};

void TstDoorsIn::everyReaderGoesThroughItsDoor()
{
    const QList<SourceScan::Allowance> allowed = readerAllowances();
    const QString root = DoorsIn::sourceRoot();
    QStringList bypasses;
    QSet<int> used;
    int places = 0;
    const QStringList files = DoorsIn::scanned();
    QVERIFY(files.size() > 100);
    for (const QString &file : files) {
        const QString text = SourceScan::textOf(root, file);
        for (const SourceScan::Finding &f :
             SourceScan::scan(file, text, DoorsIn::rules(), allowed, &used)) {
            ++places;
            if (!f.allowed)
                bypasses << f.toString() + QStringLiteral(" without a door");
        }
    }
    qInfo("%d calls read a file or ask for one; %lld allowed", places,
          qint64(places - bypasses.size()));
    // One line each: a long message is cut.
    for (const QString &entry : std::as_const(bypasses))
        qWarning("%s", qPrintable(entry));
    QVERIFY2(bypasses.isEmpty(), qPrintable(QString::number(bypasses.size()) + " without a door"));
    const QStringList stale = SourceScan::staleAllowances(allowed, used);
    for (const QString &entry : std::as_const(stale))
        qWarning("no longer called: %s", qPrintable(entry));
    QVERIFY2(stale.isEmpty(), qPrintable(QString::number(stale.size()) + " allowances stale"));
}

// The scan above, on scratch copies of the sources with a reader planted in every form the
// language offers: in every file an allowance names and in one on no list. Each must be found.
void TstDoorsIn::theScanFindsEveryForm()
{
    int planted = 0;
    const QStringList missed = SourceScan::missedPlants(
        DoorsIn::sourceRoot(), DoorsIn::rules(), readerAllowances(), DoorsIn::plantedReaders(),
        QStringLiteral("src/frame/PlantedReader.cpp"), &planted);
    qInfo("planted %d, caught %lld", planted, qint64(planted - missed.size()));
    QVERIFY(planted > DoorsIn::plantedReaders().size() * 10);
    for (const QString &entry : missed)
        qWarning("missed: %s", qPrintable(entry));
    QVERIFY2(missed.isEmpty(), qPrintable(QString::number(missed.size()) + " missed"));
}

QTEST_GUILESS_MAIN(TstDoorsIn)
#include "tst_doorsin.moc"
