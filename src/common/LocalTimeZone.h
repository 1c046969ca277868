#pragma once

// The C library re-reads the zone file on every local-time conversion (mktime) while TZ is
// unset: a stat of /etc/localtime for each QDateTime made from a local date and time. The
// record index and the recorder make thousands of those, so the client names the zone once
// at start. A change of the system's zone is then seen at the next start.
class LocalTimeZone
{
public:
    // Sets TZ to the system zone file when TZ is unset; leaves a set TZ alone.
    static void pin();
};
