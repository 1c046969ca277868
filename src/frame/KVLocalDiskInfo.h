#pragma once

#include <QObject>
#include <QString>

#include <optional>

// Watches the free space of the manual-recording folder's volume from a thread of its own and
// asks for a warning every 20000 ms while it is below the configured limit. Short-lived
// instances serve the measuring operations to the settings dialog and the recorder.
class KVLocalDiskInfo : public QObject
{
    Q_OBJECT

public:
    static constexpr int kCheckIntervalMs = 20000;

    // The process-wide monitor, created without parent on first use (GUI thread).
    static KVLocalDiskInfo *instance();

    explicit KVLocalDiskInfo(QObject *parent = nullptr);

    // True (and showMessageRequest) when the volume of the path has less free space than the
    // "file/DiskFree" limit, a completely full volume included. A volume that cannot be measured
    // raises no warning.
    bool checkFreeSpace(const QString &path);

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
};
