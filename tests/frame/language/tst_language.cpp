#include "FifoGuard.h"
#include "LanguageTable.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

class tst_Language : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_tmp.isValid()); }
    void cleanup() { unloadLanguage(); }
    void nestedElementsInDocumentOrder();
    void boundsOfTheTable_data();
    void boundsOfTheTable();
    void unusableFiles_data();
    void unusableFiles();
    void malformedKeepsTextsBeforeTheError();
    void lookupsWithoutTable();
    void englishFileHasEveryId();
    void oversizedAndSpecialFilesAreRefused();
    void fifoDoesNotHoldTheStart();

private:
    QString write(const QString &name, const QByteArray &content);
    QTemporaryDir m_tmp;
};

QString tst_Language::write(const QString &name, const QByteArray &content)
{
    const QString path = m_tmp.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    f.write(content);
    return path;
}

void tst_Language::nestedElementsInDocumentOrder()
{
    loadLanguage(write("nested.xml",
                       "<root><string>zero</string><group a=\"1\"><string>one</string>"
                       "<deeper><string>two &amp; more</string></deeper></group>"
                       "<other>not a text</other><string></string>"
                       "<string> padded </string><String>wrong case</String></root>"));
    QCOMPARE(getText(0), QStringLiteral("zero"));
    QCOMPARE(getText(1), QStringLiteral("one"));
    QCOMPARE(getText(2), QStringLiteral("two & more"));
    // An empty element keeps its position; the next text's id is one higher.
    QCOMPARE(getText(3), QString());
    QCOMPARE(getText(4), QStringLiteral(" padded "));
    QCOMPARE(getText(5), QString());
}

void tst_Language::boundsOfTheTable_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("expected");
    QTest::newRow("first") << 0 << "t0";
    QTest::newRow("last") << 9 << "t9";
    QTest::newRow("one past the end") << 10 << "";
    QTest::newRow("negative") << -1 << "";
    QTest::newRow("far out") << 2153 << "";
}

void tst_Language::boundsOfTheTable()
{
    QFETCH(int, id);
    QFETCH(QString, expected);
    QByteArray xml = "<r>";
    for (int i = 0; i < 10; ++i)
        xml += "<string>t" + QByteArray::number(i) + "</string>";
    loadLanguage(write("ten.xml", xml + "</r>"));
    QCOMPARE(getText(id), expected);
}

void tst_Language::unusableFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("missing") << m_tmp.filePath("absent.xml");
    QTest::newRow("folder") << m_tmp.path();
    QTest::newRow("not xml") << write("binary.xml", QByteArray("\x00\x01\xff\xfe", 4));
}

void tst_Language::unusableFiles()
{
    QFETCH(QString, path);
    loadLanguage(path);
    QCOMPARE(getText(0), QString());
}

void tst_Language::malformedKeepsTextsBeforeTheError()
{
    loadLanguage(write("broken.xml", "<r><string>a</string><string>b</string><string>c</r>"));
    QCOMPARE(getText(0), QStringLiteral("a"));
    QCOMPARE(getText(1), QStringLiteral("b"));
    QCOMPARE(getText(2), QString());

    LanguageTable table;
    table.parse(m_tmp.filePath("broken.xml"));
    QCOMPARE(table.count(), 2);
    table.clear();
    QCOMPARE(table.count(), 0);
    QCOMPARE(table.text(0), QString());
}

void tst_Language::lookupsWithoutTable()
{
    QCOMPARE(getText(0), QString());
    loadLanguage(write("one.xml", "<r><string>x</string></r>"));
    QCOMPARE(getText(0), QStringLiteral("x"));
    unloadLanguage();
    QCOMPARE(getText(0), QString());
    unloadLanguage(); // a second unload finds nothing to free
}

void tst_Language::englishFileHasEveryId()
{
    const QString path = QStringLiteral(VEXA_PROGRAM_DIR "/Language/ENU.xml");
    LanguageTable table;
    table.parse(path);
    QVERIFY2(table.count() >= 2154, qPrintable(QString::number(table.count())));

    // The id attributes only mirror the positions, but a line moved by hand would shift every
    // later text: they must agree.
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QXmlStreamReader reader(&f);
    int position = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("string")) {
            const auto id = reader.attributes().value(QLatin1String("id"));
            if (!id.isEmpty())
                QCOMPARE(id.toInt(), position);
            ++position;
        }
    }
    QVERIFY(!reader.hasError());
    QVERIFY(!table.text(884).isEmpty());
    QVERIFY(!table.text(885).isEmpty());
}

void tst_Language::oversizedAndSpecialFilesAreRefused()
{
    // A well-formed file of 10 MB: refused before it is read, not parsed for seconds.
    const QString big = m_tmp.filePath(QStringLiteral("big.xml"));
    {
        QFile f(big);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<language>");
        const QByteArray entry = "<string>" + QByteArray(1000, 'x') + "</string>";
        while (f.size() < 10 * 1024 * 1024)
            f.write(entry);
        f.write("</language>");
    }
    for (const QString &path : {big, QStringLiteral("/dev/zero")}) {
        LanguageTable table;
        table.parse(path);
        QCOMPARE(table.count(), 0);
    }
}

void tst_Language::fifoDoesNotHoldTheStart()
{
    // A FIFO in the language file's place: a plain open waits for a writer for ever.
    const QString fifo = m_tmp.filePath(QStringLiteral("fifo.xml"));
    QVERIFY(FifoGuard::make(fifo));
    QVERIFY(FifoGuard::finishesWithin(5000, fifo, [&fifo] { loadLanguage(fifo); }));
    QCOMPARE(getText(0), QString());
}

QTEST_GUILESS_MAIN(tst_Language)
#include "tst_language.moc"
