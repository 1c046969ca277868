#pragma once

#include <QObject>

// The seven function rights of a user, the right columns of its TUser row.
class KVUserBaseRight : public QObject
{
    Q_OBJECT
public:
    explicit KVUserBaseRight(QObject *parent = nullptr);
    // Copies the flags and joins the source's Qt parent.
    KVUserBaseRight(const KVUserBaseRight &other);

    void setAll(bool on);
    bool operator==(const KVUserBaseRight &other) const;

    bool DeviceOP = false;
    bool GroupOP = false;
    bool LogOP = false;
    bool EmapOP = false;
    bool LocalRecordSchuOP = false;
    bool AlarmConfig = false;
    bool GetReportOP = false;
};
