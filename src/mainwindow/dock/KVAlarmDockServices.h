#pragma once

#include <QDateTime>
#include <QString>
#include <QVector>

#include <functional>

class QAbstractItemModel;
class QObject;
class QStandardItemModel;
class QWidget;

// What the alarm dock needs of the alarm subsystem, which sits above the shell: its two table
// models, the type filter, the clearing of the list, the counting indicator and what an alarm
// row carries. The alarm subsystem's set-up installs the functions at start-up; until then the
// dock shows empty tables and its buttons change nothing beyond the dock.
class KVAlarmDockServices
{
public:
    // What the dock reads of one alarm.
    struct AlarmFacts
    {
        int type = -1;
        QDateTime time;
        QString picturePath;
        QString recordPath;
    };

    std::function<QAbstractItemModel *()> alarmTable;
    std::function<QStandardItemModel *()> eventTable;
    std::function<void(const QVector<int> &types)> setShownAlarmTypes;
    std::function<void()> clearAllAlarms;
    std::function<QWidget *(QWidget *parent)> createIndicator;
    std::function<void(QWidget *indicator, int type)> countAlarm;
    std::function<void(QWidget *indicator)> clearIndicator;
    std::function<AlarmFacts(QObject *alarm)> facts;
    std::function<void(QObject *alarm, const QString &path)> setPicturePath;

    static void install(const KVAlarmDockServices &services);
    static const KVAlarmDockServices &get();
    static void reset();
};
