#pragma once

#include <QString>

// A reading of the machine's boot clock: the boot it belongs to (the kernel's boot id) and the
// time since that boot, suspended time included (CLOCK_BOOTTIME). Unlike the wall clock it is
// never set, so within one boot the wall clock's steps show against it; across a reboot the two
// readings have nothing in common.
class BootClock
{
public:
    BootClock() = default;
    BootClock(const QString &bootId, qint64 msecs) : m_id(bootId), m_msecs(msecs) {}

    // The machine's boot clock now; unknown where the boot id or the clock cannot be read.
    static BootClock now();

    bool known() const { return !m_id.isEmpty() && m_msecs >= 0; }
    // Both known and of one boot: the time between them is the real time that passed.
    bool sameBoot(const BootClock &other) const
    {
        return known() && other.known() && m_id == other.m_id;
    }
    qint64 msecs() const { return m_msecs; }
    // The milliseconds from this reading to `later`, of the same boot.
    qint64 msecsTo(const BootClock &later) const { return later.m_msecs - m_msecs; }

    // "<boot id> <msecs>", and back; an unknown reading is an empty text, and a text that does
    // not read as one is an unknown reading.
    QString toText() const;
    static BootClock fromText(const QString &text);

private:
    QString m_id;
    qint64 m_msecs = -1;
};
