#pragma once

#include <QObject>

// Copies one file at a time on the progress dialog's thread. A copy never replaces an existing
// file, except the one target the operator confirmed, which is written under a temporary name
// beside it and renamed over it only once complete.
class FileCopyWorker : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The copy itself, on the calling thread.
    static bool copyFile(const QString &from, const QString &to, bool replace);

public slots:
    void doCopy(const QString &from, const QString &to, bool replace);

signals:
    void copyFinished(bool copied);
};
