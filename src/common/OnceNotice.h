#pragma once

#include <QMutex>
#include <QString>

// A failure that repeats (each picture, each alarm burst, each recorder tick) is told to the
// operator once: again only when its cause changes, or after the thing it is about worked in
// between. Safe to use from several threads.
class OnceNotice
{
public:
    // True when this cause is to be told now: it differs from the one told last, or nothing
    // has been told since the last success. The cause is remembered as told.
    bool tell(const QString &cause);
    // The thing worked: the next failure is told again, whatever its cause.
    void succeeded();

private:
    QMutex m_mutex;
    QString m_toldCause;
    bool m_told = false;
};
