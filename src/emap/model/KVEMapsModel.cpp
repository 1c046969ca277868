/*
 * Holds the map records and a channel-to-maps index, both filled from the database by loadEmaps. A
 * new or changed record is stored first and reaches memory only when the store succeeded; removals
 * and index changes touch memory alone, so their rows are the caller's business. Names are
 * compared through NameRules before a store. The model frees the records it still holds.
 */
#include "KVEMapsModel.h"
#include "NameRules.h"

#include "KVEmap.h"
#include "KVEmapObject.h"
#include "KVEmapObjectTable.h"
#include "KVEmapTable.h"
#include "KVGroupsModel.h"
#include "KVRegistryNotices.h"
#include "Model_ServiceLocator.h"

#include "EmapLog.h"
#include "LanguageTable.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace {
constexpr int TextMapsNotRead = 4449;
// "A map with this name already exists."
constexpr int TextNameTaken = 831;
}

KVEMapsModel::KVEMapsModel(QObject *parent)
    : QObject(parent)
{
    loadEmaps();
}

KVEMapsModel::~KVEMapsModel()
{
    qDeleteAll(m_emaps);
}

void KVEMapsModel::loadEmaps()
{
    // Frees the old records, so pointers taken from emaps() before a reload must not be used after
    // it.
    qDeleteAll(m_emaps);
    m_emaps.clear();
    m_channelEmaps.clear();
    QList<int> channels;
    QString failure;
    {
        KVEmapTable table;
        SqlRead<QList<KVEmap *>> read = table.selectAll();
        failure = read.error();
        m_emaps = read.take();
    }
    {
        // The hot spots come as (channel, map) pairs in one pass, without object records.
        KVEmapObjectTable table;
        const SqlRead<QList<QPair<int, int>>> spots = table.hotSpotChannelMaps();
        // The first failure is the one reported; either read failing marks the whole load as
        // failed.
        if (failure.isEmpty())
            failure = spots.error();
        QSet<int> seen;
        for (const QPair<int, int> &spot : spots.value()) {
            addChannelEmap(spot.first, spot.second);
            // Each channel is marked once, however many hot spots it has.
            if (!seen.contains(spot.first)) {
                seen.insert(spot.first);
                channels.append(spot.first);
            }
        }
    }
    if (KVGroupsModel *groups = Model_ServiceLocator::getGroupsModel())
        groups->markHotSpotChannels(channels);
    m_loadFailed = !failure.isEmpty();
    if (m_loadFailed) {
        qCWarning(lcEmap) << "the maps could not be read:" << failure;
        KVRegistryNotices::showText(getText(TextMapsNotRead).arg(failure));
    }
}

bool KVEMapsModel::reloadIfFailed()
{
    // A load that succeeded is not repeated, which keeps the record pointers held elsewhere valid.
    if (m_loadFailed)
        loadEmaps();
    return !m_loadFailed;
}

bool KVEMapsModel::addEmap(KVEmap *emap)
{
    // Every door a map's name enters by ends here: a name the operator could not tell from
    // another map's is refused whichever dialog let it through.
    if (emap && containsEmapName(emap->Name)) {
        KVRegistryNotices::showTextId(TextNameTaken);
        // A refused name frees the record here, so the caller must not use the pointer afterwards.
        delete emap;
        return false;
    }
    KVEmapTable table;
    if (!table.insert(emap)) {
        KVRegistryNotices::showTextId(452);
        return false;
    }
    m_emaps.append(emap);
    return true;
}

bool KVEMapsModel::modifyEmap(const KVEmap *emap)
{
    if (!emap)
        return false;
    // The match is by ID, so emap may be a separate copy; the held record keeps its address and
    // pointers to it stay good.
    for (KVEmap *held : std::as_const(m_emaps)) {
        if (held->ID != emap->ID)
            continue;
        // Maps stored by earlier versions may share a name: one that keeps its own is stored.
        if (!NameRules::sameName(held->Name, emap->Name)
            && containsEmapName(emap->Name, emap->ID)) {
            KVRegistryNotices::showTextId(TextNameTaken);
            return false;
        }
        KVEmapTable table;
        if (!table.update(emap)) {
            KVRegistryNotices::showTextId(453);
            return false;
        }
        *held = *emap;
        return true;
    }
    return false;
}

bool KVEMapsModel::removeEmap(KVEmap *emap)
{
    // Matches the pointer, not the ID, and leaves the channel index alone; removeEmapFromChannels
    // deals with that separately.
    return m_emaps.removeOne(emap);
}

bool KVEMapsModel::containsEmap(int emapId) const
{
    if (emapId == -1)
        return true;
    for (const KVEmap *m : m_emaps) {
        if (m->ID == qint64(emapId))
            return true;
    }
    return false;
}

bool KVEMapsModel::containsEmapName(const QString &name, qint64 ownId) const
{
    for (const KVEmap *m : m_emaps) {
        if (m->ID != ownId && NameRules::sameName(m->Name, name))
            return true;
    }
    return false;
}

void KVEMapsModel::addChannelEmap(int channelId, int emapId)
{
    // Duplicates count: two hot spots of a channel on map 5 give [5, 5], and removing one of them
    // leaves [5].
    m_channelEmaps[channelId].append(emapId);
}

bool KVEMapsModel::removeChannelEmap(int channelId, int emapId)
{
    if (emapId == -1) {
        m_channelEmaps.remove(channelId);
        return false;
    }
    // take drops the entry, and a list of two or more goes back shortened: [5, 7] without 5
    // returns as [7] and answers false, while [5] is gone and answers true.
    QList<int> maps = m_channelEmaps.take(channelId);
    if (maps.size() < 2)
        return true;
    maps.removeOne(emapId);
    m_channelEmaps.insert(channelId, maps);
    return false;
}

QList<int> KVEMapsModel::removeEmapFromChannels(int emapId)
{
    QList<int> gone;
    // The lists are edited in place and no key is erased, so the iterator stays valid through the
    // loop.
    for (auto it = m_channelEmaps.begin(); it != m_channelEmaps.end(); ++it) {
        if (!it.value().contains(emapId))
            continue;
        if (it.value().size() == 1)
            gone.append(it.key());
        it.value().removeOne(emapId);
    }
    return gone;
}
