// Every place in the client that makes or writes a file, a folder or a link, found by reading the
// sources: each goes through the file door (KVFileDoor, WholeFileWriter), or is named below by
// its file and its exact call with the reason. A new writer that does neither fails here.
#include "SourceScan.h"
#include "WriterAllowances.h"

#include <QtTest>

// Named: the test program compiles its test files as one.
namespace DoorsOut {

using SourceScan::Rule;
using SourceScan::Span;

QString sourceRoot()
{
    return QStringLiteral(VEXA_SOURCE_DIR);
}

// The system's opens whose flags may write: any flag but these, or flags it does not name (a
// number, a cast, a variable).
QList<Span> systemOpensThatMayWrite(const QString &statement, const QString &shape)
{
    static const QStringList reading = {"O_RDONLY",  "O_CLOEXEC",   "O_NOFOLLOW", "O_NONBLOCK",
                                        "O_NDELAY",  "O_DIRECTORY", "O_PATH",     "O_NOCTTY",
                                        "O_NOATIME", "O_LARGEFILE"};
    QList<Span> out;
    for (const auto &[span, args] : SourceScan::systemOpens(statement, shape)) {
        const QString name = statement.mid(span.start, span.end - span.start);
        const int at = name.contains(QLatin1String("openat")) ? 2 : 1;
        bool reads = !name.contains(QLatin1String("openat2")) && args.size() > at;
        const QStringList flags = reads ? args.at(at).split(u'|') : QStringList();
        for (const QString &flag : flags)
            reads = reads && reading.contains(flag.trimmed());
        if (!reads)
            out.append(span);
    }
    return out;
}

const QList<Rule> &writerRules()
{
    static const QList<Rule> all = [] {
        QList<Rule> rules;
        const auto add = [&rules](const char *what, const char *pattern) {
            rules.append(Rule{what, QRegularExpression(QLatin1String(pattern)), nullptr});
        };
        add("the toolkit's saving file (writes through a link at its name)", R"(\bQSaveFile\b)");
        // The mode wherever it stands and however it is spelt: named, held, cast or counted.
        add("a file opened to write, or with a mode not spelt out",
            R"(\b(WriteOnly|ReadWrite|Append|Truncate|NewOnly|OpenMode|OpenModeFlag|QFlag)\b)");
        // A data stream given a mode works on a byte array: it has no other such maker.
        rules.last().spared = QRegularExpression(QStringLiteral(
            "^QDataStream(\\s+\\w+)?\\s*\\(\\s*&\\w+\\s*,\\s*QIODevice(Base)?::\\w+\\s*\\)$"));
        add("a file opened to write by the system's open",
            R"(\bO_(CREAT|WRONLY|RDWR|TRUNC|APPEND|TMPFILE)\b)");
        rules.append(Rule{"a file opened by the system's open with flags that may write",
                          QRegularExpression(), &systemOpensThatMayWrite});
        add("a C file opened to write, or with a mode not spelt out",
            R"(\bfopen(64)?\s*\([^;]*"[wa+]|\bfopen(64)?\s*\([^;]*"r\+|)"
            R"(\bfopen(64)?\s*\([^;,]*,\s*[^"\s]|\bfreopen(64)?\s*\()");
        add("a file made by creat", R"(\bcreat(64)?\s*\()");
        add("a media file the muxer opens by name", R"(\bavio_open2?\s*\()");
        add("a media output context", R"(\bavformat_alloc_output_context2\b)");
        add("a file copied by the toolkit", R"(QFile::copy\b|(\.|->)copy\s*\(\s*\w)");
        add("a name set aside by the toolkit's rename (it copies through a link at a name taken)",
            R"(\bQ(File|Dir)::rename\b|(\.|->)rename\s*\()");
        // Also the templates they are made of, and the buffer under them.
        add("a stream opened by name to write",
            R"(\b(std::)?(basic_)?(o|)fstream\b|\b(basic_)?filebuf\b)");
        add("a picture or a process's output saved by name",
            R"(\bQImageWriter\b|(\.|->)save\s*\(\s*[^&)\s]|\bsetStandard(Output|Error)File\b)");
        add("a file made by the standard library",
            R"(\bstd::filesystem::|\bfs::(copy|create_|rename))");
        add("a folder made", R"(\b(mkpath|mkdir|mkdirat)\s*\()");
        add("a link made", R"(QFile::link\b|\bsymlink(at)?\s*\(|\blinkat\s*\(|::link\s*\()");
        add("a name replaced by rename",
            R"(std::rename\b|(?<!\w)::rename\s*\(|\brenameat2?\s*\()");
        add("a database file opened", R"(\bsetDatabaseName\s*\(|\bsqlite3_open)");
        add("a database file written by the database's own statement",
            R"((?i)\bvacuum\b[^;]*\binto\b|(?i)\battach\s+(database\s+)?['"?:@$])");
        add("a lock file", R"((?<!class )\bQLockFile\b(?!\s*::))");
        add("a temporary file or folder", R"(\bQTemporary(File|Dir)\b|\bmk[sd]temp\b)");
        // Whatever holds it and however it is made; a const one only reads (the reader scan
        // finds it).
        add("a settings file the toolkit writes",
            R"((?<!const )(?<!class )\bQSettings\b(?!\s*(::|[&*])))");
        add("a document written by name",
            R"(\bQPdfWriter\b|\bQSvgGenerator\b|\bQTextDocumentWriter\b|)"
            R"(\bsetOutputFileName\s*\()");
        add("a file cut or moved by name",
            R"(QFile::resize\s*\(|(?<![\w.>])truncate\s*\(|\bmoveToTrash\s*\()");
        return rules;
    }();
    return all;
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
        "file.open(QFlag(2));",
        "file.open(static_cast<QIODevice::OpenModeFlag>(2));",
        "file.open(QIODevice::OpenMode::fromInt(2));",
        "file.open((QIODevice::OpenModeFlag)2);",
        "QSaveFile save(path);",
        "FILE *f = fopen(path, \"w\");",
        "FILE *f = std::fopen(p, \"w\");",
        "FILE *f = fopen(path, mode);",
        "FILE *f = fopen64(path, \"w\");",
        "int fd = ::open(path, O_WRONLY | O_CREAT, 0600);",
        "int fd = ::open(p, O_WRONLY|O_CREAT|O_TRUNC);",
        "const int flags = O_RDWR | O_CREAT;",
        "int fd = ::open(path, 0101, 0600);",
        "int fd = ::open(path, 1);",
        "int fd = ::openat(dirFd, name, 0x241, 0600);",
        "int fd = ::open(path, static_cast<int>(flags), 0600);",
        "int fd = open64(path, flags, 0600);",
        "#define MAKE(p) ::open(p, O_WRONLY | O_CREAT, 0600)",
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
        "::symlinkat(target, dirFd, name);",
        "::rename(a, b);",
        "db.setDatabaseName(path);",
        "sqlite3_open_v2(path, &db, flags, nullptr);",
        "query.exec(QStringLiteral(\"VACUUM INTO '/tmp/copy.db'\"));",
        "query.exec(\"ATTACH DATABASE '\" + path + \"' AS other\");",
        "QLockFile lock(path);",
        "QTemporaryFile tmp(path);",
        "QSettings settings(path, QSettings::IniFormat);",
        "QSettings w(path, QSettings::IniFormat); w.setValue(\"k\", 1);",
        "QSettings settings(path, format);",
        "QSettings settings(QStringLiteral(\"org\"), QStringLiteral(\"app\"));",
        "QSettings settings;",
        "auto settings = std::make_unique<QSettings>(path, format);",
        "auto *settings = new QSettings(path, format);",
        "std::optional<QSettings> settings; settings.emplace(path, QSettings::IniFormat);",
        "std::optional<QSettings> held(std::in_place, path, QSettings::IniFormat);",
        "QFile::resize(path, 0);",
        "process.setStandardOutputFile(path);",
        "avio_open(&context, path, AVIO_FLAG_WRITE);",
        "QFile::moveToTrash(path);",
        "std::basic_ofstream<char> out(path);",
        "std::basic_fstream<char> io(path);",
        "std::filebuf buf; buf.open(path, std::ios::out);",
        "int fd = ::openat(dirFd, name, O_RDONLY | O_CREAT);",
        "auto s = QSettings(path, QSettings::IniFormat);",
    };
    return all;
}

} // namespace DoorsOut

class TstDoorsOut : public QObject
{
    Q_OBJECT

private slots:
    void everyWriterGoesThroughTheDoor();
    void theWriterScanFindsEveryForm();
};

// A scan of the sources: every place that opens a file to write, makes a file, a folder or a
// link, copies or renames over a name, or opens a database or settings file either goes
// through the door or is on the list of allowances with its reason.
void TstDoorsOut::everyWriterGoesThroughTheDoor()
{
    const QList<SourceScan::Allowance> allowed = writerAllowances();
    const QString root = DoorsOut::sourceRoot();
    QStringList outside;
    QSet<int> used;
    int places = 0;
    const QStringList files = SourceScan::sources(root, {"src", "adapter"});
    QVERIFY(files.size() > 100);
    for (const QString &file : files) {
        const QString text = SourceScan::textOf(root, file);
        for (const SourceScan::Finding &f :
             SourceScan::scan(file, text, DoorsOut::writerRules(), allowed, &used)) {
            ++places;
            if (!f.allowed)
                outside << f.toString();
        }
    }
    qInfo("%d calls make or write a file outside the door; %lld allowed", places,
          qint64(places - outside.size()));
    // One line each: a long message is cut.
    for (const QString &entry : std::as_const(outside))
        qWarning("%s", qPrintable(entry));
    QVERIFY2(outside.isEmpty(), qPrintable(QString::number(outside.size()) + " outside the door"));
    const QStringList stale = SourceScan::staleAllowances(allowed, used);
    for (const QString &entry : std::as_const(stale))
        qWarning("no longer called: %s", qPrintable(entry));
    QVERIFY2(stale.isEmpty(), qPrintable(QString::number(stale.size()) + " allowances stale"));
}

// The scan above, on scratch copies of the sources with a writer planted in every form the
// language offers: in every file an allowance names and in one on no list. Each must be found.
void TstDoorsOut::theWriterScanFindsEveryForm()
{
    int planted = 0;
    const QStringList missed = SourceScan::missedPlants(
        DoorsOut::sourceRoot(), DoorsOut::writerRules(), writerAllowances(),
        DoorsOut::plantedWriters(), QStringLiteral("src/frame/PlantedWriter.cpp"), &planted);
    qInfo("planted %d, caught %lld", planted, qint64(planted - missed.size()));
    QVERIFY(planted > DoorsOut::plantedWriters().size() * 10);
    for (const QString &entry : missed)
        qWarning("missed: %s", qPrintable(entry));
    QVERIFY2(missed.isEmpty(), qPrintable(QString::number(missed.size()) + " missed"));
}

QTEST_GUILESS_MAIN(TstDoorsOut)
#include "tst_doorsout.moc"
