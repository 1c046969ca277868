#pragma once

#include "KVDevice.h"
#include "KVModel_Base.h"

#include <QDateTime>
#include <QList>
#include <QPointer>

class KVGroupDevice;
class KVLocalRecordStrategy;

// One channel of a group device: one row of TGroupChannel plus the live state that the
// live view, playback, local recording and alarm configuration hang on it.
class KVGroupChannel : public KVModel_Base
{
    Q_OBJECT
public:
    enum ViewState { Disconnected = 0, Idle = 1, Playing = 2, OfflineWhilePlaying = 3 };
    static constexpr quint16 ZeroChannelNo = 200;

    explicit KVGroupChannel(QObject *parent = nullptr);
    KVGroupChannel(const QString &name, quint16 no, qint64 groupDeviceId, quint16 orderNum,
                   QObject *parent = nullptr);
    // Used by trees that mirror the group tree.
    KVGroupChannel(const QString &name, qint64 id, KVGroupDevice *groupDevice);
    ~KVGroupChannel() override;

    bool setCheckState(int state) override;

    int previewState() const { return m_previewState; }
    void setPreviewState(int state, bool notify);
    int playbackState() const { return m_playbackState; }
    void setPlaybackState(int state, bool notify);
    // A channel is in use while a view shows it or waits to resume it.
    bool isInUse() const;

    void applyDeviceStatus(int status);
    void emitLoginSuccess();

    // The group device that holds this channel, when it is its Qt parent.
    KVGroupDevice *groupDevice() const;

    qint64 ID = 0;
    QString Name;
    qint64 GroupDeviceID = 0;
    quint16 NO = 0;
    quint16 StreamType = 1;
    quint16 StreamContent = 1;
    quint16 StreamProtocol = 1;
    quint16 OrderNum = 0;
    KVLocalRecordStrategy *m_recordStrategy = nullptr;
    qint64 m_alarmConfigID = -1;
    // Weak: the devices model owns the device, and a removed one reads as gone.
    QPointer<KVDevice> m_device;
    QDateTime m_recordTime;
    bool m_isHotSpot = false;
    qint32 m_previewState = 0;
    qint32 m_playbackState = 0;
    QPointer<KVDevice> m_virtualDevice;
    quint64 VirtualChID = 0;
    bool m_isVirtual = false;
    bool IsChecked = false;
    bool IsStart = false;
    qint32 m_alarmConfigMark = 0;
    bool m_peaChanged = false;
    bool m_oscChanged = false;

signals:
    void checkStateChange();
    // The live view state changed (setPreviewState or the device's status): a pane that plays
    // the channel shows "offline while playing" on its picture.
    void previewStateChanged(int state);
    void LoginSuccess(QList<KVGroupChannel *> channels);

private:
    void notifyRow();
};
