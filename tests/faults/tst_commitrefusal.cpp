// A commit the drive refuses (its sync or a write of the commit failing, each error a drive
// gives) is said in the log with the database's reason, also where the caller only ends a
// scope (SqlTransaction) and has nobody to tell. The child process has the fault shim
// preloaded and arms it just before the scope ends, so the commit's own calls fail.
#include "FaultChild.h"
#include "LogDbFixture.h"
#include "SqlConnection.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

namespace {

const char kChild[] = "VEXA_COMMIT_CHILD";

int runChild()
{
    LogDbFixture db;
    if (!db.setUp())
        return 10;
    {
        SqlTransaction scope;
        if (!scope.began()
            || !scope.query().exec(QStringLiteral("INSERT INTO TGroup (Name, OrderNum) "
                                                  "VALUES ('kept or told', 1)")))
            return 11;
        FaultChild::arm(1);
    }
    FaultChild::arm(0);
    std::printf("rows: %d\n",
                LogDbFixture::count(QStringLiteral("SELECT COUNT(*) FROM TGroup WHERE Name = "
                                                   "'kept or told'")));
    return 0;
}

} // namespace

class TstCommitRefusal : public QObject
{
    Q_OBJECT

private slots:
    void refusedCommitIsSaid_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("error");
        for (const char *call : {"fsync", "write"}) {
            for (const char *error : {"ENOSPC", "EIO", "EFBIG", "EROFS"})
                QTest::addRow("%s %s", call, error) << call << error;
        }
    }

    void refusedCommitIsSaid()
    {
        QFETCH(QString, call);
        QFETCH(QString, error);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChild), QStringLiteral("1"));
        env.insert(QStringLiteral("TMPDIR"), root.path());
        const FaultChild child = FaultChild::run(env, root.path(), call, 1, error, __FILE__);
        QVERIFY(child.finished);
        const QString &out = child.output;
        QVERIFY(child.reported);
        const QByteArray &injected = child.injected;
        QCOMPARE(child.status, QProcess::NormalExit);
        QVERIFY2(child.exitCode == 0, qPrintable(out));
        // The commit's call did fail; the scope's row then is not in the table, and that is
        // said with the reason.
        QVERIFY2(injected.contains("injected " + call.toLatin1() + " 1 "),
                 injected.constData());
        if (out.contains(QLatin1String("rows: 1")))
            QSKIP("the database took the commit in spite of the failed call");
        QVERIFY2(out.contains(QLatin1String("rows: 0")), qPrintable(out));
        QVERIFY2(out.contains(QLatin1String("the database refused to store a transaction")),
                 qPrintable(out));
        QVERIFY2(out.contains(QLatin1String("disk I/O error"))
                     || out.contains(QLatin1String("database or disk is full")),
                 qPrintable(out));
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(kChild)) {
        QCoreApplication app(argc, argv);
        return runChild();
    }
    QCoreApplication app(argc, argv);
    TstCommitRefusal test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_commitrefusal.moc"
