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

    // The index's time base: "yyyyMMdd hh:mm:ss" of the time in UTC; a null time is the empty
    // text. The times below are held as UTC instants and shown in local time.
    static constexpr const char *kTimeBase = "UTC";
    static QString timeText(const QDateTime &time);
    // Reads timeText back (invalid when malformed); with spec LocalTime, a row written before
    // the index declared its time base, which held local wall-clock times.
    static QDateTime timeFromText(const QString &text, Qt::TimeSpec spec = Qt::UTC);
    // SaveTime and its local day, which the disk policy compares often.
    void setSaveTime(const QDateTime &time);

    qint64 ID = -1;
    qint64 GroupDevId = 0;
    qint64 ChannelId = 0;
    QString filePath;
    QDateTime SaveTime;
    QDate saveDay;         // the local date of SaveTime
    QDateTime StartTime;
    QDateTime EndTime;
    bool timesKnown = false;
    // The adapter still writes the file: the disk policy must not delete it.
    bool writing = false;
    // The drive that holds the file was not there when the index was read: its row is kept,
    // and the file counts again once its save folder is back.
    bool available = true;
    // The mark of the save folder the file was written in (KVSaveDriveIdentity): its row goes
    // with a missing file only on the drive that carries this mark. Empty for rows of older
    // versions and files written where no mark could be left: such a row goes only where the
    // folder is marked and other rows' files are beside its own.
    QString driveMark;
    // The row lacks the closing times: their update was refused and is tried again.
    bool timesPending = false;
};
