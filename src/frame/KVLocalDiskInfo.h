#pragma once

#include <QObject>
#include <QString>

#include <optional>

// Watches the free space of the manual-recording folder's volume from a thread of its own,
// every 20000 ms, and asks for a warning once each time it falls below the configured limit:
// not again while it stays short, only after it had room again (the limit and a margin, so
// that a volume hovering at the limit does not warn on every check). Short-lived instances
// serve the measuring operations to the settings dialog and the recorder.
class KVLocalDiskInfo : public QObject
{
    Q_OBJECT

public:
    static constexpr int kCheckIntervalMs = 20000;

    // The process-wide monitor, created without parent on first use (GUI thread).
    static KVLocalDiskInfo *instance();

    explicit KVLocalDiskInfo(QObject *parent = nullptr);

    // True when the volume of the path has less free space than the "file/DiskFree" limit, a
    // completely full volume included; showMessageRequest only the first time of a shortage of
    // this object's path. A volume that cannot be measured raises no warning and ends nothing.
    bool checkFreeSpace(const QString &path);
    // Room above the limit that ends a shortage: a tenth of the limit, at least this many MB.
    static constexpr quint64 kRecoveredMarginMB = 16;
    static quint64 recoveredAtMB(quint64 limitMB);

    // Free megabytes (2^20 bytes) of the volume that holds the path; nothing when the path is
    // empty or its volume can't be measured.
    static std::optional<quint64> measureFreeMB(const QString &path);
    // The same with 0 standing for a failure, for callers that only compare.
    static quint64 freeSpaceMB(const QString &path);
    // Total and free megabytes; false (outputs unchanged) on failure.
    static bool diskSpaceMB(const QString &path, quint64 &totalMB, quint64 &freeMB);

    // The warning rule on its own: measured and below the limit.
    static bool isShortOfSpace(std::optional<quint64> freeMB, quint64 limitMB);

    // The text a warning names: the volume's mount point.
    static QString volumeOf(const QString &path);

public slots:
    void doWork();
    void wmQuit();

signals:
    void showMessageRequest(QString drive);

protected:
    void timerEvent(QTimerEvent *event) override;
    // Tests replace the measurement; the client measures the real volume.
    virtual std::optional<quint64> measure(const QString &path) const;

private:
    int m_timerId = 0;
    // The path of the shortage told, while it lasts.
    QString m_shortageTold;
};
