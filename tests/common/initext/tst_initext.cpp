#include "IniText.h"
#include "SettingsFile.h"

#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRect>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <cerrno>
#include <cstring>

// The settings text against the toolkit's own ini format, on the same bytes: the keys and values
// read (a damaged file included), whether the file read whole, and the bytes written. Inputs: the
// fuzz corpora of ini files, the installation's settings, a table of the syntax's corners, and
// random texts of its tokens.

namespace {

struct IniInput
{
    QString name;
    QByteArray bytes;
};

// A value as bytes: its type and its streamed form, so that two values compare exactly (a
// double NaN, a list of lists, a value of a type nobody registered).
QByteArray iniValueImage(const QVariant &value)
{
    QByteArray image = QByteArray::number(value.metaType().id()) + ':';
    QDataStream stream(&image, QIODevice::Append);
    stream << value;
    return image;
}

QByteArray iniMapImage(const QSettings::SettingsMap &map)
{
    QByteArray image;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        image += it.key().toUtf8().toHex() + '=' + iniValueImage(it.value()).toHex() + '\n';
    return image;
}

// The keys as allKeys() lists them, each with the value that value() gives for it: the toolkit
// looks a key up with its slashes made single, so "a//b" shows the value of "a/b" (or none),
// and gives nothing for the empty key.
QSettings::SettingsMap iniAsLookedUp(const QSettings::SettingsMap &raw)
{
    QSettings::SettingsMap map;
    for (auto it = raw.cbegin(); it != raw.cend(); ++it) {
        const QString lookedUp =
            it.key().split(u'/', Qt::SkipEmptyParts).join(u'/');
        // The toolkit gives nothing for the empty key itself.
        map.insert(it.key(), it.key().isEmpty() ? QVariant() : raw.value(lookedUp));
    }
    return map;
}

// For a failure's message.
QString iniReadable(const QSettings::SettingsMap &map)
{
    QString text;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        text += it.key() + u'=' + QString::fromLatin1(iniValueImage(it.value()).toHex()) + u'\n';
    return text;
}

template <typename Settings>
QSettings::SettingsMap iniKeysOf(const Settings &settings)
{
    QSettings::SettingsMap map;
    for (const QString &key : settings.allKeys())
        map.insert(key, settings.value(key));
    return map;
}

QList<IniInput> iniCorpus()
{
    QList<IniInput> inputs;
    const QString root = QStringLiteral(VEXA_SOURCE_DIR "/tests/fuzz/");
    for (const char *folder : {"corpus/inimerge", "regressions/inimerge", "corpus/sessionfile",
                               "regressions/sessionfile", "corpus/restore"}) {
        const QDir dir(root + QLatin1String(folder));
        for (const QFileInfo &file : dir.entryInfoList(QDir::Files)) {
            QFile f(file.filePath());
            if (f.open(QIODevice::ReadOnly))
                inputs.append({QLatin1String(folder) + u'/' + file.fileName(), f.readAll()});
        }
    }
    // The installation's own settings, as every first start reads them.
    QFile installed(QStringLiteral(VEXA_SOURCE_DIR "/resources/install/default.ini"));
    if (installed.open(QIODevice::ReadOnly))
        inputs.append({QStringLiteral("resources/install/default.ini"), installed.readAll()});
    const char *const corners[] = {
        "", "\xEF\xBB\xBFkey=1\n", "\xEF\xBB\xBF[s]\nk=v\n", "a=1\r\nb=2\rc=3\n\rd=4",
        "[a]\nx=1\n[b]\ny=2\n[a]\nz=3\n", "[a]\nb/c=1\n[a\\b]\nc=2\n", "k=1\n[General]\nk=2\n",
        "[%General]\nk=v\n[general]\nk=w\n", "[GENERAL]\nx=1\n", "[]\nk=1\n", "[unterminated\nk=1\n",
        "[s] trailing ; c\nk=1\n", "novalue\nk=1\n", "; comment\nk=1 ; after\n", "k=\"a;b\"\n",
        "k=\"open\nstill=in\"\nnext=1\n", "k=a\\\nb\n", "k=a\\\r\nb\n", "k = spaced value  \n",
        "k=a, b ,c\n", "k=\"a\" , \"b\"\n", "k=,\n", "k=@Invalid()\n", "k=@ByteArray(\\x1\\0)\n",
        "k=@String(a\\0b)\n", "k=@Rect(1 2 3 4)\n", "k=@Rect(1 2)\n", "k=@Size(5 6)\n",
        "k=@Point(7 8)\n", "k=@@at\n", "k=@, @@x\n", "k=@@a, b\n", "k=@Variant(\\0\\0\\0\\x2)\n",
        "k=\\x41\\x4g\\101\\8\\q\n", "k=\\xffff\\x1234567\n", "k=\\", "k=\\x", "k=\"unclosed",
        "%U00e9%41%zz%=1\n", "%U12=1\n%=2\n%4=3\n", "a\\b\\c=1\n", "k=\xC3\\n\xA9\n",
        "k=\xC3\xA9 \xE2\x82\xAC\n", "k=\xFF\xFE\n", "\xFF=bad key\n", "k=a\0b\n", "=novalue\n",
        "k==v\n", "\"q=1\"=2\n", "k=\t tab\t\n", "k=\"\"\n", "[s]\n\n\n;\n[t]\n", "k=v;w\n",
        "k=a\\tb \\t \n", "k=x, y \\t ,z\n", "k=\\x20\n", "[s\\\nt]\nk=1\n", "k=1\\\n",
    };
    for (const char *corner : corners)
        inputs.append({QStringLiteral("corner: ") + QString::fromLatin1(corner).left(30),
                       QByteArray(corner)});
    inputs.append({QStringLiteral("corner: NUL inside"), QByteArray("a=1\0b=2\n[s\0]\nc=3", 17)});
    return inputs;
}

// Random texts of the syntax's tokens, and some of random bytes; the same every run.
QList<IniInput> iniRandomCorpus(int count)
{
    static const char *const tokens[] = {
        "[", "]", "=", "\"", "\\", ";", ",", "\n", "\r", "\r\n", " ", "\t", "%", "%U", "%20",
        "%U00E9", "%u", "@", "@ByteArray(", "@Variant(", "@DateTime(", "@String(", "@Rect(",
        "@Size(", "@Point(", "@Invalid()", "@@", ")", "(", "\\x", "\\0", "\\n", "\\\n", "\\r",
        "41", "fF", "7", "g", "key", "General", "%General", "general", "\xC3\xA9", "\xC3",
        "\xE2\x82", "\xAC", "\xEF\xBB\xBF", "/", "z", "0", "1 2", "-", ".", "\x7F", "\x01"};
    QRandomGenerator random(20261217);
    QList<IniInput> inputs;
    for (int n = 0; n < count; ++n) {
        QByteArray bytes;
        const auto tokenRun = [&](int most) {
            QByteArray run;
            for (int i = int(random.bounded(most)); i > 0; --i)
                run.append(tokens[random.bounded(int(std::size(tokens)))]);
            return run;
        };
        if (n % 3 == 0) {
            // Line by line, as a file mostly is: keys, sections, comments, now and then noise.
            for (int line = int(random.bounded(12)); line > 0; --line) {
                switch (random.bounded(10)) {
                case 0:
                case 1:
                    bytes += '[' + tokenRun(3) + "]\n";
                    break;
                case 2:
                    bytes += ';' + tokenRun(4) + '\n';
                    break;
                case 3:
                    bytes += tokenRun(5);
                    break;
                default:
                    bytes += "k" + QByteArray::number(line) + tokenRun(2) + '=' + tokenRun(6)
                             + '\n';
                }
            }
        } else if (n % 10 == 9) {
            const int size = int(random.bounded(80));
            for (int i = 0; i < size; ++i)
                bytes.append(char(random.bounded(256)));
        } else {
            const int size = int(random.bounded(60));
            for (int i = 0; i < size; ++i) {
                const char *token = tokens[random.bounded(int(std::size(tokens)))];
                bytes.append(token);
                if (random.bounded(4) == 0)
                    bytes.append(char(0));
            }
        }
        inputs.append({QStringLiteral("random %1").arg(n), bytes});
    }
    return inputs;
}

// Random keys and values of every kind the toolkit writes.
QVariant iniRandomValue(QRandomGenerator &random)
{
    static const QString pieces[] = {
        QStringLiteral("a"),  QStringLiteral(" "),  QStringLiteral(";"),  QStringLiteral(","),
        QStringLiteral("="),  QStringLiteral("\""), QStringLiteral("\\"), QStringLiteral("@"),
        QStringLiteral("\n"), QStringLiteral("\t"), QStringLiteral("é"),  QStringLiteral("€"),
        QStringLiteral("1"),  QStringLiteral("f"),  QString(QChar(0)),    QStringLiteral("\x7f"),
        QStringLiteral("😀"), QStringLiteral("@ByteArray("), QStringLiteral(")")};
    const auto text = [&] {
        QString s;
        const int size = int(random.bounded(8));
        for (int i = 0; i < size; ++i)
            s += pieces[random.bounded(int(std::size(pieces)))];
        return s;
    };
    switch (random.bounded(11)) {
    case 0:
        return int(random.bounded(-1000, 1000));
    case 1:
        return random.bounded(2) == 0;
    case 2:
        return random.generateDouble() * 1e6;
    case 3:
        return QStringList{text(), text(), text()}.mid(0, int(random.bounded(4)));
    case 4:
        return QVariantList{text(), int(random.bounded(9))}.mid(0, int(random.bounded(3)));
    case 5: {
        QByteArray bytes;
        for (int i = int(random.bounded(6)); i > 0; --i)
            bytes.append(char(random.bounded(256)));
        return bytes;
    }
    case 6:
        return QRect(int(random.bounded(50)), -3, 7, int(random.bounded(9)));
    case 7:
        return QDateTime(QDate(2026, 1 + int(random.bounded(12)), 3), QTime(4, 5), Qt::UTC);
    case 8:
        return QVariantMap{{text(), text()}};
    default:
        return text();
    }
}

QString iniRandomKey(QRandomGenerator &random)
{
    static const QString pieces[] = {
        QStringLiteral("k"), QStringLiteral("/"), QStringLiteral("General"),
        QStringLiteral(" "), QStringLiteral("%"), QStringLiteral("é"), QStringLiteral("ключ"),
        QStringLiteral("_-."), QStringLiteral("\\"), QStringLiteral("="), QStringLiteral("9")};
    QString key;
    for (int i = 1 + int(random.bounded(5)); i > 0; --i)
        key += pieces[random.bounded(int(std::size(pieces)))];
    return key;
}

} // namespace

class TstIniText : public QObject
{
    Q_OBJECT

private slots:
    void readsWhatTheToolkitReads();
    void writesWhatTheToolkitWrites();
    void damagedFileKeepsItsKeysThroughASave();
    void noTemporaryFolderNeeded();
    void unreadFileIsNotWrittenOver_data();
    void unreadFileIsNotWrittenOver();
    void failedReadIsTriedAgainAtTheWrite_data();
    void failedReadIsTriedAgainAtTheWrite();
    void closingWritesNothing();

private:
    QTemporaryDir m_dir;
    int m_file = 0;
    QString freshFile(const QByteArray &bytes);
};

// A file name no settings object of this process has had: the toolkit keeps what it read of a
// name for later objects.
QString TstIniText::freshFile(const QByteArray &bytes)
{
    const QString path = m_dir.filePath(QStringLiteral("%1.ini").arg(++m_file));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return QString();
    return path;
}

void TstIniText::readsWhatTheToolkitReads()
{
    QList<IniInput> inputs = iniCorpus();
    inputs += iniRandomCorpus(4000);
    int damaged = 0;
    int keys = 0;
    int keysOfDamaged = 0;
    for (const IniInput &input : std::as_const(inputs)) {
        const QString path = freshFile(input.bytes);
        QVERIFY(!path.isEmpty());
        const QSettings toolkit(path, QSettings::IniFormat);
        const QSettings::SettingsMap expected = iniKeysOf(toolkit);
        const IniText::Parsed parsed = IniText::read(input.bytes);
        QVERIFY2(iniMapImage(iniAsLookedUp(parsed.keys)) == iniMapImage(expected),
                 qPrintable(input.name + u'\n' + iniReadable(iniAsLookedUp(parsed.keys))
                            + QStringLiteral("\nthe toolkit's:\n") + iniReadable(expected)));
        QVERIFY2(parsed.whole == (toolkit.status() == QSettings::NoError),
                 qPrintable(input.name));
        // The same through the registered format, as every settings object of the client reads.
        const auto whole = std::make_unique<SettingsFile>(freshFile(input.bytes));
        QVERIFY2(iniMapImage(iniKeysOf(*whole)) == iniMapImage(expected),
                 qPrintable(input.name + u'\n' + iniReadable(iniKeysOf(*whole))
                            + QStringLiteral("\nthe toolkit's:\n") + iniReadable(expected)));
        damaged += parsed.whole ? 0 : 1;
        keys += int(expected.size());
        // An all-or-nothing reader gave none of these.
        keysOfDamaged += parsed.whole ? 0 : int(expected.size());
    }
    qInfo("%lld inputs, %d damaged; %d keys read alike, %d of them from damaged inputs",
          qlonglong(inputs.size()), damaged, keys, keysOfDamaged);
    // The corpus reaches both branches.
    QVERIFY(damaged > 100);
    QVERIFY(damaged < inputs.size() - 100);
}

void TstIniText::writesWhatTheToolkitWrites()
{
    // The keys the toolkit read from each input, then random keys and values.
    QList<QSettings::SettingsMap> maps;
    for (const IniInput &input : iniCorpus() + iniRandomCorpus(500))
        maps.append(iniKeysOf(QSettings(freshFile(input.bytes), QSettings::IniFormat)));
    QRandomGenerator random(17122026);
    for (int n = 0; n < 1500; ++n) {
        QSettings::SettingsMap map;
        for (int i = int(random.bounded(12)); i > 0; --i)
            map.insert(iniRandomKey(random), iniRandomValue(random));
        maps.append(map);
    }
    for (const QSettings::SettingsMap &map : std::as_const(maps)) {
        const QString path = freshFile(QByteArray());
        QSettings::SettingsMap given;
        {
            QSettings toolkit(path, QSettings::IniFormat);
            for (auto it = map.cbegin(); it != map.cend(); ++it)
                toolkit.setValue(it.key(), it.value());
            toolkit.sync();
            QCOMPARE(toolkit.status(), QSettings::NoError);
        }
        // The keys as the toolkit hands them to a format: slashes made single ("/" gives the
        // empty key), a later key of the same name replacing an earlier one.
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (!it.key().isEmpty())
                given.insert(it.key().split(u'/', Qt::SkipEmptyParts).join(u'/'), it.value());
        }
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray expected = written.readAll();
        QCOMPARE(IniText::write(given), expected);
    }
}

namespace {
QByteArray iniOperatorText(int keys)
{
    QByteArray text = "[autoLogin]\nenabled=true\nusername=adm\n[operator]\n";
    for (int i = 0; i < keys - 2; ++i)
        text += "key" + QByteArray::number(i) + "=value " + QByteArray::number(i) + "\n";
    return text;
}

QByteArray iniBytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<not read>");
}
} // namespace

// A line the reader cannot parse costs that line, not the file: the next save keeps every other
// key (an all-or-nothing reader left the object empty, and the save wrote the new key alone).
void TstIniText::damagedFileKeepsItsKeysThroughASave()
{
    QByteArray text = iniOperatorText(100);
    text.insert(text.indexOf("key50="), "a line that is no key\n");
    const QString path = freshFile(text);
    {
        const auto ini = std::make_unique<SettingsFile>(path);
        QCOMPARE(ini->allKeys().size(), 100);
        QVERIFY(SettingsFile::lastRead(path).read);
        QVERIFY(!SettingsFile::lastRead(path).whole);
        ini->setValue(QStringLiteral("operator/new"), 1);
        QString why;
        QVERIFY2(ini->sync(&why), qPrintable(why));
    }
    const QSettings later(freshFile(iniBytesOf(path)), QSettings::IniFormat);
    QCOMPARE(later.allKeys().size(), 101);
    QCOMPARE(later.value(QStringLiteral("autoLogin/username")).toString(), QStringLiteral("adm"));
}

// The text is made and read in memory: a temporary folder that is missing (or full) changes
// nothing.
void TstIniText::noTemporaryFolderNeeded()
{
    const QByteArray savedTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", m_dir.filePath(QStringLiteral("no such folder")).toLocal8Bit());
    const QString path = freshFile(iniOperatorText(10));
    QString why;
    bool saved = false;
    qsizetype keys = 0;
    {
        const auto ini = std::make_unique<SettingsFile>(path);
        keys = ini->allKeys().size();
        ini->setValue(QStringLiteral("operator/new"), 1);
        saved = ini->sync(&why);
    }
    qputenv("TMPDIR", savedTmp);
    QCOMPARE(keys, qsizetype(10));
    QVERIFY2(saved, qPrintable(why));
    QCOMPARE(QSettings(freshFile(iniBytesOf(path)), QSettings::IniFormat).allKeys().size(), 11);
}

// The object's end writes nothing, pending changes or not: the end of the process is no
// place for a write that may be refused (the shutdown writes and says). The toolkit's object
// wrote as it went, from the exit handlers too.
void TstIniText::closingWritesNothing()
{
    const QByteArray text = iniOperatorText(10);
    const QString path = freshFile(text);
    {
        SettingsFile ini(path);
        ini.setValue(QStringLiteral("operator/new"), 1);
        QVERIFY(ini.pending());
    }
    QCOMPARE(iniBytesOf(path), text);
    SettingsFile ini(path);
    ini.setValue(QStringLiteral("operator/new"), 1);
    QString why;
    QVERIFY2(ini.sync(&why), qPrintable(why));
    QVERIFY(!ini.pending());
    QCOMPARE(SettingsFile(path).value(QStringLiteral("operator/new")).toInt(), 1);
}

void TstIniText::unreadFileIsNotWrittenOver_data()
{
    QTest::addColumn<int>("error");
    QTest::newRow("EIO") << EIO;
    QTest::newRow("ENOSPC") << ENOSPC;
    QTest::newRow("EFBIG") << EFBIG;
    QTest::newRow("EACCES") << EACCES;
}

// A read the drive refused says nothing of the file: it is told with the drive's reason, and no
// save puts the object's few keys in its place, at a sync or at the object's end.
void TstIniText::unreadFileIsNotWrittenOver()
{
    QFETCH(int, error);
    const QString reason = QString::fromLocal8Bit(std::strerror(error));
    const QByteArray text = iniOperatorText(100);
    const QString path = freshFile(text);
    {
        SettingsFile::setReadFaultForTests(error);
        const auto ini = std::make_unique<SettingsFile>(path);
        QCOMPARE(SettingsFile::lastRead(path).ioError, reason);
        QVERIFY(!SettingsFile::lastRead(path).read);
        ini->setValue(QStringLiteral("operator/new"), 1);
        QString why;
        // Tried again at the write, and refused again while the drive refuses the read.
        QVERIFY(!ini->sync(&why));
        QVERIFY2(why.contains(reason), qPrintable(why));
        QCOMPARE(iniBytesOf(path), text);
        ini->setValue(QStringLiteral("operator/other"), 2);
        SettingsFile::setReadFaultForTests(0);
    }
    // Its end wrote nothing either.
    QCOMPARE(iniBytesOf(path), text);
}

void TstIniText::failedReadIsTriedAgainAtTheWrite_data()
{
    QTest::addColumn<bool>("parses");
    QTest::newRow("the file parses") << true;
    QTest::newRow("the file does not parse") << false;
}

// A read the drive refused once (one EIO at start) is tried again before the next write: when
// it reads, the file's keys and every change of the session are written, none lost. A file that
// then does not parse is not written over (start-up would have set it aside): lines that are no
// keys are the operator's.
void TstIniText::failedReadIsTriedAgainAtTheWrite()
{
    QFETCH(bool, parses);
    QByteArray text = iniOperatorText(100);
    if (!parses)
        text += "a line that is no key\n";
    const QString path = freshFile(text);
    SettingsFile::setReadFaultForTests(EIO);
    SettingsFile ini(path);
    SettingsFile::setReadFaultForTests(0);
    QVERIFY(!SettingsFile::lastRead(path).read);
    ini.setValue(QStringLiteral("operator/new"), 1);
    ini.setValue(QStringLiteral("zone/added"), QStringLiteral("kept"));
    QString why;
    if (!parses) {
        QVERIFY(!ini.sync(&why));
        QVERIFY2(why.contains(QStringLiteral("does not parse")), qPrintable(why));
        QVERIFY(!ini.sync(&why));
        QCOMPARE(iniBytesOf(path), text);
        QVERIFY(ini.pending());
        return;
    }
    QVERIFY2(ini.sync(&why), qPrintable(why));
    QVERIFY(!ini.pending());
    QCOMPARE(ini.status(), QSettings::NoError);
    const SettingsFile again(path);
    QSettings::SettingsMap expected = SettingsFile::keysOf(text);
    QCOMPARE(expected.size(), 100);
    expected.insert(QStringLiteral("operator/new"), 1);
    expected.insert(QStringLiteral("zone/added"), QStringLiteral("kept"));
    const QStringList keys = again.allKeys();
    QCOMPARE(keys.size(), expected.size());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(again.value(it.key()).toString(), it.value().toString());
}

QTEST_GUILESS_MAIN(TstIniText)
#include "tst_initext.moc"
