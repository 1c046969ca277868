// Every picture the client decodes from a file goes through the one picture reader
// (PictureReader): it runs off the window's thread and carries its own limit. Found by reading
// the sources: a decode from a file anywhere else (a QImage or QPixmap made or loaded from a
// path, a QImageReader, a QIcon of a file, a QMovie) fails here unless it is named below with
// the reason it is harmless. A self-test plants each form in a scratch copy of the sources and
// the scan must find it.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

// Named: the tools' tests are built as one source.
namespace PictureReadsScan {

// The files of the one reader: they alone decode pictures from files.
const QStringList kReaderFiles = {QStringLiteral("src/frame/PictureReader.cpp")};

// Decodes known to be harmless, by file and the words of the line, with the reason.
struct Known
{
    QString file;
    QString line;
    QString reason;
};
const QList<Known> kKnown = {
    {QStringLiteral("src/widgets/WindowIcon.cpp"), QStringLiteral("picture.loadFromData(bytes)"),
     QStringLiteral("the program folder's own window picture, read once, at most its few "
                    "kilobytes")},
    {QStringLiteral("src/widgets/About.cpp"),
     QStringLiteral("const QPixmap icon(programDir() + QStringLiteral(\"/window.png\"));"),
     QStringLiteral("the program folder's own window picture in the About box, installed with "
                    "the program")},
    {QStringLiteral("src/widgets/WindowIcon.cpp"), QStringLiteral("QIcon(picture)"),
     QStringLiteral("an icon of the window picture just read")},
    {QStringLiteral("src/widgets/KvCalendar.cpp"), QStringLiteral("QIcon(icon)"),
     QStringLiteral("the calendar's arrows, pictures of the program's own resources (\":/\")")},
};

struct Finding
{
    QString file;
    int line = 0;
    QString text;
};

QString sourceRoot()
{
    return QStringLiteral(VEXA_SOURCE_DIR);
}

// The text with comments blanked (strings kept: a resource path is told by its ":/").
QString withoutComments(const QString &text)
{
    QString out = text;
    static const QRegularExpression block(QStringLiteral("/\\*.*?\\*/"),
                                          QRegularExpression::DotMatchesEverythingOption);
    for (auto it = block.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        for (int i = m.capturedStart(); i < m.capturedEnd(); ++i)
            if (out[i] != QLatin1Char('\n'))
                out[i] = QLatin1Char(' ');
    }
    static const QRegularExpression line(QStringLiteral("//[^\\n]*"));
    for (auto it = line.globalMatch(out); it.hasNext();) {
        const auto m = it.next();
        // "://" inside a string is a path, not a comment.
        if (m.capturedStart() > 0 && out.at(m.capturedStart() - 1) == QLatin1Char(':'))
            continue;
        for (int i = m.capturedStart(); i < m.capturedEnd(); ++i)
            out[i] = QLatin1Char(' ');
    }
    return out;
}

// The text of the call's arguments from the parenthesis at `open`, up to its match.
QString argumentsAt(const QString &text, int open)
{
    int depth = 0;
    for (int i = open; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('('))
            ++depth;
        else if (text.at(i) == QLatin1Char(')') && --depth == 0)
            return text.mid(open + 1, i - open - 1).trimmed();
    }
    return QString();
}

// Whether the first argument of a QImage, QPixmap or QIcon made from arguments names no file:
// a size, dimensions, pixels, another picture, or a picture of the program's own resources.
bool namesNoFile(const QString &arguments)
{
    if (arguments.isEmpty())
        return true;
    static const QRegularExpression resource(
        QStringLiteral("^(iconPath\\(|QStringLiteral\\(\":/|\":/|QLatin1String\\(\":/)"));
    static const QRegularExpression notAFile(QStringLiteral(
        "^(\\d|QSize\\b|size\\b|\\w*[sS]ize\\b|width\\b|w\\b|bits\\b|\\w*[pP]ixmap\\b|"
        "\\w*[iI]mage\\b|option->|QPixmap::fromImage\\(|std::move\\(\\w*(image|pixmap)\\))"));
    // A declaration's parameters, not a call's arguments.
    static const QRegularExpression parameter(
        QStringLiteral("^(const\\s+)?[\\w:<>]+\\s*[&*]*\\s+[&*]*\\w+\\s*(,|=|$)"));
    return resource.match(arguments).hasMatch() || notAFile.match(arguments).hasMatch()
           || parameter.match(arguments).hasMatch();
}

int lineOf(const QString &text, int at)
{
    return int(text.left(at).count(QLatin1Char('\n'))) + 1;
}

// `declarations`: the text of the file's own header, whose members it loads too.
QList<Finding> scanFile(const QString &relative, const QString &text,
                        const QString &declarations = QString())
{
    QList<Finding> found;
    const QString code = withoutComments(text);
    const QStringList lines = text.split(QLatin1Char('\n'));
    auto add = [&](int at) {
        const int line = lineOf(code, at);
        found.append({relative, line, lines.value(line - 1).trimmed()});
    };
    // Readers of picture files by their type alone.
    static const QRegularExpression readers(
        QStringLiteral("\\b(QImageReader|QMovie|QImage::fromData|QPixmap::loadFromData|"
                       "QImage::load|QPixmap::load)\\b"));
    for (auto it = readers.globalMatch(code); it.hasNext();)
        add(it.next().capturedStart());
    // Made from arguments: QImage(...), QPixmap name(...), QIcon(...).
    static const QRegularExpression made(
        QStringLiteral("\\b(QImage|QPixmap|QIcon)\\s*(\\w+\\s*)?\\("));
    for (auto it = made.globalMatch(code); it.hasNext();) {
        const auto m = it.next();
        if (!namesNoFile(argumentsAt(code, m.capturedEnd() - 1)))
            add(m.capturedStart());
    }
    // Loaded: the name of a QImage or QPixmap of the file, then .load( or .loadFromData(.
    static const QRegularExpression declared(
        QStringLiteral("\\b(QImage|QPixmap)\\s*&?\\s*(\\w+)\\s*[;=({]"));
    QStringList names;
    for (auto it = declared.globalMatch(code + withoutComments(declarations)); it.hasNext();)
        names.append(it.next().captured(2));
    names.removeDuplicates();
    for (const QString &name : std::as_const(names)) {
        const QRegularExpression loaded(QStringLiteral("\\b%1\\s*(\\.|->)\\s*(load|loadFromData)"
                                                       "\\s*\\(")
                                            .arg(QRegularExpression::escape(name)));
        for (auto it = loaded.globalMatch(code); it.hasNext();)
            add(it.next().capturedStart());
    }
    return found;
}

// Every decode of a picture from a file under root's src/ that is neither the reader's nor
// known.
QList<Finding> scan(const QString &root)
{
    QList<Finding> found;
    QDirIterator it(QDir(root).filePath(QStringLiteral("src")), {"*.cpp", "*.h"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(root).relativeFilePath(path);
        if (kReaderFiles.contains(relative))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QString header;
        if (path.endsWith(QLatin1String(".cpp"))) {
            QFile own(path.left(path.size() - 4) + QStringLiteral(".h"));
            if (own.open(QIODevice::ReadOnly))
                header = QString::fromUtf8(own.readAll());
        }
        for (const Finding &f : scanFile(relative, QString::fromUtf8(file.readAll()), header)) {
            bool known = false;
            for (const Known &k : kKnown)
                known = known || (k.file == f.file && f.text.contains(k.line));
            if (!known)
                found.append(f);
        }
    }
    return found;
}

bool copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(path));
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(path, target))
            return false;
    }
    return true;
}

} // namespace PictureReadsScan

using namespace PictureReadsScan;

class TstPictureReads : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyDecodeGoesThroughTheReader();
    void knownOnesAreStillThere();
    void aPlantedDecodeIsFound_data();
    void aPlantedDecodeIsFound();

private:
    QTemporaryDir m_scratch;
};

void TstPictureReads::initTestCase()
{
    QVERIFY(m_scratch.isValid());
    QVERIFY(copyTree(QDir(PictureReadsScan::sourceRoot()).filePath(QStringLiteral("src")),
                     m_scratch.filePath(QStringLiteral("src"))));
}

void TstPictureReads::everyDecodeGoesThroughTheReader()
{
    const QList<Finding> found = PictureReadsScan::scan(PictureReadsScan::sourceRoot());
    QStringList lines;
    for (const Finding &f : found)
        lines << QStringLiteral("%1:%2: %3").arg(f.file).arg(f.line).arg(f.text);
    QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("pictures decoded from a file outside "
                                                        "PictureReader:\n")
                                         + lines.join(QLatin1Char('\n'))));
}

// A known decode that is gone is taken off the list, so the list never excuses a new one.
void TstPictureReads::knownOnesAreStillThere()
{
    for (const Known &k : kKnown) {
        QFile file(QDir(PictureReadsScan::sourceRoot()).filePath(k.file));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(k.file));
        QVERIFY2(QString::fromUtf8(file.readAll()).contains(k.line),
                 qPrintable(k.file + QStringLiteral(": ") + k.line));
    }
}

void TstPictureReads::aPlantedDecodeIsFound_data()
{
    QTest::addColumn<QString>("planted");
    QTest::newRow("QImage(path)") << QStringLiteral("const QImage planted = QImage(path);");
    QTest::newRow("QImage name(path)") << QStringLiteral("QImage planted(path);");
    QTest::newRow("QPixmap(path)") << QStringLiteral("m_label->setPixmap(QPixmap(path));");
    QTest::newRow("QPixmap name(path)") << QStringLiteral("QPixmap planted(chosen);");
    QTest::newRow("QImage::load") << QStringLiteral("QImage planted; planted.load(path);");
    QTest::newRow("QPixmap::load") << QStringLiteral("QPixmap planted; planted.load(path);");
    QTest::newRow("loadFromData")
        << QStringLiteral("QPixmap planted; planted.loadFromData(bytes);");
    QTest::newRow("QImage::fromData") << QStringLiteral("auto p = QImage::fromData(bytes);");
    QTest::newRow("QImageReader") << QStringLiteral("QImageReader reader(path);");
    QTest::newRow("QIcon(path)") << QStringLiteral("m_button->setIcon(QIcon(path));");
    QTest::newRow("QMovie") << QStringLiteral("auto *movie = new QMovie(path, {}, this);");
}

void TstPictureReads::aPlantedDecodeIsFound()
{
    QFETCH(QString, planted);
    // The copy as it is finds what the tree finds; with the form planted, the form too.
    const QString relative = QStringLiteral("src/mainwindow/viewers/Widget_Menu_OpenPicture.cpp");
    QFile file(m_scratch.filePath(relative));
    QVERIFY(file.open(QIODevice::ReadWrite));
    const QByteArray original = file.readAll();
    QCOMPARE(PictureReadsScan::scanFile(relative, QString::fromUtf8(original)).size(), 0);
    file.write("\nvoid planted(const QString &path)\n{\n    " + planted.toUtf8() + "\n}\n");
    file.close();
    const QList<Finding> found = PictureReadsScan::scan(m_scratch.path());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(original);
    file.close();
    bool named = false;
    for (const Finding &f : found)
        named = named || (f.file == relative && f.text == planted);
    QVERIFY2(named, qPrintable(QStringLiteral("not found: ") + planted));
}

QTEST_GUILESS_MAIN(TstPictureReads)

#include "tst_picturereads.moc"
