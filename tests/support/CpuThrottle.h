#pragma once

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QString>

#include <sys/types.h>

// A control group that holds the processes put into it to a share of one core: what a slow or
// loaded machine gives a client, made without loading the machine. cgroup v2 (cpu.max) where a
// v2 hierarchy offers the cpu controller, else v1 (cpu.cfs_quota_us). Needs root; ok() says
// whether it could be made, why() what stood in the way. The processes go back to the parent
// group and the group goes when it does.
class CpuThrottle
{
public:
    // `permille` of one core.
    explicit CpuThrottle(int permille)
    {
        const QString name = QStringLiteral("vexa-throttle-%1")
                                 .arg(QRandomGenerator::global()->generate(), 8, 16,
                                      QLatin1Char('0'));
        const qint64 periodUs = 100000;
        const qint64 quotaUs = periodUs * permille / 1000;
        for (const QString &root : {QStringLiteral("/sys/fs/cgroup"),
                                    QStringLiteral("/sys/fs/cgroup/unified")}) {
            if (!read(root + QStringLiteral("/cgroup.controllers")).split(' ').contains("cpu"))
                continue;
            // The parent must hand the controller down to its children.
            write(root + QStringLiteral("/cgroup.subtree_control"), "+cpu");
            const QString group = root + QLatin1Char('/') + name;
            if (!QDir().mkdir(group))
                continue;
            if (write(group + QStringLiteral("/cpu.max"),
                      QByteArray::number(quotaUs) + ' ' + QByteArray::number(periodUs))) {
                m_group = group;
                m_parent = root;
                return;
            }
            QDir().rmdir(group);
        }
        const QString v1 = QStringLiteral("/sys/fs/cgroup/cpu");
        if (!QFile::exists(v1 + QStringLiteral("/cpu.cfs_quota_us"))) {
            m_why = QStringLiteral("no cgroup with the cpu controller here");
            return;
        }
        const QString group = v1 + QLatin1Char('/') + name;
        if (!QDir().mkdir(group)) {
            m_why = QStringLiteral("cannot make a cgroup under ") + v1;
            return;
        }
        if (!write(group + QStringLiteral("/cpu.cfs_period_us"), QByteArray::number(periodUs))
            || !write(group + QStringLiteral("/cpu.cfs_quota_us"), QByteArray::number(quotaUs))) {
            QDir().rmdir(group);
            m_why = QStringLiteral("cannot set the cpu quota of ") + group;
            return;
        }
        m_group = group;
        m_parent = v1;
    }

    ~CpuThrottle()
    {
        if (m_group.isEmpty())
            return;
        const QList<QByteArray> pids = read(m_group + QStringLiteral("/cgroup.procs")).split('\n');
        for (const QByteArray &pid : pids) {
            if (!pid.trimmed().isEmpty())
                write(m_parent + QStringLiteral("/cgroup.procs"), pid.trimmed());
        }
        QDir().rmdir(m_group);
    }

    CpuThrottle(const CpuThrottle &) = delete;
    CpuThrottle &operator=(const CpuThrottle &) = delete;

    bool ok() const { return !m_group.isEmpty(); }
    QString why() const { return m_why; }
    QString group() const { return m_group; }

    // Moves the process, all its threads and those it starts later, into the group.
    bool add(qint64 pid) const
    {
        return ok() && write(m_group + QStringLiteral("/cgroup.procs"), QByteArray::number(pid));
    }

private:
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
    }
    static bool write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        // Unbuffered: the kernel answers each write() of a control file.
        return f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)
               && f.write(bytes) == bytes.size();
    }

    QString m_group;
    QString m_parent;
    QString m_why;
};
