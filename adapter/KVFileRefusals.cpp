/*
 * Turns failed file calls into warning lines without flooding the log. A Step counts nesting per
 * thread, and the outermost one hands its final code to say() as it ends. Both say() and
 * sayInWords() pass through one locked table of recent keys, shared by all threads.
 */
#include "KVFileRefusals.h"

#include "KVFileDoor.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QHash>
#include <QLoggingCategory>
#include <QMutex>

#include <cerrno>

Q_LOGGING_CATEGORY(lcFiles, "vexa.files", QtWarningMsg)

namespace KVFileRefusals {

namespace {

constexpr qint64 kQuietMs = 60 * 1000;
constexpr int kMaxRemembered = 512;

thread_local int t_depth = 0;

QMutex g_lock;
QHash<QString, qint64> g_said; // step, folder and reason -> when it was last said

qint64 now()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

QString folderOf(const QString &path)
{
    const int cut = path.lastIndexOf(QLatin1Char('/'));
    return cut < 0 ? QString() : path.left(cut);
}

// Whether the same refusal was said within the last minute; remembers this one.
bool saidLately(const QString &key)
{
    QMutexLocker lock(&g_lock);
    const qint64 at = now();
    const auto it = g_said.constFind(key);
    // A repeat leaves the stored time alone: a refusal met every 5 s is said at 0 s and again at
    // 60 s.
    if (it != g_said.cend() && at - it.value() < kQuietMs)
        return true;
    // Dropping all 512 keys bounds memory; a refusal may then be said again early.
    if (g_said.size() >= kMaxRemembered)
        g_said.clear();
    g_said.insert(key, at);
    return false;
}

} // namespace

bool isDriveRefusal(int code)
{
    return code > 0 && code < KVFileDoor::FolderOfAnotherUser && code != ENOENT
           && code != ENOTDIR && code != EEXIST;
}

void say(const char *what, const QString &path, int code)
{
    if (t_depth > 0 || !isDriveRefusal(code))
        return;
    // Keyed by folder, not file: ENOSPC on /a/x, then /a/y, gives one line.
    if (saidLately(QString::fromLatin1(what) + QLatin1Char('\n') + folderOf(path)
                   + QLatin1Char('\n') + QString::number(code)))
        return;
    qCWarning(lcFiles).noquote() << "the drive refused to" << what << path << ":"
                                 << KVFileDoor::reasonText(code);
}

void sayInWords(const QString &key, const QString &line)
{
    if (saidLately(key))
        return;
    qCWarning(lcFiles).noquote() << line;
}

// Path and code are kept by reference, so both must outlive the Step.
Step::Step(const char *what, const QString &path, const int &code)
    : m_what(what)
    , m_path(path)
    , m_code(code)
    , m_outer(t_depth == 0)
{
    ++t_depth;
}

Step::~Step()
{
    // Lowered first, as say() stays silent while the depth is above 0.
    --t_depth;
    if (m_outer)
        say(m_what, m_path, m_code);
}

void resetForTests()
{
    QMutexLocker lock(&g_lock);
    g_said.clear();
}

} // namespace KVFileRefusals
