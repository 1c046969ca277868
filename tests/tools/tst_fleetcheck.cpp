#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The fleet file checker as an operator runs it in a terminal.
class TstFleetCheck : public QObject
{
    Q_OBJECT

private slots:
    void textsOfTheFileArePrintedEscaped();
    void aPortOutOfRangeRefusesTheFile();

private:
    // Runs the checker on a file with that content: its exit status and both outputs.
    int check(const QByteArray &content, QByteArray *out, QByteArray *err);
    QTemporaryDir m_dir;
};

int TstFleetCheck::check(const QByteArray &content, QByteArray *out, QByteArray *err)
{
    const QString path = m_dir.filePath(QStringLiteral("fleet.json"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) < 0)
        return -1;
    f.close();
    QProcess p;
    p.start(QStringLiteral(VEXA_FLEET_TOOL), {path});
    if (!p.waitForFinished(60000))
        return -1;
    *out = p.readAllStandardOutput();
    *err = p.readAllStandardError();
    return p.exitCode();
}

void TstFleetCheck::textsOfTheFileArePrintedEscaped()
{
    // A name that would clear the terminal and retitle its window, and a script line naming
    // a device that is not there with a right-to-left override.
    const QByteArray content = "{\"devices\": [{\"name\": \"Lab\\u001b[2J\\u001b]0;owned\\u0007\","
                               " \"model\": \"ipc\", \"address\": \"10.0.0.5\\r\"}],"
                               " \"scripts\": [\"Ghost\\u202e: motion\"]}";
    QByteArray out, err;
    QCOMPARE(check(content, &out, &err), 2);
    const QByteArray all = out + err;
    for (char c = 0; c < 32; ++c) {
        if (c != '\n')
            QVERIFY2(!all.contains(c), qPrintable(QString::number(int(c))));
    }
    QVERIFY(!all.contains("\xe2\x80\xae"));
    QVERIFY2(out.contains("Lab\\u001b[2J\\u001b]0;owned\\u0007"), out.constData());
    QVERIFY2(out.contains("10.0.0.5\\u000d"), out.constData());
    QVERIFY2(err.contains("Ghost\\u202e"), err.constData());
}

void TstFleetCheck::aPortOutOfRangeRefusesTheFile()
{
    QByteArray out, err;
    for (const char *port : {"1e20", "70000", "0", "80.5"}) {
        QCOMPARE(check("{\"devices\": [{\"name\": \"Lab\", \"model\": \"ipc\","
                       " \"address\": \"10.0.0.5\", \"port\": " + QByteArray(port) + "}]}",
                       &out, &err),
                 1);
        QVERIFY2(err.contains("port from 1 to 65535"), err.constData());
    }
    QCOMPARE(check("{\"devices\": [{\"name\": \"Lab\", \"model\": \"ipc\","
                   " \"address\": \"10.0.0.5\", \"port\": 65535}]}",
                   &out, &err),
             0);
    QVERIFY(out.contains("10.0.0.5:65535"));
}

QTEST_GUILESS_MAIN(TstFleetCheck)
#include "tst_fleetcheck.moc"
