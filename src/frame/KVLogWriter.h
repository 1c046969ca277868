#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QUuid>

class KVLogStruct;
class QSqlError;
enum class SqlFailure;

// Writes every log row of the process from a thread of its own: queued records go to the
// database once a second in one transaction, at once when a record asks for it, and once more
// at shutdown. Only the writer's thread touches the queue.
//
// A pass the database or its disk refuses (another program holds it, it is read-only, the disk
// is full, the file is gone) keeps its rows, in order, for the next pass, and says so once
// through rowsRefused() until a pass gets through again. Only a row refused for itself (it
// names a user or channel removed meanwhile) is given up.
class KVLogWriter : public QObject
{
    Q_OBJECT

public:
    // Rows kept while the database refuses them; beyond this the oldest are given up, and
    // rowsDropped() says how many.
    static constexpr int kMaxKeptRows = 100000;

    // The process-wide writer, created without parent on first use (on the GUI thread).
    static KVLogWriter *instance();

    explicit KVLogWriter(QObject *parent = nullptr);
    // Records still queued are dropped unwritten.
    ~KVLogWriter() override;

    int queuedCount() const { return m_queue.size(); }
    // The last pass was refused and its rows wait for the next one.
    bool isRefused() const { return m_refused; }

    // The operator's words for a refusal: the database's path and what refused.
    static QString refusalText(SqlFailure failure, const QString &databasePath,
                               const QString &detail);

    // What became of the rows an earlier run kept beside the database.
    struct Replay
    {
        int read = 0;      // rows the file gave back
        int waiting = 0;   // of those, still refused by the database (kept)
        QString refusal;   // why they wait (refusalText), when they do
        QString damage;    // why the file was not read whole; empty when it was
        QString keptAside; // where a damaged file was moved
    };
    // At start, before the writer runs on a thread of its own: the rows of the file (see
    // LogSpillFile) go in front of anything queued and one pass is tried at once. A file whose
    // batch already reached the tables (the end came between the two) is only removed; the
    // file is removed once its rows are written, in the same pass as the mark of their batch,
    // so no row is written twice. A damaged file gives what it holds before the damage and is
    // moved aside.
    Replay replayKept(const QString &path);
    // At the end, on the writer's thread, after its last pass: the rows still refused replace
    // the file (in order, those of an earlier run first). How many were kept; -1 when the file
    // could not be written whole: then the rows stay queued, to be offered again, and the file
    // there before is unchanged.
    int keepUnwritten(const QString &path);

public slots:
    void doWork();
    void writeLogs(KVLogStruct *record);
    void wmQuit();

signals:
    // A write-now record and everything queued before it are in the database.
    void wrLogComplete();
    // A write-now record was refused by the database and is kept with the rows before it:
    // whoever waits for it need not wait longer.
    void wrLogKept();
    // A pass was refused; the text says by what. Once, until a pass is written again.
    void rowsRefused(const QString &text);
    // The oldest rows are being given up because more than kMaxKeptRows wait. Once, until a
    // pass is written again.
    void rowsDropped(const QString &text);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    // True when the whole queue reached the database (or it was empty).
    bool writeQueue();
    // One pass's transaction: what refused it, or None once it is committed.
    SqlFailure writeBatch(const QList<KVLogStruct *> &batch,
                          QList<KVLogStruct *> *refusedForThemselves, QSqlError *error);
    void keep(QList<KVLogStruct *> batch, SqlFailure failure, const QString &detail);

    QList<KVLogStruct *> m_queue;
    int m_timerId = 0;
    bool m_refused = false;
    bool m_dropTold = false;
    QString m_refusal;
    // The rows of an earlier run's file still queued, its batch and (while it is in place) path.
    QSet<KVLogStruct *> m_replayRows;
    QUuid m_replayBatch;
    QString m_replayPath;
};
