#include "AppStartup.h"
#include "Dialog_Base.h"
#include "Widget_Account_AddSupper.h"

#include "WholeRunFixture.h"

#include <QCoreApplication>
#include <QSysInfo>

#include <cstdio>

namespace {
// One case a process (start-up runs once): VEXA_OLD_LOCK is "foreign" or "live".
bool LIVE = false;
} // namespace

// The lock file an earlier version left beside the settings: it names another computer (a home
// shared between computers), or this computer and a process that runs (this very one, as after
// a crash whose number came round again). It is no lock: start-up neither asks nor refuses and
// goes on to its first dialog, and the file is left as it was.
class TstAppOldLock : public QObject
{
    Q_OBJECT

private slots:
    void anOldLockFileIsNotTrusted();
};

void TstAppOldLock::anOldLockFileIsNotTrusted()
{
    const QString prog = wholerun::dir->filePath(QStringLiteral("prog"));
    QVERIFY(wholerun::makeProgramDir(prog));
    const QString program = QFileInfo(QString::fromLocal8Bit(wholerun::argv[0])).fileName();
    const QString lock = QDir(wholerun::settingsFolder()).filePath(program + ".lock");
    QVERIFY(QDir().mkpath(wholerun::settingsFolder()));
    const QByteArray old = LIVE ? QByteArray::number(QCoreApplication::applicationPid()) + "\n"
                                      + program.toUtf8() + "\n"
                                      + QSysInfo::machineHostName().toUtf8() + "\n"
                                : QByteArray("4242\nvexa\nother-workstation\n");
    {
        QFile f(lock);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(old);
    }

    QStringList asked;
    QStringList told;
    QString shown;
    AppStartup startup(wholerun::argc, wholerun::argv, prog);
    startup.setQuestionRunner([&](const QString &text) {
        asked << text;
        return false;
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
    QVERIFY2(asked.isEmpty(), qPrintable(asked.join(u'\n')));
    QVERIFY2(told.isEmpty(), qPrintable(told.join(u'\n')));
    QCOMPARE(shown, QStringLiteral("registration"));
    QCOMPARE(wholerun::fileBytes(lock), old);
    QCOMPARE(startup.endEarly(code), 0);
}

int main(int argc, char **argv)
{
    const QByteArray which = qgetenv("VEXA_OLD_LOCK");
    LIVE = which == "live";
    if (!LIVE && which != "foreign") {
        std::fprintf(stderr, "VEXA_OLD_LOCK must be foreign or live\n");
        return 2;
    }
    return wholerun::runInThrowAwayHome<TstAppOldLock>(argc, argv);
}

#include "tst_app_oldlock.moc"
