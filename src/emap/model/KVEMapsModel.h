#pragma once

#include <QList>
#include <QMap>
#include <QObject>

class KVEmap;

// The one in-memory holder of every map, with the index of the maps each group channel lies on
// as a hot spot. It reads the tables once, at construction; afterwards every change of a map
// goes through it, so the database and the model stay in step.
class KVEMapsModel : public QObject
{
public:
    explicit KVEMapsModel(QObject *parent = nullptr);
    ~KVEMapsModel() override;

    // A copy of the list; the records stay the model's.
    QList<KVEmap *> emaps() const { return m_emaps; }
    // Stores the new record and appends it. On failure text 452 is shown and the record is gone;
    // a name another map holds is refused (text 831), the record gone too.
    bool addEmap(KVEmap *emap);
    // Stores the values of the held map with the same ID and copies them into it (its IsOpen
    // stays). No such map: false, silently; a changed name another map holds: text 831, false
    // (a map keeping its own name is stored, whoever else holds it); a failed store: text 453,
    // false.
    bool modifyEmap(const KVEmap *emap);
    // Takes the record out; from then on it belongs to the caller. No database work.
    bool removeEmap(KVEmap *emap);
    // -1 (the thumbnail grid) always exists.
    bool containsEmap(int emapId) const;
    // Whether a map other than the one of `ownId` holds the name (NameRules::sameName).
    bool containsEmapName(const QString &name, qint64 ownId = -1) const;

    void addChannelEmap(int channelId, int emapId);
    // One hot spot of the channel on emapId is gone (-1: every one). True when the channel lies
    // on no map any more.
    bool removeChannelEmap(int channelId, int emapId);
    // The channels that lay on emapId and on no other map, ascending. An emptied entry stays
    // until removeChannelEmap with -1.
    QList<int> removeEmapFromChannels(int emapId);
    // The channel index: channel to map identifiers, one entry per hot spot.
    const QMap<int, QList<int>> &channelIndex() const { return m_channelEmaps; }

    // Reads the tables again. A read that fails (the database held by another program past
    // the busy timeout, say) is shown as a toast and remembered, so that the maps are not taken
    // for none for the rest of the session.
    void loadEmaps();
    bool loadFailed() const { return m_loadFailed; }
    // Reads again when the last read failed; the page calls it when it is opened. True when
    // the maps are read.
    bool reloadIfFailed();

private:
    bool m_loadFailed = false;
    QList<KVEmap *> m_emaps;
    QMap<int, QList<int>> m_channelEmaps;
};
