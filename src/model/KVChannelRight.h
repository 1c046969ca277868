#pragma once

#include <QObject>

// One TChannelRight row: what a user may do with one channel of the group tree.
class KVChannelRight : public QObject
{
    Q_OBJECT
public:
    explicit KVChannelRight(QObject *parent = nullptr);
    // Copies the ten fields and joins the source's Qt parent.
    KVChannelRight(const KVChannelRight &other);

    void grantAll(qint64 userId, qint64 groupChannelId);
    void denyAll(qint64 userId, qint64 groupChannelId);

    qint64 UserID = -1;
    qint64 GroupChannelID = -1;
    bool LiveView = false;
    bool PTZControl = false;
    bool Capture = false;
    bool Record = false;
    bool Playback = false;
    bool DownloadRecord = false;
    bool RemoteRecord = false;
    bool LocalPlayBack = false;

private:
    void setAll(bool on);
};
