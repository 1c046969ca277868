#include "FifoGuard.h"
#include "BlankTexts.h"
#include "LanguageTable.h"

#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Takes the warnings of texts without words while it lives (so the test support's check does
// not count them as faults) and keeps their ids; every other message passes on.
class NoWordsWarnings
{
public:
    NoWordsWarnings()
    {
        s_ids.clear();
        s_previous = qInstallMessageHandler(&NoWordsWarnings::take);
    }
    ~NoWordsWarnings() { qInstallMessageHandler(s_previous); }
    QList<int> ids() const { return s_ids; }

private:
    static void take(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        const QString marker = QLatin1String(LanguageTexts::kNoWordsWarning);
        if (type == QtWarningMsg && QByteArray(context.category) == "vexa.frame"
            && message.startsWith(marker)) {
            s_ids.append(message.mid(marker.size()).trimmed().toInt());
            return;
        }
        s_previous(type, context, message);
    }
    static inline QtMessageHandler s_previous = nullptr;
    static inline QList<int> s_ids;
};

} // namespace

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
    void deepNestingStopsTheReadingKeepingTheTextsBefore_data();
    void deepNestingStopsTheReadingKeepingTheTextsBefore();
    void lookupsWithoutTable();
    void englishFileHasEveryId();
    void textWithoutWordsIsWarnedOncePerId();
    void blankTextsAreNotWarned();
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
    NoWordsWarnings warnings;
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
    QCOMPARE(warnings.ids(), QList<int>({3, 5}));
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
    NoWordsWarnings warnings;
    QCOMPARE(getText(id), expected);
    // An id the table does not hold is a text without words too.
    QCOMPARE(warnings.ids(), expected.isEmpty() ? QList<int>{id} : QList<int>{});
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
    NoWordsWarnings warnings;
    loadLanguage(path);
    QCOMPARE(getText(0), QString());
    // The file was reported as it was read; a line for every id after it would bury that one.
    QVERIFY(warnings.ids().isEmpty());
}

void tst_Language::malformedKeepsTextsBeforeTheError()
{
    loadLanguage(write("broken.xml", "<r><string>a</string><string>b</string><string>c</r>"));
    QCOMPARE(getText(0), QStringLiteral("a"));
    QCOMPARE(getText(1), QStringLiteral("b"));
    NoWordsWarnings warnings;
    QCOMPARE(getText(2), QString());
    QCOMPARE(warnings.ids(), QList<int>{2});

    LanguageTable table;
    table.parse(m_tmp.filePath("broken.xml"));
    QCOMPARE(table.count(), 2);
    table.clear();
    QCOMPARE(table.count(), 0);
    QCOMPARE(table.text(0), QString());
}

void tst_Language::deepNestingStopsTheReadingKeepingTheTextsBefore_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QStringList>("texts");
    // 100,000 nested elements, about 700 KB: well inside the size limit.
    const QByteArray open = QByteArray("<b>").repeated(100000);
    const QByteArray close = QByteArray("</b>").repeated(100000);
    QTest::newRow("inside a text")
        << "<r><string>a</string><string>" + open + "x" + close + "</string></r>"
        << QStringList{"a"};
    QTest::newRow("between texts")
        << "<r><string>a</string>" + open + "<string>b</string>" + close + "</r>"
        << QStringList{"a"};
    // Nesting within the limit is read as always.
    const QByteArray some = QByteArray("<b>").repeated(LanguageTable::kMaxDepth - 3);
    const QByteArray someClose = QByteArray("</b>").repeated(LanguageTable::kMaxDepth - 3);
    QTest::newRow("deep but within the limit")
        << "<r><string>a</string><string>" + some + "y" + someClose + "</string></r>"
        << QStringList{"a", "y"};
}

void tst_Language::deepNestingStopsTheReadingKeepingTheTextsBefore()
{
    QFETCH(QByteArray, xml);
    QFETCH(QStringList, texts);
    LanguageTable table;
    table.parse(write("deep.xml", xml));
    QCOMPARE(table.count(), int(texts.size()));
    for (int i = 0; i < texts.size(); ++i)
        QCOMPARE(table.text(i), texts.at(i));
}

void tst_Language::lookupsWithoutTable()
{
    NoWordsWarnings warnings;
    QCOMPARE(getText(0), QString());
    loadLanguage(write("one.xml", "<r><string>x</string></r>"));
    QCOMPARE(getText(0), QStringLiteral("x"));
    unloadLanguage();
    QCOMPARE(getText(0), QString());
    unloadLanguage(); // a second unload finds nothing to free
    QVERIFY(warnings.ids().isEmpty());
}

void tst_Language::textWithoutWordsIsWarnedOncePerId()
{
    const QString path = write("gaps.xml", "<r><string>a</string><string></string></r>");
    loadLanguage(path);
    NoWordsWarnings warnings;
    for (int round = 0; round < 3; ++round) {
        QCOMPARE(getText(1), QString());
        QCOMPARE(getText(7), QString());
        QCOMPARE(getText(0), QStringLiteral("a"));
    }
    QCOMPARE(warnings.ids(), QList<int>({1, 7}));
    // A table loaded again is checked again.
    loadLanguage(path);
    QCOMPARE(getText(1), QString());
    QCOMPARE(warnings.ids(), QList<int>({1, 7, 1}));
}

void tst_Language::blankTextsAreNotWarned()
{
    // Every entry the client lists has its reason and is empty in the English file (a worded
    // one would not need its entry), and looking it up warns of nothing.
    loadLanguage(QStringLiteral(VEXA_PROGRAM_DIR "/Language/ENU.xml"));
    {
        NoWordsWarnings warnings;
        QSet<int> seen;
        for (const BlankText &b : BlankTexts::all()) {
            QVERIFY2(qstrlen(b.reason) > 0, qPrintable(QString::number(b.id)));
            QVERIFY2(!seen.contains(b.id), qPrintable(QString::number(b.id)));
            seen.insert(b.id);
            QVERIFY(BlankTexts::contains(b.id));
            QVERIFY2(getText(b.id).isEmpty(), qPrintable(QString::number(b.id)));
        }
        QVERIFY(warnings.ids().isEmpty());
    }

    // Whatever the client lists today, a listed id stays quiet where an unlisted one beside
    // it, as empty, is warned: in a file, past its end, and after the table is loaded again.
    const QList<BlankText> own = BlankTexts::install({{1, "left empty by the test"},
                                                      {9, "beyond the test's file"}});
    const auto restore = qScopeGuard([&own] { BlankTexts::install(own); });
    QVERIFY(BlankTexts::contains(1));
    QVERIFY(!BlankTexts::contains(2));
    const QString path = write("blank.xml", "<r><string>a</string><string></string>"
                                            "<string></string></r>");
    loadLanguage(path);
    NoWordsWarnings warnings;
    for (int id : {1, 2, 9, 10})
        QCOMPARE(getText(id), QString());
    loadLanguage(path);
    QCOMPARE(getText(1), QString());
    QCOMPARE(getText(2), QString());
    QCOMPARE(warnings.ids(), QList<int>({2, 10, 2}));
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
