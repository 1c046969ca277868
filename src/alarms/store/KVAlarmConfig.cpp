/*
 * Sets up one alarm reaction and copies its editable values between objects, leaving the target's
 * identity alone.
 */
#include "KVAlarmConfig.h"

KVAlarmConfig::KVAlarmConfig(QObject *parent)
    : QObject(parent)
{
}

KVAlarmConfig::KVAlarmConfig(qint64 strategyId, QObject *parent)
    : QObject(parent)
    , StrategyID(strategyId)
    , SoundFilePath(QStringLiteral(""))
{
}

// The fields are listed by hand, so a new editable one has to be added here.
void KVAlarmConfig::copyValuesFrom(const KVAlarmConfig &other)
{
    TriggerCapture = other.TriggerCapture;
    CapturePicCount = other.CapturePicCount;
    TriggerRecord = other.TriggerRecord;
    TriggerRecordTime = other.TriggerRecordTime;
    TriggerPopup = other.TriggerPopup;
    TriggerPopupTime = other.TriggerPopupTime;
    TriggerSound = other.TriggerSound;
    SoundFilePath = other.SoundFilePath;
}
