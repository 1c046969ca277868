/*
 * Turns the entries of a device list into new devices and explains the ones it refuses, without
 * adding anything to the registry. Each entry must pass the input check against the registry, then
 * must not repeat a name or an address and port already taken from the same list. The refusals
 * become a text of limited length for the operator.
 */
#include "DeviceListJudge.h"

#include "KVDevice.h"
#include "KVDeviceInput.h"
#include "KVDevicesModel.h"
#include "LanguageTable.h"
#include "NameRules.h"

#include <QSet>

namespace {
constexpr int TextNameTaken = 959;
constexpr int TextAddressTaken = 960;
// "%1 of the %2 devices in the list were not added:", "Entry %1 (%2): %3",
// "... and %1 more."
constexpr int TextReportHead = 5549;
constexpr int TextReportLine = 5550;
constexpr int TextReportMore = 5551;
} // namespace

// The caller owns the returned devices. Both output lists may be null and are appended to, not
// cleared. Entry numbers start at 1 and entryOf runs parallel to the result: if the second of
// three entries is refused, two devices come back with the numbers 1 and 3.
QList<KVDevice *> DeviceListJudge::judge(const QList<KVDeviceListFile::Entry> &entries,
                                         const KVDevicesModel *registry,
                                         QList<Refused> *refused, QList<int> *entryOf)
{
    QList<KVDevice *> taken;
    QSet<QString> takenNames;
    QSet<QString> takenPlaces;
    for (int i = 0; i < entries.size(); ++i) {
        const KVDeviceListFile::Entry &e = entries.at(i);
        KVDeviceInput input;
        input.name = e.name;
        input.addressText = e.address;
        input.portText = e.portText;
        input.user = e.user;
        input.password = e.password;
        const KVDeviceInput::Failure failure = input.check(registry);
        bool refusedHere = failure.failed();
        QString reason = refusedHere ? failure.message() : QString();
        // Two entries of one list are two devices of the registry: the second of one name,
        // or of one address and port, is refused as the registry would refuse it. Looked up,
        // not compared with each entry taken: a list of thousands is judged on the window's
        // thread.
        const QString compared = NameRules::comparedForm(input.name);
        const QString place = input.address() + QLatin1Char(':') + QString::number(input.port());
        if (!refusedHere && takenNames.contains(compared)) {
            refusedHere = true;
            reason = getText(TextNameTaken);
        } else if (!refusedHere && takenPlaces.contains(place)) {
            refusedHere = true;
            reason = getText(TextAddressTaken);
        }
        if (refusedHere) {
            if (refused) {
                const QString name = NameRules::stored(e.name);
                refused->append({i + 1, shownName(name.isEmpty() ? e.address : name),
                                 reason});
            }
            // A refused entry leaves its name and place free, so a later entry with the same ones
            // can still be taken.
            continue;
        }
        auto *d = new KVDevice;
        input.fill(d);
        taken.append(d);
        takenNames.insert(NameRules::comparedForm(d->Name));
        takenPlaces.insert(d->Address + QLatin1Char(':') + QString::number(d->Port));
        if (entryOf)
            entryOf->append(i + 1);
    }
    return taken;
}

QString DeviceListJudge::report(const QList<Refused> &refused, int total)
{
    if (refused.isEmpty())
        return QString();
    QStringList lines{getText(TextReportHead).arg(refused.size()).arg(total)};
    for (int i = 0; i < refused.size() && i < MaxLines; ++i) {
        const Refused &r = refused.at(i);
        // The name and reason go in through one arg() call: in separate calls, a "%1" inside a
        // device name would be replaced by the reason.
        lines << getText(TextReportLine).arg(r.entry).arg(r.shown, r.reason);
    }
    // With three refusals more than MaxLines, this line reports 3.
    if (refused.size() > MaxLines)
        lines << getText(TextReportMore).arg(refused.size() - MaxLines);
    return lines.join(QLatin1Char('\n'));
}

// Makes a name fit to show: control and invisible characters and lone surrogates become the
// replacement character. The limit counts characters, a surrogate pair as one. With limit 2, "abc"
// gives "ab" and an ellipsis, while "ab" ends the loop first and stays whole.
QString DeviceListJudge::shownName(const QString &name, int limit)
{
    QString out;
    int count = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (count >= limit) {
            out += QChar(0x2026);
            break;
        }
        const QChar c = name.at(i);
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            out += c;
            out += name.at(++i);
        } else if (c.isSurrogate() || NameRules::isControl(c) || NameRules::isInvisible(c)) {
            out += QChar(QChar::ReplacementCharacter);
        } else {
            out += c;
        }
        ++count;
    }
    return out;
}
