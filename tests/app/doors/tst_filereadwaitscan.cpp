// Every wait for a file read says whether its window outlived it (FileReadProgress::run), and
// every caller uses the answer: the wait serves the window's events, so a page closed meanwhile
// is deleted inside it, and a caller that drops the answer goes on with what is gone. A scan of
// the sources finds each call whose answer is dropped, in every form the language offers.
#include "WindowThreadScan.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QtTest>

namespace {

// The calls in `text` whose answer is dropped, as "file:line": one that starts a statement
// (after a block, a statement, a label or a control's head), one cast to void, one handed to
// std::ignore.
QStringList droppedWaits(const QString &file, const QString &text)
{
    static const QRegularExpression call(QStringLiteral("FileReadProgress\\s*::\\s*run\\s*\\("));
    static const QRegularExpression dropped(QStringLiteral(
        "(?:[;{}:)]|\\belse|\\bdo|static_cast\\s*<\\s*void\\s*>\\s*\\(|"
        "\\bignore\\s*=)\\s*$"));
    const QString code = WindowThreadScan::blanked(text);
    QStringList found;
    QRegularExpressionMatchIterator it = call.globalMatch(code);
    while (it.hasNext()) {
        const qsizetype at = it.next().capturedStart();
        // What stands before the call in its statement, up to 200 characters back.
        const QString before = code.mid(qMax<qsizetype>(0, at - 200), qMin<qsizetype>(at, 200));
        if (dropped.match(before).hasMatch() || at == 0)
            found << file + QLatin1Char(':') + QString::number(code.left(at).count('\n') + 1);
    }
    return found;
}

QStringList droppedInTree(const QString &top)
{
    QStringList found;
    for (const QString &root : {top + QStringLiteral("/src"), top + QStringLiteral("/adapter")}) {
        QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            if (f.open(QIODevice::ReadOnly))
                found << droppedWaits(path, QString::fromUtf8(f.readAll()));
        }
    }
    return found;
}

} // namespace

class TstFileReadWaitScan : public QObject
{
    Q_OBJECT

private slots:
    void everyWaitsAnswerIsUsed();
    void aDroppedAnswerIsFound_data();
    void aDroppedAnswerIsFound();
};

void TstFileReadWaitScan::everyWaitsAnswerIsUsed()
{
    const QStringList dropped = droppedInTree(QStringLiteral(VEXA_SOURCE_DIR));
    QVERIFY2(dropped.isEmpty(), qPrintable(dropped.join(QLatin1Char('\n'))));
}

void TstFileReadWaitScan::aDroppedAnswerIsFound_data()
{
    QTest::addColumn<QString>("planted");
    QTest::addColumn<bool>("found");
    const QString call = QStringLiteral("FileReadProgress::run(reader, label, this)");
    QTest::newRow("a statement") << QStringLiteral("{\n    %1;\n}").arg(call) << true;
    QTest::newRow("after a statement") << QStringLiteral("x = 1; %1;").arg(call) << true;
    QTest::newRow("spaced") << QStringLiteral("{ FileReadProgress :: run (r, l, p); }") << true;
    QTest::newRow("cast to void") << QStringLiteral("(void)%1;").arg(call) << true;
    QTest::newRow("cast to void, spaced") << QStringLiteral("( void ) %1;").arg(call) << true;
    QTest::newRow("static_cast") << QStringLiteral("static_cast<void>(%1);").arg(call) << true;
    QTest::newRow("std::ignore") << QStringLiteral("std::ignore = %1;").arg(call) << true;
    QTest::newRow("a control's body") << QStringLiteral("if (x)\n    %1;").arg(call) << true;
    QTest::newRow("else") << QStringLiteral("else %1;").arg(call) << true;
    QTest::newRow("a label") << QStringLiteral("case 1: %1;").arg(call) << true;
    QTest::newRow("the file's start") << call + QLatin1Char(';') << true;
    QTest::newRow("used by if") << QStringLiteral("if (!%1)\n    return;").arg(call) << false;
    QTest::newRow("kept") << QStringLiteral("const bool alive = %1;").arg(call) << false;
    QTest::newRow("returned") << QStringLiteral("return %1;").arg(call) << false;
    QTest::newRow("in a comment") << QStringLiteral("// %1;\nx();").arg(call) << false;
    QTest::newRow("in words") << QStringLiteral("say(\"; %1\");").arg(call) << false;
}

// Each form of a dropped answer planted in a scratch copy of the sources is found there, and
// the forms that use it are not.
void TstFileReadWaitScan::aDroppedAnswerIsFound()
{
    QFETCH(QString, planted);
    QFETCH(bool, found);
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString file = scratch.filePath(QStringLiteral("src/widgets/Planted.cpp"));
    QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(planted.toUtf8());
    out.close();
    QCOMPARE(!droppedInTree(scratch.path()).isEmpty(), found);
}

QTEST_GUILESS_MAIN(TstFileReadWaitScan)
#include "tst_filereadwaitscan.moc"
