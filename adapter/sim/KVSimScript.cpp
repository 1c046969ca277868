/*
 * Turns one line of script text into an event and back. parse() finds the device, looks the kind
 * up in a table, reads the remaining words as pairs of key and value, then checks the whole
 * against the device and the limits of the kind. describe() writes an event in the same grammar,
 * with the kind's word from the same table. Inside an event times are milliseconds and channels
 * count from 0, while the text has seconds and counts from 1.
 */
#include "KVSimScript.h"
#include "KVSimDevice.h"

#include <QRegularExpression>

namespace {

struct KindEntry
{
    const char* name;
    KVSimScript::Kind kind;
    qint64 defaultForMs;       // -1: the kind has no duration
};

// Read both ways, by name in kindEntry() and by kind in kindName(), so a kind without a row here
// can be neither parsed nor described.
const KindEntry kinds[] = {
    {"motion", KVSimScript::Motion, 8000},
    {"sensor", KVSimScript::Sensor, 10000},
    {"videoloss", KVSimScript::VideoLoss, 10000},
    {"loss", KVSimScript::Loss, 10000},
    {"firmware", KVSimScript::Firmware, -1},
    {"scene-motion", KVSimScript::SceneMotion, -1},
};

// The match is case-sensitive and the names are lower case, so parse() lowers the word before it
// calls. The result points into the static table and stays valid.
const KindEntry* kindEntry(const QString& name)
{
    for (const KindEntry& k : kinds) {
        if (name == QLatin1String(k.name))
            return &k;
    }
    return nullptr;
}

// Seconds, decimals allowed, up to a year: a script runs for as long as the client does.
bool readSeconds(const QString& text, qint64* ms)
{
    bool ok = false;
    const double s = text.toDouble(&ok);
    if (!ok || !(s >= 0) || s > 366.0 * 86400)
        return false;
    *ms = qint64(s * 1000 + 0.5);
    return true;
}

} // namespace

bool KVSimScript::parse(const QString& text, const QList<KVSimDevice>& devices, Event* event,
                        QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // The device name may hold spaces; the event follows the last colon.
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return fail(QStringLiteral("expected \"<device>: <event>\""));
    // Filled in locally and copied to *event only after the last check, so a refused line leaves
    // the caller's event as it was.
    Event e;
    e.device = text.left(colon).trimmed();
    const KVSimDevice* device = nullptr;
    for (const KVSimDevice& d : devices) {
        if (d.name == e.device)
            device = &d;
    }
    if (!device)
        return fail(QStringLiteral("no device named \"%1\"").arg(e.device));

    const QStringList words = text.mid(colon + 1).split(QRegularExpression(QStringLiteral("\\s+")),
                                                        Qt::SkipEmptyParts);
    if (words.isEmpty())
        return fail(QStringLiteral("no event after the device name"));
    const KindEntry* kind = kindEntry(words.first().toLower());
    if (!kind)
        return fail(QStringLiteral("unknown event \"%1\"").arg(words.first()));
    e.kind = kind->kind;
    // A kind marked -1 gets 0 here. The default counts in the overlap check at the end too:
    // "motion channel 1 every 8" without "for" is refused, because 8000 >= 8000.
    e.forMs = qMax<qint64>(0, kind->defaultForMs);

    bool hasChannel = false;
    bool hasInput = false;
    // After the kind, words come in pairs and in any order; a key given twice keeps its last
    // value. The test for a missing value must come before words.at(k + 1), which would otherwise
    // read past the end.
    for (int k = 1; k < words.size(); k += 2) {
        const QString key = words.at(k).toLower();
        if (k + 1 >= words.size())
            return fail(QStringLiteral("\"%1\" needs a value").arg(key));
        const QString value = words.at(k + 1);
        if (key == QLatin1String("channel") || key == QLatin1String("input")) {
            bool ok = false;
            const int n = value.toInt(&ok);
            if (!ok || n < 1)
                return fail(QStringLiteral("bad %1 number \"%2\"").arg(key, value));
            // Channel and input share this field, "input 2" being stored as 1; the two flags
            // remember which word was used.
            e.channel = n - 1;
            (key == QLatin1String("channel") ? hasChannel : hasInput) = true;
        } else if (key == QLatin1String("at") || key == QLatin1String("every")
                   || key == QLatin1String("for")) {
            qint64 ms = 0;
            if (!readSeconds(value, &ms))
                return fail(QStringLiteral("bad time \"%1\" after \"%2\"").arg(value, key));
            if (key == QLatin1String("at"))
                e.atMs = ms;
            else if (key == QLatin1String("every"))
                e.everyMs = ms;
            else if (kind->defaultForMs < 0)
                return fail(QStringLiteral("a %1 event has no duration").arg(kind->name));
            else
                e.forMs = ms;
        } else {
            return fail(QStringLiteral("unknown word \"%1\"").arg(words.at(k)));
        }
    }

    const bool wantsChannel = e.kind == Motion || e.kind == VideoLoss || e.kind == SceneMotion;
    if (wantsChannel && !hasChannel)
        return fail(QStringLiteral("a %1 event needs \"channel N\"").arg(kind->name));
    if (e.kind == Sensor && !hasInput)
        return fail(QStringLiteral("a sensor event needs \"input N\""));
    // Past this point at most one of the two words was given, so e.channel can be compared with
    // the limit that belongs to it.
    if ((hasChannel && !wantsChannel) || (hasInput && e.kind != Sensor))
        return fail(QStringLiteral("a %1 event takes no channel or input").arg(kind->name));
    if (hasChannel && e.channel >= device->channels.size())
        return fail(QStringLiteral("\"%1\" has no channel %2").arg(e.device).arg(e.channel + 1));
    if (hasInput && e.channel >= int(device->info.alarmInCount))
        return fail(QStringLiteral("\"%1\" has no alarm input %2")
                        .arg(e.device)
                        .arg(e.channel + 1));
    // An interval of 0 means "once" and passes; the limit applies to repeating events.
    if (e.everyMs > 0 && e.everyMs < kMinEveryMs)
        return fail(QStringLiteral("\"every\" below %1 s").arg(kMinEveryMs / 1000.0));
    if (e.kind == SceneMotion && (e.everyMs > 0 || e.atMs > 0))
        return fail(QStringLiteral("a scene-motion event follows the picture: no times"));
    // An event that lasts past its next start would overlap itself.
    if (e.everyMs > 0 && e.forMs >= e.everyMs)
        return fail(QStringLiteral("\"for\" must be shorter than \"every\""));
    *event = e;
    return true;
}

QString KVSimScript::kindName(Kind kind)
{
    for (const KindEntry& k : kinds) {
        if (k.kind == kind)
            return QLatin1String(k.name);
    }
    return QString();
}

QString KVSimScript::describe(const Event& e)
{
    auto seconds = [](qint64 ms) { return QString::number(ms / 1000.0); };
    QString text = e.device + QStringLiteral(": ") + kindName(e.kind);
    if (e.kind == Sensor)
        text += QStringLiteral(" input %1").arg(e.channel + 1);
    else if (e.channel >= 0)
        text += QStringLiteral(" channel %1").arg(e.channel + 1);
    if (e.atMs > 0)
        text += QStringLiteral(" at ") + seconds(e.atMs);
    if (e.everyMs > 0)
        text += QStringLiteral(" every ") + seconds(e.everyMs);
    // The duration is written even when it equals the default. The two kinds left out are those
    // for which parse() refuses "for".
    if (e.kind != Firmware && e.kind != SceneMotion)
        text += QStringLiteral(" for ") + seconds(e.forMs);
    return text;
}

// Without "every" the firmware notice comes once. The two timed motions drift against each other:
// starts at 20, 87 and 154 s against 45, 104 and 163 s, so the gap goes from 25 to 17 to 9 s.
QStringList KVSimScript::defaultScript()
{
    return {
        QStringLiteral("Gate Camera: motion channel 1 at 20 every 67 for 8"),
        QStringLiteral("Warehouse DVR 16: motion channel 3 at 45 every 59 for 6"),
        QStringLiteral("Campus NVR 32: sensor input 2 at 90 every 283 for 15"),
        QStringLiteral("Shop DVR 4: loss at 100 every 600 for 10"),
        QStringLiteral("Lobby DVR 8: firmware at 30"),
        QStringLiteral("Yard Camera: scene-motion channel 1"),
    };
}
