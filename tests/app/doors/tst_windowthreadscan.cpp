// Every function in the sources that walks a record file, trims the heap or reads a log file
// whole states the window's thread rule (KVWindowThread::offWindowThread), so that the table of
// paths driven through the windows (tst_windowthread) sees it wherever it is called from.
#include "WindowThreadScan.h"

#include <QTemporaryDir>
#include <QtTest>

class TstWindowThreadScan : public QObject
{
    Q_OBJECT

private slots:
    void everyLongWorkStatesTheRule();
    void aMissingCallIsFound_data();
    void aMissingCallIsFound();
};

namespace {
QStringList sourceRoots(const QString &top)
{
    return {top + QStringLiteral("/src"), top + QStringLiteral("/adapter")};
}

// The scan's own findings that do not state the rule.
QStringList unstated(const QList<WindowThreadScan::Finding> &found)
{
    QStringList out;
    for (const WindowThreadScan::Finding &f : found) {
        if (!f.states)
            out << f.where + QStringLiteral(" (") + f.work + QLatin1Char(')');
    }
    return out;
}

QStringList places(const QList<WindowThreadScan::Finding> &found)
{
    QStringList out;
    for (const WindowThreadScan::Finding &f : found)
        out << f.where;
    return out;
}
} // namespace

void TstWindowThreadScan::everyLongWorkStatesTheRule()
{
    const QList<WindowThreadScan::Finding> found =
        WindowThreadScan::scan(sourceRoots(QStringLiteral(VEXA_SOURCE_DIR)));
    const QStringList where = places(found);
    for (const WindowThreadScan::Finding &f : found)
        qInfo("%s: %s", qPrintable(f.where), qPrintable(f.work));
    // The scan sees the work it is there for: one place of each kind, at least.
    for (const char *known : {"KVRecordReader::lastFrameUs", "KVRecordFile::probe",
                              "StartupHeap::giveBack", "StartupHeap::settle",
                              "LogTextRead::decodeGbk"}) {
        QVERIFY2(!where.filter(QLatin1String(known)).isEmpty(),
                 qPrintable(QLatin1String(known) + QStringLiteral(" not found in: ")
                            + where.join(QStringLiteral(", "))));
    }
    const QStringList missing = unstated(found);
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));
}

void TstWindowThreadScan::aMissingCallIsFound_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("planted");
    QTest::addColumn<QString>("unit");
    // A call taken out of a function that has one.
    QTest::newRow("record walk") << QStringLiteral("adapter/media/playback/KVRecordReader.cpp")
                                 << QString() << QStringLiteral("KVRecordReader::lastFrameUs");
    QTest::newRow("heap trim") << QStringLiteral("src/common/StartupHeap.cpp") << QString()
                               << QStringLiteral("StartupHeap::giveBack");
    QTest::newRow("log read") << QStringLiteral("src/mainwindow/viewers/LogTextRead.cpp")
                              << QString() << QStringLiteral("LogTextRead::decodeGbk");
    // A new function without one.
    QTest::newRow("new trim")
        << QStringLiteral("src/common/StartupHeap.cpp")
        << QStringLiteral("\nnamespace Tidy {\nvoid tidy()\n{\n    malloc_trim(0);\n}\n}\n")
        << QStringLiteral("tidy");
    QTest::newRow("new record walk")
        << QStringLiteral("adapter/media/playback/KVRecordReader.cpp")
        << QStringLiteral("\nint count(const QString &p)\n{\n    KVRecordReader r;\n"
                          "    r.open(p);\n    KVMediaPacket k;\n    int n = 0;\n"
                          "    while (r.next(&k)) // offWindowThread() said in words only\n"
                          "        ++n;\n    return n;\n}\n")
        << QStringLiteral("count");
}

// The scan fails a scratch copy of the sources where one function lacks its call.
void TstWindowThreadScan::aMissingCallIsFound()
{
    QFETCH(QString, file);
    QFETCH(QString, planted);
    QFETCH(QString, unit);
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString from = QStringLiteral(VEXA_SOURCE_DIR "/") + file;
    const QString to = scratch.filePath(file);
    QVERIFY(QDir().mkpath(QFileInfo(to).absolutePath()));
    QFile source(from);
    QVERIFY(source.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(source.readAll());
    // The copy as it stands passes.
    {
        QFile out(to);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(text.toUtf8());
    }
    QVERIFY(unstated(WindowThreadScan::scan(sourceRoots(scratch.path()))).isEmpty());
    if (planted.isEmpty()) {
        // The unit's own call goes: the first one after the unit's name.
        const qsizetype at = text.indexOf(unit + QLatin1Char('('));
        QVERIFY(at >= 0);
        const QRegularExpression call(
            QStringLiteral("KVWindowThread::offWindowThread\\(\"[^\"]*\"\\);"));
        const QRegularExpressionMatch m = call.match(text, at);
        QVERIFY(m.hasMatch());
        text.remove(m.capturedStart(), m.capturedLength());
    } else {
        text += planted;
    }
    {
        QFile out(to);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(text.toUtf8());
    }
    const QStringList missing = unstated(WindowThreadScan::scan(sourceRoots(scratch.path())));
    QCOMPARE(missing.size(), 1);
    QVERIFY2(missing.first().contains(QStringLiteral(": ") + unit + QStringLiteral(" (")),
             qPrintable(missing.first()));
}

QTEST_MAIN(TstWindowThreadScan)
#include "tst_windowthreadscan.moc"
