#pragma once

#include <QDateTime>
#include <QObject>
#include <QSqlError>
#include <QString>

// One log row on its way to the database, and the display form of a row read back. Records made
// for the writer have no parent; the writer owns them once handed over and deletes them.
class KVLogStruct : public QObject
{
    Q_OBJECT

public:
    explicit KVLogStruct(QObject *parent = nullptr);
    ~KVLogStruct() override;

    // Inserts the record's row on the calling thread's own connection; the statement's error,
    // or no error. The base writes nothing.
    virtual QSqlError write();

    // The text form of m_strHappenTime. The tables select and purge rows by comparing these
    // texts, so every record and every bound time goes through this one form.
    static QString happenTimeText(const QDateTime &when);

    QString m_strUserName;
    QString m_strGroupName;
    QString m_strGroupDeviceName;
    QString m_strChannelName;
    QString m_strHappenTime;
    QString m_strTypeText;
    QString m_strComment;
    bool m_bWriteNow = false;
};

Q_DECLARE_METATYPE(KVLogStruct *)
