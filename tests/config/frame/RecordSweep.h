#pragma once

// What the two record sweeps over the default fleet's pages share: the fleet they open each
// device of, as shipped or filled, the records whose write is an order, the fields the device
// decides itself, and the bytes a Save wrote beyond what it should.

#include "ConfigPageFixture.h"
#include "KVSimParamTable.h"
#include "PageRules.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QtGlobal>
#include <QtTest>

namespace RecordSweep {

// A device's records by parameter.
using Records = QHash<quint32, KVSimParamImage>;

// Records whose write is an order to the device (restore, log search, file install), not a
// copy of what it holds.
inline bool isOrderRecord(quint32 id)
{
    const KVSimParamShape *shape = KVSimParamTable::find(id);
    return !shape || !shape->readable || id == 580;
}

// Fields whose value the device itself decides when it is read, so that what a page wrote is
// not what it reads back.
struct DeviceOwnedField
{
    quint32 paramId;
    int offset;
    int width;
    const char *why;
};
inline const DeviceOwnedField kDeviceOwnedFields[] = {
    {511, 20, 4, "the web port: a simulated device serves its web page, and reports its port, "
                 "only on a loopback address (0 elsewhere)"},
    {524, 8, 8, "the General page's clock: the page runs on the clock the device reported "
                "and every save sets it"},
};

inline bool deviceOwned(quint32 paramId, int offset)
{
    for (const DeviceOwnedField &f : kDeviceOwnedFields) {
        if (f.paramId == paramId && offset >= f.offset && offset < f.offset + f.width)
            return true;
    }
    return false;
}

// Words a page sets on every save because the device reads them as the save's address, not as
// a setting it holds (the records' own size words are left out of the fill).
const DeviceOwnedField kAddressFields[] = {
    {592, 4, 4, "lens shade: the record is sent to every channel (all-ones word)"},
    {1003, 73, 2, "802.1X: the delete and install orders, sent only with the Save that carries "
                  "one (0 otherwise)"},
    {524, 4, 4, "the General page's old layout: its time block's size word goes as that "
                "layout has it (44), whatever the device answered"},
    {524, 48, 4, "the General page's old layout: its network-time block's size word goes as "
                 "that layout has it (12), whatever the device answered"},
};

inline bool addressField(quint32 paramId, int offset)
{
    for (const DeviceOwnedField &f : kAddressFields) {
        if (f.paramId == paramId && offset >= f.offset && offset < f.offset + f.width)
            return true;
    }
    return false;
}

// Every byte of each readable, writable record of the device but its leading size word set to
// the pattern: values outside every list and range the pages know.
inline void fillDevice(KVSimDevice &d, char pattern)
{
    const auto fill = [pattern](QByteArray &record, bool sizeWord) {
        for (int k = sizeWord ? 4 : 0; k < record.size(); ++k)
            record[k] = pattern;
    };
    int count = 0;
    const KVSimParamShape *shapes = KVSimParamTable::all(&count);
    for (int k = 0; k < count; ++k) {
        const KVSimParamShape &shape = shapes[k];
        if (!shape.readable || !shape.writable)
            continue;
        KVSimParamImage &image = d.currentImage(shape.id);
        fill(image.header, shape.headerSizeWord);
        for (QByteArray &item : image.items)
            fill(item, shape.itemSizeWord);
    }
}

// The fills a sweep walks: the records as shipped, then values outside every list and range,
// a zero address, an account without a name.
inline QStringList fillNames()
{
    return {QStringLiteral("shipped"), QStringLiteral("00"), QStringLiteral("7f"),
            QStringLiteral("c1")};
}

// One row a fill of `fills` for the device, in columns "device" and "fill" (-1: as shipped).
inline void addFillRows(const QString &device, const QStringList &fills = fillNames())
{
    for (const QString &fill : fills) {
        const bool shipped = fill == QLatin1String("shipped");
        QTest::newRow(qPrintable(device + (shipped ? QStringLiteral(", as shipped")
                                                   : QStringLiteral(", filled ") + fill)))
            << device << (shipped ? -1 : fill.toInt(nullptr, 16));
    }
}

inline bool inPlaces(const QList<PageRules::Place> &places, quint32 id, int item, int k)
{
    for (const PageRules::Place &e : places) {
        if (e.paramId != id || e.item != item)
            continue;
        for (const RecordEdits::Field &f : e.fields) {
            if (k >= f.offset && k < f.offset + f.width)
                return true;
        }
    }
    return false;
}

// Which records strayBytes() compares: those held after (the input sweep, which reads what a
// single change wrote), or those either side holds, so that a record or an item gone is a
// difference too (the failed-save sweep, which compares whole Saves).
enum class Walk { After, Both };

// The bytes that differ from `before` outside every expected field and the fields the device
// decides itself or reads as a save's address. Empty `expected`: every byte that differs.
inline QStringList strayBytes(const Records &before, const Records &after,
                              const QList<PageRules::Place> &expected, Walk walk = Walk::After)
{
    QStringList list;
    const auto check = [&](quint32 id, int item, const QByteArray &a, const QByteArray &b) {
        if (a.size() != b.size()) {
            list << QStringLiteral("param %1 item %2: size %3 -> %4").arg(id).arg(item)
                        .arg(a.size()).arg(b.size());
            return;
        }
        QList<int> bytes;
        for (int k = 0; k < a.size(); ++k) {
            if (a[k] != b[k] && !deviceOwned(id, k) && !addressField(id, k)
                && !inPlaces(expected, id, item, k))
                bytes << k;
        }
        if (bytes.isEmpty())
            return;
        QStringList shown;
        for (int k : bytes.mid(0, 6))
            shown << QStringLiteral("%1 (%2->%3)").arg(k)
                         .arg(quint8(a[k]), 2, 16, QLatin1Char('0'))
                         .arg(quint8(b[k]), 2, 16, QLatin1Char('0'));
        list << QStringLiteral("param %1 %2 byte %3%4").arg(id)
                    .arg(item == RecordEdits::Header ? QStringLiteral("header")
                                                     : QStringLiteral("item %1").arg(item))
                    .arg(shown.join(QStringLiteral(", ")))
                    .arg(bytes.size() > 6 ? QStringLiteral(" (%1 bytes)").arg(bytes.size())
                                          : QString());
    };
    QSet<quint32> ids;
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        ids << it.key();
    for (auto it = before.cbegin(); walk == Walk::Both && it != before.cend(); ++it)
        ids << it.key();
    for (quint32 id : std::as_const(ids)) {
        if (isOrderRecord(id))
            continue;
        const KVSimParamImage old = before.value(id);
        const KVSimParamImage now = after.value(id);
        check(id, RecordEdits::Header, old.header, now.header);
        const qsizetype items =
            walk == Walk::Both ? qMax(old.items.size(), now.items.size()) : now.items.size();
        for (int k = 0; k < items; ++k)
            check(id, k, old.items.value(k), now.items.value(k));
    }
    return list;
}

// The default fleet under the dialog, one case a device: each case keeps the records of the
// device it changes, and they are put back for the next case.
struct Fleet
{
    ConfigPageFixture::Fixture fixture;
    QStringList devices;

    // `extra`: devices beside the default fleet (another model's facts, for inputs no device
    // of the fleet shows).
    bool start(const QList<KVSimDevice> &extra = {})
    {
        const QList<KVSimDevice> fleet = ConfigPageFixture::defaultFleetProfiles() + extra;
        if (!fixture.start(fleet))
            return false;
        for (const KVSimDevice &d : fleet)
            devices << d.name;
        return true;
    }

    // The device's records as they are before the case changes them.
    QHash<quint32, KVSimParamImage> keep(const QString &device)
    {
        const QHash<quint32, KVSimParamImage> records =
            KVSimFleet::instance()->device(device).allCurrentImages();
        m_kept.insert(device, records);
        return records;
    }

    // Keeps the device's records for restore() and fills them with `fill` (left as shipped
    // where it is negative); `stored` gets the records the case starts from, `shipped` those
    // kept.
    bool prepare(const QString &device, int fill, Records *stored, Records *shipped = nullptr)
    {
        KVSimFleet *fleet = KVSimFleet::instance();
        const Records kept = keep(device);
        if (shipped)
            *shipped = kept;
        if (fill >= 0
            && !fleet->editDevice(device, [fill](KVSimDevice &d) { fillDevice(d, char(fill)); }))
            return false;
        *stored = fleet->device(device).allCurrentImages();
        return true;
    }

    void restore()
    {
        ConfigTestEnv::setEdition(QStringLiteral("tarvelon"));
        for (auto it = m_kept.cbegin(); it != m_kept.cend(); ++it) {
            KVSimFleet::instance()->editDevice(it.key(), [&it](KVSimDevice &d) {
                d.setAllCurrentImages(it.value());
            });
        }
        m_kept.clear();
    }

private:
    QHash<QString, QHash<quint32, KVSimParamImage>> m_kept;
};

} // namespace RecordSweep
