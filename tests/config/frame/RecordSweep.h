#pragma once

// What the two record sweeps over the default fleet's pages share: the fleet they open each
// device of, the records whose write is an order, and the fields the device decides itself.

#include "ConfigPageFixture.h"
#include "KVSimParamTable.h"

#include <QHash>
#include <QStringList>
#include <QtGlobal>

namespace RecordSweep {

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

// The default fleet under the dialog, one case a device: each case keeps the records of the
// device it changes, and they are put back for the next case.
struct Fleet
{
    ConfigPageFixture::Fixture fixture;
    QStringList devices;

    bool start()
    {
        const QList<KVSimDevice> fleet = ConfigPageFixture::defaultFleetProfiles();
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
