#pragma once

#include <QList>
#include <QObject>

class KVLogStruct;

// Writes every log row of the process from a thread of its own: queued records go to the
// database once a second in one transaction, at once when a record asks for it, and once more
// at shutdown. Only the writer's thread touches the queue.
class KVLogWriter : public QObject
{
    Q_OBJECT

public:
    // The process-wide writer, created without parent on first use (on the GUI thread).
    static KVLogWriter *instance();

    explicit KVLogWriter(QObject *parent = nullptr);
    // Records still queued are dropped unwritten.
    ~KVLogWriter() override;

    int queuedCount() const { return m_queue.size(); }

public slots:
    void doWork();
    void writeLogs(KVLogStruct *record);
    void wmQuit();

signals:
    // A write-now record and everything queued before it are in the database.
    void wrLogComplete();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void writeQueue();

    QList<KVLogStruct *> m_queue;
    int m_timerId = 0;
};
