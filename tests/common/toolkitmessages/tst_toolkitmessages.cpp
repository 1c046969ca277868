#include "ToolkitMessages.h"
#include "VexaLog.h"

#include <QLoggingCategory>
#include <QtTest>

namespace {

struct Seen
{
    QtMsgType type;
    QByteArray category;
    QString message;
};

// What reaches the handler below the routing: kept, and passed on.
QList<Seen> g_seen;
QtMessageHandler g_below = nullptr;

void keep(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    g_seen.append({type, QByteArray(context.category), message});
    g_below(type, context, message);
}

} // namespace

class tst_ToolkitMessages : public QObject
{
    Q_OBJECT

private slots:
    void soundServerLinesAreRoutedAndTheRestPasses();
};

void tst_ToolkitMessages::soundServerLinesAreRoutedAndTheRestPasses()
{
    g_below = qInstallMessageHandler(&keep);
    ToolkitMessages::install();
    ToolkitMessages::install(); // a second start-up in the process adds nothing
    const auto rules = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
    const QString line = QStringLiteral("PulseAudioService: pa_context_connect() failed");

    // By default the toolkit's line goes nowhere.
    qWarning("PulseAudioService: pa_context_connect() failed");
    QVERIFY(g_seen.isEmpty());

    // Asked for, it comes as a trace of its own category.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.multimedia.soundserver.debug=true"));
    qWarning("PulseAudioService: pa_context_connect() failed");
    QCOMPARE(g_seen.size(), 1);
    QCOMPARE(g_seen.at(0).type, QtDebugMsg);
    QCOMPARE(g_seen.at(0).category, QByteArray("qt.multimedia.soundserver"));
    QCOMPARE(g_seen.at(0).message, line);
    QLoggingCategory::setFilterRules(QString());

    // Every other message passes as it came: other bare warnings, a line of the same words in
    // one of the client's categories, and a critical one.
    g_seen.clear();
    QTest::ignoreMessage(QtWarningMsg, "a warning of the client");
    qWarning("a warning of the client");
    QTest::ignoreMessage(QtWarningMsg, qPrintable(line));
    qCWarning(lcCommon).noquote() << line;
    QTest::ignoreMessage(QtCriticalMsg, "PulseAudioService: out of memory");
    qCritical("PulseAudioService: out of memory");
    QCOMPARE(g_seen.size(), 3);
    QCOMPARE(g_seen.at(0).type, QtWarningMsg);
    QCOMPARE(g_seen.at(0).category, QByteArray("default"));
    QCOMPARE(g_seen.at(1).type, QtWarningMsg);
    QCOMPARE(g_seen.at(1).category, QByteArray("vexa.common"));
    QCOMPARE(g_seen.at(1).message, line);
    QCOMPARE(g_seen.at(2).type, QtCriticalMsg);
}

QTEST_GUILESS_MAIN(tst_ToolkitMessages)
#include "tst_toolkitmessages.moc"
