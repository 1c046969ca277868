/*
 * Remembers the last cause under a mutex; a separate flag lets even an empty cause be told once.
 */
#include "OnceNotice.h"

#include <QMutexLocker>

bool OnceNotice::tell(const QString &cause)
{
    QMutexLocker lock(&m_mutex);
    if (m_told && m_toldCause == cause)
        return false;
    m_told = true;
    m_toldCause = cause;
    return true;
}

void OnceNotice::succeeded()
{
    QMutexLocker lock(&m_mutex);
    m_told = false;
    m_toldCause.clear();
}
