#include "InstanceLock.h"
#include "ScratchMount.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The single-instance lock on a settings folder: a holder keeps the next taker out until it
// lets go, which ending does; a read-only drive takes it as any other; a folder that cannot be
// opened is a refusal said in the drive's words.
class TstInstanceLock : public QObject
{
    Q_OBJECT

private slots:
    void heldUntilLetGo_data();
    void heldUntilLetGo();
    void refusalSaysWhy();
};

void TstInstanceLock::heldUntilLetGo_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("writable") << false;
    QTest::newRow("read-only drive") << true;
}

void TstInstanceLock::heldUntilLetGo()
{
    QFETCH(bool, readOnly);
    QTemporaryDir home;
    QString folder = home.filePath(QStringLiteral("settings"));
    std::unique_ptr<ScratchMount> drive;
    if (readOnly) {
        drive = std::make_unique<ScratchMount>(1 << 20);
        if (!drive->ok())
            QSKIP(qPrintable(drive->why()));
        folder = drive->path();
        QVERIFY(drive->setReadOnly(true));
    } else {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner
                                                  | QFile::ExeOwner));
    }
    const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden
                                                      | QDir::NoDotAndDotDot);
    auto first = std::make_unique<InstanceLock>(folder);
    QCOMPARE(first->state(), InstanceLock::State::Taken);
    // A lock of its own: another taker in this process is kept out as one of another would be.
    {
        const InstanceLock second(folder);
        QCOMPARE(second.state(), InstanceLock::State::Held);
        QVERIFY(second.reason().isEmpty());
    }
    first.reset();
    const InstanceLock next(folder);
    QCOMPARE(next.state(), InstanceLock::State::Taken);
    // Taken without a file made.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             before);
}

void TstInstanceLock::refusalSaysWhy()
{
    QTemporaryDir home;
    const InstanceLock none(home.filePath(QStringLiteral("none")));
    QCOMPARE(none.state(), InstanceLock::State::Refused);
    QVERIFY2(none.reason().contains(QStringLiteral("No such file or directory")),
             qPrintable(none.reason()));
}

QTEST_GUILESS_MAIN(TstInstanceLock)
#include "tst_instancelock.moc"
