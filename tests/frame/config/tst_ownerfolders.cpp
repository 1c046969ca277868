/*
 * Checks the permission bits on disk after the client's own start-up and backup steps have run
 * under a temporary home. One test builds a KVConfig over an empty home or over folders opened
 * beforehand; the other provisions the settings file and then backs it up. Both set the home and
 * the names first, because the paths are built from them.
 */
#include "AppNames.h"
#include "BackupRestore.h"
#include "KVConfig.h"
#include "UserDataProvisioning.h"
#include "UserSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
constexpr QFile::Permissions kOthers = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                       | QFile::ReadOther | QFile::WriteOther
                                       | QFile::ExeOther;

// A missing path fails too, so a folder that was never made cannot pass as closed. Mode 0700
// passes; 0755 fails on its group and other bits.
bool ownerOnly(const QString &path)
{
    return QFileInfo::exists(path) && !(QFile::permissions(path) & kOthers);
}
} // namespace

// Every folder the client makes for itself, and the files it keeps there, are its owner's
// alone; folders an older version left open are closed at the next start.
class TstOwnerFolders : public QObject
{
    Q_OBJECT

private slots:
    void dataFoldersAreOwnerOnly_data();
    void dataFoldersAreOwnerOnly();
    void settingsAndBackupFoldersAreOwnerOnly();
};

void TstOwnerFolders::dataFoldersAreOwnerOnly_data()
{
    QTest::addColumn<bool>("leftOpenBefore");
    QTest::newRow("made now") << false;
    QTest::newRow("left open by an older version") << true;
}

void TstOwnerFolders::dataFoldersAreOwnerOnly()
{
    QFETCH(bool, leftOpenBefore);
    QTemporaryDir home;
    homeDirOverride() = home.path();
    appName() = QStringLiteral("vexa");
    const QString data = home.filePath(QStringLiteral("vexa"));
    const QStringList subs{"picture", "video", "config", "log", "alarmConfig"};
    if (leftOpenBefore) {
        for (const QString &sub : subs)
            QVERIFY(QDir().mkpath(data + QLatin1Char('/') + sub));
        // Set outright to 0755, so that the row does not depend on the umask the test runs under.
        const QFile::Permissions open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                        | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                        | QFile::ExeOther;
        QVERIFY(QFile::setPermissions(data, open));
        for (const QString &sub : subs)
            QVERIFY(QFile::setPermissions(data + QLatin1Char('/') + sub, open));
    }
    // Built directly and not through instance(), so that the constructor runs again for each row,
    // with that row's home.
    const KVConfig config;
    QCOMPARE(config.dataDir(), data);
    QVERIFY(ownerOnly(data));
    for (const QString &sub : subs)
        QVERIFY2(ownerOnly(data + QLatin1Char('/') + sub), qPrintable(sub));
    // The home itself is not the client's to change.
    QVERIFY(QFile::permissions(home.path()) & QFile::ExeOwner);
}

void TstOwnerFolders::settingsAndBackupFoldersAreOwnerOnly()
{
    QTemporaryDir root;
    homeDirOverride() = root.filePath(QStringLiteral("home"));
    companyName() = QStringLiteral("ownerco");
    appName() = QStringLiteral("vexa");
    settingsAppName() = QStringLiteral("vexa/vexa");
    setUserSettingsRoot(root.filePath(QStringLiteral("config")));
    const ProvisioningResult settings =
        provisionUserSettingsFile(QStringLiteral(VEXA_PROGRAM_DIR), root.filePath("backup"));
    QVERIFY(settings.ok);
    QVERIFY(ownerOnly(QFileInfo(userSettingsFileName()).absolutePath()));
    QVERIFY(ownerOnly(userSettingsFileName()));

    // A different folder from the one given to provisioning, and the test does not make it itself.
    const QString backup = root.filePath(QStringLiteral("home/vexa/backup"));
    QVERIFY(saveBackupCopies({userSettingsFileName()}, backup, QString()));
    QVERIFY(ownerOnly(backup));
}

QTEST_GUILESS_MAIN(TstOwnerFolders)
#include "tst_ownerfolders.moc"
