/*
 * Copies, sets and compares the flags member by member, so a new flag must be added to the copy
 * constructor, setAll and operator== alike; one left out of the copy would start as false.
 */
#include "KVUserBaseRight.h"

KVUserBaseRight::KVUserBaseRight(QObject *parent)
    : QObject(parent)
{
}

KVUserBaseRight::KVUserBaseRight(const KVUserBaseRight &other)
    : QObject(other.parent()),
      DeviceOP(other.DeviceOP),
      GroupOP(other.GroupOP),
      LogOP(other.LogOP),
      EmapOP(other.EmapOP),
      LocalRecordSchuOP(other.LocalRecordSchuOP),
      AlarmConfig(other.AlarmConfig),
      GetReportOP(other.GetReportOP)
{
}

void KVUserBaseRight::setAll(bool on)
{
    DeviceOP = GroupOP = LogOP = EmapOP = LocalRecordSchuOP = AlarmConfig = GetReportOP = on;
}

// Compares the flags only; the Qt parent does not count.
bool KVUserBaseRight::operator==(const KVUserBaseRight &other) const
{
    return DeviceOP == other.DeviceOP && GroupOP == other.GroupOP && LogOP == other.LogOP
        && EmapOP == other.EmapOP && LocalRecordSchuOP == other.LocalRecordSchuOP
        && AlarmConfig == other.AlarmConfig && GetReportOP == other.GetReportOP;
}
