#pragma once

#include <QTreeWidget>

class KVDevice;

// The builder's left tree: the registered real devices with channels, each with its channels.
// Device items carry the device (user role); channel items their channel number.
class KVRealDeviceTree : public QTreeWidget
{
    Q_OBJECT
public:
    explicit KVRealDeviceTree(QWidget *parent = nullptr);

    void load(const QList<KVDevice *> &registered);
    static KVDevice *deviceOf(const QTreeWidgetItem *item);
    QList<KVDevice *> sources() const;

    // The name of channel no of a source; a source with a zero channel shows its last channel as
    // 0 where the whole source is meant.
    static QString channelText(const KVDevice *source, int no, bool zeroAsDigit);
    // Whether a source's channel counts as connected (state 2 for kind 3 with state records,
    // else the source's own session).
    static bool channelConnected(const KVDevice *source, int no, bool missingStateCounts);
};
