#include "AppStartup.h"
#include "CSingleApp.h"
#include "Dialog_Base.h"
#include "Widget_Account_AddSupper.h"

#include "WholeRunFixture.h"

#include <QCoreApplication>

#include <cstdio>

namespace {
// One case a process (start-up runs once): VEXA_ANSWER is "take" or "keep".
bool TAKE_OVER = false;
} // namespace

// A home folder shared between computers: the profile's lock was written by a client on
// another computer that ended without closing. Such a lock is never found stale by itself; the
// operator is asked, and only an answer to take it over starts this client.
class TstAppForeignLock : public QObject
{
    Q_OBJECT

private slots:
    void theOperatorDecidesOverAnotherComputersLock();
};

void TstAppForeignLock::theOperatorDecidesOverAnotherComputersLock()
{
    const QString prog = wholerun::dir->filePath(QStringLiteral("prog"));
    QVERIFY(wholerun::makeProgramDir(prog));
    const QString program = QFileInfo(QString::fromLocal8Bit(wholerun::argv[0])).fileName();
    const QString lock = CSingleApp::lockFileName(wholerun::settingsFolder(), program);
    QVERIFY(QDir().mkpath(wholerun::settingsFolder()));
    const QByteArray foreign = "4242\nvexa\nother-workstation\n";
    {
        QFile f(lock);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(foreign);
    }

    QStringList asked;
    QStringList told;
    QString shown;
    AppStartup startup(wholerun::argc, wholerun::argv, prog);
    startup.setQuestionRunner([&](const QString &text) {
        asked << text;
        return TAKE_OVER;
    });
    startup.setNoticeRunner([&](const QString &text) { told << text; });
    startup.setDialogRunner([&](Dialog_Base &dialog) {
        if (dialog.findChild<Widget_Account_AddSupper *>())
            shown = QStringLiteral("registration");
        QMetaObject::invokeMethod(&dialog, "reject", Qt::QueuedConnection);
        return dialog.exec();
    });
    int code = 99;
    QVERIFY(!startup.startUp(&code));
    QCOMPARE(code, 0);
    // Asked once, naming the other computer, its process and the lock.
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked.first().contains(QStringLiteral("other-workstation"))
                 && asked.first().contains(QStringLiteral("4242"))
                 && asked.first().contains(QDir::toNativeSeparators(lock)),
             qPrintable(asked.first()));
    QVERIFY(told.isEmpty());
    const QByteArray now = wholerun::fileBytes(lock);
    if (TAKE_OVER) {
        // Start-up went on to its first dialog, holding the lock itself.
        QCOMPARE(shown, QStringLiteral("registration"));
        QVERIFY2(now.startsWith(QByteArray::number(QCoreApplication::applicationPid()) + '\n'),
                 now.constData());
    } else {
        QVERIFY(shown.isEmpty());
        QCOMPARE(now, foreign);
    }
    QCOMPARE(startup.endEarly(code), 0);
}

int main(int argc, char **argv)
{
    const QByteArray answer = qgetenv("VEXA_ANSWER");
    TAKE_OVER = answer == "take";
    if (!TAKE_OVER && answer != "keep") {
        std::fprintf(stderr, "VEXA_ANSWER must be take or keep\n");
        return 2;
    }
    return wholerun::runInThrowAwayHome<TstAppForeignLock>(argc, argv);
}

#include "tst_app_foreignlock.moc"
