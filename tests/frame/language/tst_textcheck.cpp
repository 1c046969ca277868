// The shared test main's check: a text without words fails the test function that looked it up,
// and one looked up outside any test function fails the program. The cases run in a child of
// this program, so their failures are what the parent looks at.
#include "LanguageTable.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const char kChildCase[] = "VEXA_TEXTCHECK_CASE";

// The child's test: one function that looks up a text without words, one that does not.
class TextCheckChild : public QObject
{
    Q_OBJECT

private slots:
    void looksUpAnEmptyText() { QCOMPARE(getText(1), QString()); }
    void looksUpWordedTexts() { QCOMPARE(getText(0), QStringLiteral("a")); }
};

bool loadGappedTable(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("gap.xml"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write("<r><string>a</string><string></string></r>");
    f.close();
    loadLanguage(path);
    return getText(0) == QLatin1String("a");
}

} // namespace

class tst_TextCheck : public QObject
{
    Q_OBJECT

private slots:
    void textWithoutWordsFailsTheTest_data()
    {
        QTest::addColumn<QString>("childCase");
        QTest::addColumn<QString>("failure");
        QTest::newRow("inside a test function")
            << "inside" << "FAIL!  : TextCheckChild::looksUpAnEmptyText()";
        QTest::newRow("before the run") << "before" << "FAIL!  : language text without words: 1";
    }

    void textWithoutWordsFailsTheTest()
    {
        QFETCH(QString, childCase);
        QFETCH(QString, failure);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kChildCase), childCase);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        const QString output = QString::fromUtf8(child.readAll());
        QVERIFY2(child.exitCode() != 0, qPrintable(output));
        QVERIFY2(output.contains(failure), qPrintable(output));
        QVERIFY2(output.contains(QLatin1String("language text without words: 1")),
                 qPrintable(output));
        // Only the function that looked the text up fails.
        const QLatin1String otherPasses("PASS   : TextCheckChild::looksUpWordedTexts()");
        if (childCase == QLatin1String("inside"))
            QVERIFY2(output.contains(otherPasses), qPrintable(output));
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray childCase = qgetenv(kChildCase);
    if (childCase.isEmpty()) {
        tst_TextCheck test;
        return QTest::qExec(&test, argc, argv);
    }
    QTemporaryDir dir;
    if (!loadGappedTable(dir))
        return 3;
    if (childCase == "before")
        (void)getText(1);
    TextCheckChild test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_textcheck.moc"
