#include "KVSimFleetFile.h"
#include "KVSimFirmwareFetch.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// A whole-number field of a fleet file. Absent (or null), it takes the default. Present, it
// must be a number with no fraction within [min, max]; QJsonValue::toInt would take 1e20 or
// 7070.5 for the default and 70000 for a port, which then wraps to another one. With `clamp` a
// whole number out of range is brought into it instead, as those fields always were.
// A whole number within min..max (brought into it with clamp); an absent or null value is the
// fallback, which is not checked.
bool intValue(const QJsonValue& v, int fallback, int min, int max, int* out, bool clamp = false)
{
    if (v.isUndefined() || v.isNull()) {
        *out = fallback;
        return true;
    }
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    if (!std::isfinite(d) || d != std::floor(d))
        return false;
    if (clamp) {
        *out = int(std::clamp(d, double(min), double(max)));
        return true;
    }
    if (d < min || d > max)
        return false;
    *out = int(d);
    return true;
}

bool intField(const QJsonObject& o, const char* key, int fallback, int min, int max, int* out,
              bool clamp = false)
{
    return intValue(o.value(QLatin1String(key)), fallback, min, max, out, clamp);
}

QString outOfRange(const char* key, int min, int max)
{
    return QStringLiteral("%1 is not a whole number from %2 to %3")
        .arg(QLatin1String(key))
        .arg(min)
        .arg(max);
}

} // namespace

bool KVSimFleetFile::read(const QString& path, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // A device, a pipe or /dev/zero would be read without end; only a plain file of a sane size
    // is a fleet.
    const QFileInfo fi(path);
    if (fi.exists() && !fi.isFile())
        return fail(QStringLiteral("not a regular file"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot open: %1").arg(file.errorString()));
    const QByteArray content = file.read(kMaxBytes + 1);
    if (content.size() > kMaxBytes)
        return fail(QStringLiteral("larger than %1 bytes").arg(kMaxBytes));
    return parse(content, error);
}

bool KVSimFleetFile::parse(const QByteArray& content, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    devices.clear();
    scripts.clear();
    problems.clear();
    m_content = content;
    m_searchFrom = 0;
    m_countedTo = 0;
    m_linesBefore = 0;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(content, &parseError);
    if (doc.isNull())
        return fail(QStringLiteral("line %1: %2")
                        .arg(lineAt(parseError.offset))
                        .arg(parseError.errorString()));
    const QJsonArray list = doc.object().value(QStringLiteral("devices")).toArray();
    if (list.isEmpty())
        return fail(QStringLiteral("no \"devices\" list"));
    if (list.size() > kMaxDevices)
        return fail(QStringLiteral("%1 devices, more than the %2 a fleet may hold")
                        .arg(list.size())
                        .arg(kMaxDevices));

    QList<KVSimDevice> fleet;
    QSet<QString> names;
    for (const QJsonValue& v : list) {
        const QJsonObject o = v.toObject();
        KVSimDevice::Model model;
        const QString name = o.value(QStringLiteral("name")).toString();
        // Every complaint about a device names the line of its name.
        const int line = name.isEmpty() ? lineAt(m_searchFrom) : lineOfString(name);
        auto failDevice = [&](const QString& why) {
            return fail(QStringLiteral("line %1: device \"%2\": %3").arg(line).arg(name, why));
        };
        const QString address = o.value(QStringLiteral("address")).toString();
        int port = 0;
        if (name.isEmpty() || address.isEmpty()
            || !KVSimDevice::modelFromName(o.value(QStringLiteral("model")).toString(), &model)
            || !intField(o, "port", 7070, 1, 65535, &port))
            return fail(QStringLiteral("line %1: device %2 needs a name, an address, a port "
                                       "from 1 to 65535 and a model (dvr4, dvr16, nvr32, "
                                       "hybrid, ipc, mobile, ipc-other)")
                            .arg(line)
                            .arg(fleet.size() + 1));
        // The other whole-number fields of a device, with their ranges.
        struct IntSpec
        {
            const char* key;
            int fallback, min, max;
            int* out;
        };
        int httpPort = 0, factoryType = 0, refuse = 0, channels = -1;
        const IntSpec ints[] = {{"httpPort", 0, 0, 65535, &httpPort},
                                {"factoryType", 0, 0, 255, &factoryType},
                                {"refuse", 0, 0, 65535, &refuse},
                                {"channels", -1, 0, 255, &channels}};
        for (const IntSpec& spec : ints) {
            if (!intField(o, spec.key, spec.fallback, spec.min, spec.max, spec.out))
                return failDevice(outOfRange(spec.key, spec.min, spec.max));
        }
        // A device refuses logins only with the two refusal codes of a login's answer (2 and
        // 105); any other code is no refusal and would test nothing the client knows.
        if (refuse != 0 && refuse != 2 && refuse != 105)
            return failDevice(QStringLiteral("refuse is %1; it is 0, 2 or 105").arg(refuse));
        KVSimDevice d = KVSimDevice::build(model, name, address, quint16(port),
                                           o.value(QStringLiteral("mac")).toString(
                                               QStringLiteral("00:1A:7E:00:01:%1")
                                                   .arg(fleet.size() + 1, 2, 10,
                                                        QLatin1Char('0'))));
        d.factoryType = factoryType;
        d.httpPort = quint16(httpPort);
        // What its web page names, served only while the device sits on a loopback address.
        const QJsonValue languages = o.value(QStringLiteral("webLanguages"));
        if (!languages.isUndefined()
            && (!languages.isString() || languages.toString().size() > kMaxWebLanguages))
            return failDevice(QStringLiteral("webLanguages is not a text of at most %1 "
                                             "characters").arg(kMaxWebLanguages));
        d.webLanguages = languages.toString();
        d.lanPresent = o.value(QStringLiteral("lan")).toBool(true);
        d.up = o.value(QStringLiteral("up")).toBool(true);
        d.refuseCode = refuse;
        // Checked before the conversion: a double out of the 64-bit range has no integer value.
        const double offsetSeconds = o.value(QStringLiteral("clockOffsetSeconds")).toDouble(0);
        if (!(std::fabs(offsetSeconds) <= kMaxClockOffsetSeconds))
            return failDevice(QStringLiteral("clockOffsetSeconds out of range"));
        d.clockOffsetUs = qint64(offsetSeconds) * 1000000;
        const QJsonObject info = o.value(QStringLiteral("info")).toObject();
        for (auto it = info.begin(); it != info.end(); ++it) {
            bool ok = false;
            const int offset = it.key().toInt(&ok);
            int value = it.value().toInt(-1);
            if (it.value().isString())
                value = it.value().toString().toInt(&ok, 0);
            if (!ok || offset < 0 || offset >= int(sizeof(KVDeviceInfo)) || value < 0
                || value > 255)
                return failDevice(QStringLiteral("bad info byte %1").arg(it.key()));
            reinterpret_cast<quint8*>(&d.info)[offset] = quint8(value);
        }
        // {"url": "ftp://127.0.0.1:2121/fw.sw", "check": 1}: the firmware the device fetches
        // on an FTP upgrade and its answer to the upgrade check (1, new firmware, by default).
        if (o.contains(QStringLiteral("firmware"))) {
            const QJsonValue entry = o.value(QStringLiteral("firmware"));
            if (!entry.isObject())
                return failDevice(QStringLiteral("firmware is not an object"));
            const QJsonValue check = entry.toObject().value(QStringLiteral("check"));
            const QString url = entry.toObject().value(QStringLiteral("url")).toString();
            // The reason never repeats the URL: it may hold the server's password.
            const QString problem = KVSimFirmwareFetch::urlProblem(url);
            if (!problem.isEmpty())
                return failDevice(QStringLiteral("firmware url: %1").arg(problem));
            if (!check.isUndefined() && (!check.isDouble() || check.toDouble() < 0
                                         || check.toDouble() > 255
                                         || check.toDouble() != check.toInt()))
                return failDevice(QStringLiteral("firmware check is not a byte"));
            d.firmwareUrl = url;
            d.alarmStatus.upgradeStatus = quint8(check.toInt(1));
        }
        d.setChannelCount(channels >= 0 ? channels : int(d.info.channelCount));
        // Stream settings: {"width": 704, "height": 576, "fps": 25}, brought into range.
        auto streamSettings = [&](const char* key, int* w, int* h, int* fps) {
            const QJsonObject s = o.value(QLatin1String(key)).toObject();
            return intField(s, "width", *w, 16, 1920, w, true)
                   && intField(s, "height", *h, 16, 1080, h, true)
                   && intField(s, "fps", *fps, 1, 60, fps, true);
        };
        if (!streamSettings("mainStream", &d.mainWidth, &d.mainHeight, &d.mainFps)
            || !streamSettings("subStream", &d.subWidth, &d.subHeight, &d.subFps))
            return failDevice(QStringLiteral("a stream's width, height or fps is not a whole "
                                             "number"));
        if (o.contains(QStringLiteral("ptzChannels"))) {
            d.ptzChannels.clear();
            for (const QJsonValue& v : o.value(QStringLiteral("ptzChannels")).toArray()) {
                int ptz = -1;
                if (!intValue(v, -1, 0, int(d.channels.size()) - 1, &ptz) || ptz < 0)
                    return failDevice(QStringLiteral("ptzChannels names no channel"));
                d.ptzChannels.append(ptz);
            }
        }
        if (o.contains(QStringLiteral("recordings"))) {
            // {"daysKept": 7, "segmentsPerDay": 6, "types": [1, 2], "gaps": true,
            //  "segments": [{"channel": 0, "start": "2026-01-05T08:00:00",
            //                "end": "2026-01-05T09:00:00", "type": 1}]}
            const QJsonObject r = o.value(QStringLiteral("recordings")).toObject();
            KVSimRecordCatalogue& c = d.recordings;
            if (!intField(r, "daysKept", c.daysKept, 0, 3660, &c.daysKept, true)
                || !intField(r, "segmentsPerDay", c.segmentsPerDay, 0, 1440, &c.segmentsPerDay,
                             true))
                return failDevice(QStringLiteral("daysKept or segmentsPerDay is not a whole "
                                                 "number"));
            c.gaps = r.value(QStringLiteral("gaps")).toBool(c.gaps);
            if (r.contains(QStringLiteral("types"))) {
                c.types.clear();
                for (const QJsonValue& v : r.value(QStringLiteral("types")).toArray()) {
                    int type = -1;
                    if (!intValue(v, -1, 0, INT_MAX, &type)
                        || !KVSimRecordCatalogue::validType(type))
                        return failDevice(QStringLiteral("bad record type"));
                    c.types.append(type);
                }
            }
            const QJsonArray segments = r.value(QStringLiteral("segments")).toArray();
            if (segments.size() > 100000)
                return failDevice(QStringLiteral("too many recordings"));
            for (const QJsonValue& v : segments) {
                const QJsonObject so = v.toObject();
                KVSimRecordSegment seg;
                if (!intField(so, "channel", -1, 0, int(d.channels.size()) - 1, &seg.channel)
                    || !intField(so, "type", 1, 0, INT_MAX, &seg.type))
                    return failDevice(QStringLiteral("bad recording"));
                const QDateTime from = QDateTime::fromString(
                    so.value(QStringLiteral("start")).toString(), Qt::ISODate);
                const QDateTime to = QDateTime::fromString(
                    so.value(QStringLiteral("end")).toString(), Qt::ISODate);
                if (seg.channel < 0 || seg.channel >= d.channels.size() || !from.isValid()
                    || !to.isValid() || !KVSimRecordCatalogue::validType(seg.type))
                    return failDevice(QStringLiteral("bad recording"));
                // Device wall-clock fields, taken as UTC.
                seg.startUs = QDateTime(from.date(), from.time(), Qt::UTC).toMSecsSinceEpoch()
                              * 1000;
                seg.endUs = QDateTime(to.date(), to.time(), Qt::UTC).toMSecsSinceEpoch() * 1000;
                if (seg.endUs <= seg.startUs)
                    return failDevice(QStringLiteral("bad recording"));
                seg.opaque = quint32(c.added.size() + 1);
                c.added.append(seg);
            }
        }
        const QJsonArray accounts = o.value(QStringLiteral("accounts")).toArray();
        if (!accounts.isEmpty()) {
            QList<QPair<QByteArray, QByteArray>> list;
            for (const QJsonValue& a : accounts) {
                list.append(qMakePair(
                    a.toObject().value(QStringLiteral("user")).toString().toUtf8(),
                    a.toObject().value(QStringLiteral("password")).toString().toUtf8()));
            }
            d.setAccounts(list);
        }
        if (names.contains(name))
            return failDevice(QStringLiteral("a second device of that name"));
        names.insert(name);
        fleet.append(d);
    }
    devices = fleet;

    // Script lines: a line that cannot run is left out, the rest of the fleet still loads.
    const QJsonArray lines = doc.object().value(QStringLiteral("scripts")).toArray();
    if (lines.size() > kMaxScriptLines)
        return fail(QStringLiteral("%1 script lines, more than %2").arg(lines.size())
                        .arg(kMaxScriptLines));
    for (const QJsonValue& v : lines) {
        const QString text = v.toString();
        const int line = lineOfString(text);
        KVSimScript::Event event;
        QString why;
        if (!v.isString())
            why = QStringLiteral("a script line is a string");
        else if (!KVSimScript::parse(text, devices, &event, &why))
            ;
        else {
            event.line = line;
            scripts.append(event);
            continue;
        }
        problems.append(QStringLiteral("line %1: %2").arg(line).arg(why));
    }
    return true;
}

int KVSimFleetFile::lineAt(int offset) const
{
    offset = qBound(0, offset, int(m_content.size()));
    // Devices are looked up in file order: counting on from the last offset keeps a file of
    // thousands of devices from being counted through once per device.
    if (offset < m_countedTo) {
        m_countedTo = 0;
        m_linesBefore = 0;
    }
    const char* data = m_content.constData();
    m_linesBefore += int(std::count(data + m_countedTo, data + offset, '\n'));
    m_countedTo = offset;
    return m_linesBefore + 1;
}

int KVSimFleetFile::lineOfString(const QString& text)
{
    // The string as JSON writes it, quotes included.
    QByteArray quoted = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    quoted = quoted.mid(1, quoted.size() - 2);
    const int at = int(m_content.indexOf(quoted, m_searchFrom));
    if (at < 0)
        return lineAt(m_searchFrom);
    m_searchFrom = at + int(quoted.size());
    return lineAt(at);
}

