#pragma once

#include "KvTableModel.h"

#include <QList>

class KVDevice;
struct LanSearchResult;

// The devices the LAN search found: unregistered KVDevice objects (ID -1, no session) that
// only carry the found values; the model owns them.
class KVOnlineDevicesModel : public KvTableModel
{
    Q_OBJECT
public:
    explicit KVOnlineDevicesModel(QObject *parent = nullptr);
    ~KVOnlineDevicesModel() override;

    void retranslateHeaders();
    // False, and no row, for a record whose channel count lies outside the client's limits.
    bool addSearchResult(const LanSearchResult &record);
    KVDevice *deviceAt(const QModelIndex &index) const;
    void clear();
    QList<KVDevice *> devices() const { return m_devices; }

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    void destroyAll();

    QList<KVDevice *> m_devices;
};
