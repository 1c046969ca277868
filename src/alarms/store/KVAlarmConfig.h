#pragma once

#include <QObject>
#include <QString>

// How a strategy reacts to one alarm kind: one row of TAlarmConfig. The running linkage reads
// these objects; the configuration page edits copies and hands their values over once the
// rows hold them.
class KVAlarmConfig : public QObject
{
    Q_OBJECT
public:
    enum Kind { Motion = 0, AlarmInput = 1, VideoLoss = 2 };

    explicit KVAlarmConfig(QObject *parent = nullptr);
    KVAlarmConfig(qint64 strategyId, QObject *parent);

    // The editable values (everything but ID, StrategyID and AlarmType) of another config.
    void copyValuesFrom(const KVAlarmConfig &other);
    bool triggersAction() const { return TriggerCapture || TriggerRecord || TriggerPopup; }

    qint64 ID = 0;
    qint64 StrategyID = 0;
    qint32 AlarmType = 0;
    bool TriggerCapture = false;
    qint32 CapturePicCount = 0;
    bool TriggerRecord = false;
    qint32 TriggerRecordTime = 1;   // minutes
    bool TriggerPopup = false;
    qint32 TriggerPopupTime = 1;    // minutes
    bool TriggerSound = false;
    QString SoundFilePath;
};
