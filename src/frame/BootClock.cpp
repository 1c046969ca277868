/*
 * Pairs the kernel's boot id with its suspend-counting clock and converts such readings to text
 * and back; whatever fails to read or parse becomes an unknown reading.
 */
#include "BootClock.h"

#include <QFile>
#include <QStringList>

#include <time.h>

namespace {
QString readBootId()
{
    QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(file.readAll()).trimmed();
}
} // namespace

// An empty id from a failed first read is kept too, so later calls stay unknown.
BootClock BootClock::now()
{
    // The id does not change while the process lives.
    static const QString id = readBootId();
    timespec ts{};
    if (id.isEmpty() || clock_gettime(CLOCK_BOOTTIME, &ts) != 0)
        return BootClock();
    // 12 s and 345678901 ns give 12345 ms.
    return BootClock(id, qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000);
}

QString BootClock::toText() const
{
    return known() ? QStringLiteral("%1 %2").arg(m_id).arg(m_msecs) : QString();
}

BootClock BootClock::fromText(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool ok = false;
    // Without exactly two parts ok stays false, so "id 5 6" is refused.
    const qint64 ms = parts.size() == 2 ? parts.at(1).toLongLong(&ok) : -1;
    if (!ok || ms < 0)
        return BootClock();
    return BootClock(parts.at(0), ms);
}
