#include "LocalRecordName.h"

#include "MediaFileNames.h"

#include <QFileInfo>
#include <QStringList>

namespace {
bool digitsOnly(const QString &text, int size)
{
    if (text.size() != size && size > 0)
        return false;
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}
} // namespace

bool LocalRecordName::parse(const QString &path, LocalRecordName *name)
{
    const QFileInfo info(path);
    QString stem = info.fileName();
    bool suffixed = false;
    for (const char *suffix : {".rm.rf", ".rm.avi", ".rf", ".avi"}) {
        if (stem.endsWith(QLatin1String(suffix))) {
            stem.chop(int(qstrlen(suffix)));
            suffixed = true;
            break;
        }
    }
    if (!suffixed)
        return false;
    QStringList fields = stem.split(QLatin1Char('_'));
    // The 2nd to 1000th name of one second carries its milliseconds after the stamp.
    if (fields.size() >= 2 && digitsOnly(fields.last(), 3)
        && digitsOnly(fields.at(fields.size() - 2), 14))
        fields.removeLast();
    // Device, channel, type, two IDs and the stamp; a device name may hold '_' itself.
    if (fields.size() < 6)
        return false;
    const QString stampText = fields.takeLast();
    const QString channelId = fields.takeLast();
    const QString deviceId = fields.takeLast();
    const QString type = fields.takeLast();
    if (!digitsOnly(stampText, 14) || !digitsOnly(channelId, 0) || !digitsOnly(deviceId, 0)
        || type != QString::number(int(MediaFileNames::ScheduledRecording)))
        return false;
    QDateTime stamp = QDateTime::fromString(stampText, QStringLiteral("yyyyMMddhhmmss"));
    if (!stamp.isValid())
        return false;
    stamp = QDateTime(stamp.date(), stamp.time(), Qt::UTC);
    // Filed by the stamp's UTC date, as the recorder names and files it.
    if (info.dir().dirName() != stamp.date().toString(QStringLiteral("yyyyMMdd")))
        return false;
    bool okDevice = false;
    bool okChannel = false;
    name->groupDeviceId = deviceId.toLongLong(&okDevice);
    name->groupChannelId = channelId.toLongLong(&okChannel);
    name->stamp = stamp;
    return okDevice && okChannel;
}
