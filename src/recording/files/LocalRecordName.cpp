/*
 * Accepts a path only when MediaFileNames reads it as a scheduled recording's name; on refusal the
 * caller's struct stays untouched.
 */
#include "LocalRecordName.h"

#include "MediaFileNames.h"

bool LocalRecordName::parse(const QString &path, LocalRecordName *name)
{
    MediaFileNames::RecordName read;
    if (!MediaFileNames::readRecordName(path, &read)
        || read.mediaType != MediaFileNames::ScheduledRecording)
        return false;
    name->groupDeviceId = read.groupDeviceId;
    name->groupChannelId = read.groupChannelId;
    name->stamp = read.stamp;
    return true;
}
