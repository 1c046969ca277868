#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

// One record file of the local recorder: its channel, its path, when it was started and, once
// it is closed, the stream times of its first and last frame.
class KVLocalRecordFileInfo : public QObject
{
    Q_OBJECT
public:
    explicit KVLocalRecordFileInfo(QObject *parent = nullptr);
    ~KVLocalRecordFileInfo() override;

    // "yyyyMMdd hh:mm:ss"; a null time is the empty text.
    static QString timeText(const QDateTime &time);
    static QDateTime timeFromText(const QString &text);
    // SaveTime and its day, which the disk policy and the day lists compare often.
    void setSaveTime(const QDateTime &time);

    qint64 ID = -1;
    qint64 GroupDevId = 0;
    qint64 ChannelId = 0;
    QString filePath;
    QDateTime SaveTime;
    QDate saveDay;
    QDateTime StartTime;
    QDateTime EndTime;
    bool timesKnown = false;
    // The adapter still writes the file: the disk policy must not delete it.
    bool writing = false;
};
