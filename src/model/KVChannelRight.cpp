/*
 * Holds one user's flags for one channel; granting and denying both set the two ids and then write
 * the same value to all eight flags through setAll.
 */
#include "KVChannelRight.h"

KVChannelRight::KVChannelRight(QObject *parent)
    : QObject(parent)
{
}

// QObject cannot be copied, so the base is built afresh under the source's parent; signal
// connections and the object name do not carry over.
KVChannelRight::KVChannelRight(const KVChannelRight &other)
    : QObject(other.parent()),
      UserID(other.UserID),
      GroupChannelID(other.GroupChannelID),
      LiveView(other.LiveView),
      PTZControl(other.PTZControl),
      Capture(other.Capture),
      Record(other.Record),
      Playback(other.Playback),
      DownloadRecord(other.DownloadRecord),
      RemoteRecord(other.RemoteRecord),
      LocalPlayBack(other.LocalPlayBack)
{
}

void KVChannelRight::setAll(bool on)
{
    LiveView = PTZControl = Capture = Record = Playback = DownloadRecord = RemoteRecord
        = LocalPlayBack = on;
}

void KVChannelRight::grantAll(qint64 userId, qint64 groupChannelId)
{
    UserID = userId;
    GroupChannelID = groupChannelId;
    setAll(true);
}

void KVChannelRight::denyAll(qint64 userId, qint64 groupChannelId)
{
    UserID = userId;
    GroupChannelID = groupChannelId;
    setAll(false);
}
