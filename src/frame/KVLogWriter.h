#pragma once

#include <QList>
#include <QObject>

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

public slots:
    void doWork();
    void writeLogs(KVLogStruct *record);
    void wmQuit();

signals:
    // A write-now record and everything queued before it are in the database.
    void wrLogComplete();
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
};
