// The file door reaches a folder one part at a time without following a link, so the folder it
// judged is the folder it hands back. Tried under the real condition: a second local user swaps a
// folder on the path with a link of theirs to a private folder of the operator's, as fast as the
// system lets them, while the door opens the path again and again.
#include "KVFileDoor.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A real second user: the system's unprivileged one, which no test and no client runs as.
constexpr uid_t kOtherUser = 65534;
constexpr gid_t kOtherGroup = 65534;
constexpr int kTries = 200000;

QByteArray bytes(const QString &path)
{
    return QFile::encodeName(path);
}

bool makeDir(const QString &path, mode_t mode)
{
    return ::mkdir(bytes(path).constData(), mode) == 0
           && ::chmod(bytes(path).constData(), mode) == 0;
}

ino_t inodeOf(const QString &path)
{
    struct stat st;
    return ::stat(bytes(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// The second user's loop: the two names traded in one step, for ever. Only system calls after
// the fork.
pid_t startSwapping(const QByteArray &a, const QByteArray &b)
{
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    if (::setgroups(0, nullptr) != 0 || ::setgid(kOtherGroup) != 0
        || ::setuid(kOtherUser) != 0)
        ::_exit(2);
    for (;;) {
        if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE) != 0)
            ::_exit(3);
    }
}

} // namespace

class TstFolderWalk : public QObject
{
    Q_OBJECT

private slots:
    void linksTheUserChoseAreWalked_data();
    void linksTheUserChoseAreWalked();
    void aSwappedLinkIsNeverOpened_data();
    void aSwappedLinkIsNeverOpened();
};

void TstFolderWalk::linksTheUserChoseAreWalked_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("through");
    QTest::addColumn<int>("error");
    // Relative to the temporary folder; "through" is opened and must be "real/save".
    QTest::newRow("absolute link on the way") << "abs" << "<root>/real" << "abs/save" << 0;
    QTest::newRow("relative link on the way") << "rel" << "real" << "rel/save" << 0;
    QTest::newRow("link climbing out and back") << "up" << "../root/real" << "up/save" << 0;
    QTest::newRow("link as the last part") << "last" << "real/save" << "last" << 0;
    QTest::newRow("link to a link") << "twice" << "abs" << "twice/save" << 0;
    QTest::newRow("link to itself") << "loop" << "loop" << "loop/save" << int(ELOOP);
    QTest::newRow("link to a file") << "file" << "real/save/f" << "file" << int(ENOTDIR);
    QTest::newRow("dangling link") << "none" << "gone" << "none" << int(ENOENT);
}

// The user's own links are walked as the system would walk them, wherever they lead.
void TstFolderWalk::linksTheUserChoseAreWalked()
{
    QFETCH(QString, link);
    QFETCH(QString, target);
    QFETCH(QString, through);
    QFETCH(int, error);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = dir.filePath(QStringLiteral("root"));
    QVERIFY(makeDir(root, 0700));
    QVERIFY(makeDir(root + QStringLiteral("/real"), 0700));
    QVERIFY(makeDir(root + QStringLiteral("/real/save"), 0700));
    QFile f(root + QStringLiteral("/real/save/f"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    QVERIFY(QFile::link(root + QStringLiteral("/real"), root + QStringLiteral("/abs")));
    QVERIFY(::symlink(bytes(QString(target).replace(QStringLiteral("<root>"), root)).constData(),
                      bytes(root + QLatin1Char('/') + link).constData())
                == 0
            || link == QLatin1String("abs"));
    int why = -1;
    const int fd = KVFileDoor::openFolder(root + QLatin1Char('/') + through, &why);
    if (error != 0) {
        QCOMPARE(fd, -1);
        QCOMPARE(why, error);
        return;
    }
    QVERIFY2(fd >= 0, qPrintable(KVFileDoor::reasonText(why)));
    struct stat st;
    QVERIFY(::fstat(fd, &st) == 0);
    ::close(fd);
    QCOMPARE(st.st_ino, inodeOf(root + QStringLiteral("/real/save")));
    // Files are read back through the same walk.
    const int file = KVFileDoor::openOwnFile(root + QLatin1Char('/') + through
                                                 + QStringLiteral("/f"),
                                             &why);
    QVERIFY2(file >= 0, qPrintable(KVFileDoor::reasonText(why)));
    ::close(file);
}

void TstFolderWalk::aSwappedLinkIsNeverOpened_data()
{
    QTest::addColumn<QString>("swapped");
    QTest::addColumn<QString>("opened");
    // The save folder itself traded for the link, and a folder above it.
    QTest::newRow("the folder itself") << "shared/save" << "shared/save";
    QTest::newRow("a folder above it") << "shared/x" << "shared/x/save";
}

// A shared folder anyone may write in (no sticky bit: the system's own guard for links in
// sticky folders stays out of it). The second user trades a name on the path with a link of
// theirs to the operator's private folder. Each open the door lets through must be the folder
// it judged: none may land in the private folder.
void TstFolderWalk::aSwappedLinkIsNeverOpened()
{
    QFETCH(QString, swapped);
    QFETCH(QString, opened);
    if (::geteuid() != 0)
        QSKIP("a second local user needs root to be played");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = dir.path();
    QVERIFY(::chmod(bytes(root).constData(), 0755) == 0);
    const QString privateSave = root + QStringLiteral("/private/save");
    QVERIFY(makeDir(root + QStringLiteral("/private"), 0700));
    QVERIFY(makeDir(privateSave, 0700));
    QVERIFY(makeDir(root + QStringLiteral("/shared"), 0777));
    const QString real = root + QLatin1Char('/') + swapped;
    const QString link = real + QStringLiteral("-link");
    const QString leadsTo = opened == swapped ? privateSave : root + QStringLiteral("/private");
    if (opened == swapped) {
        QVERIFY(makeDir(real, 0700));
    } else {
        // The second user's folder, holding a folder of the operator's.
        QVERIFY(makeDir(real, 0755));
        QVERIFY(makeDir(root + QLatin1Char('/') + opened, 0700));
        QVERIFY(::chown(bytes(real).constData(), kOtherUser, kOtherGroup) == 0);
    }
    QVERIFY(::symlink(bytes(leadsTo).constData(), bytes(link).constData()) == 0);
    QVERIFY(::lchown(bytes(link).constData(), kOtherUser, kOtherGroup) == 0);
    const ino_t privateInode = inodeOf(privateSave);
    QVERIFY(privateInode != 0);

    const pid_t swapper = startSwapping(bytes(real), bytes(link));
    QVERIFY(swapper > 0);
    const QString path = root + QLatin1Char('/') + opened;
    int throughLink = 0;
    int refusedLink = 0;
    int other = 0;
    for (int i = 0; i < kTries; ++i) {
        int why = 0;
        const int fd = KVFileDoor::openFolder(path, &why);
        struct stat st;
        if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_ino == privateInode)
            ++throughLink;
        else if (why == KVFileDoor::FolderLinkOfAnotherUser)
            ++refusedLink;
        else
            ++other;
        if (fd >= 0)
            ::close(fd);
    }
    ::kill(swapper, SIGKILL);
    int status = 0;
    QCOMPARE(::waitpid(swapper, &status, 0), swapper);
    qInfo("%d opens: %d through the link, %d refused as its link, %d other", kTries, throughLink,
          refusedLink, other);
    // The second user was there all along, and both names were met.
    QVERIFY2(WIFSIGNALED(status), qPrintable(QString::number(WEXITSTATUS(status))));
    QVERIFY(refusedLink > 0);
    QVERIFY(other > 0);
    QCOMPARE(throughLink, 0);
}

QTEST_GUILESS_MAIN(TstFolderWalk)
#include "tst_folderwalk.moc"
