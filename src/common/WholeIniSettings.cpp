#include "WholeIniSettings.h"

#include "VexaLog.h"
#include "WholeIniFormat.h"

#include <QDebug>
#include <QEvent>
#include <QMutexLocker>
#include <QRecursiveMutex>

namespace {

// The category is made before the object: it is then still there when a settings object of
// the process's end is written.
void makeCategory()
{
    (void)lcCommon();
}

} // namespace

WholeIniSettings::WholeIniSettings(const QString &path, QRecursiveMutex *lock)
    : QSettings(path, WholeIniFormat::format())
    , m_lock(lock)
{
    makeCategory();
}

WholeIniSettings::WholeIniSettings(Scope scope, const QString &organization,
                                   const QString &application, QRecursiveMutex *lock)
    : QSettings(WholeIniFormat::format(), scope, organization, application)
    , m_lock(lock)
{
    makeCategory();
}

WholeIniSettings::~WholeIniSettings()
{
    // The toolkit's own write at destruction would follow and say nothing: what is pending
    // is written here. Refused, the toolkit tries once more, and the file stays whole either
    // way.
    syncTold("as the settings were closed");
}

bool WholeIniSettings::syncTold(const char *when, QString *why)
{
    QString reason;
    bool written = false;
    if (m_lock) {
        QMutexLocker locked(m_lock);
        written = WholeIniFormat::sync(*this, &reason);
    } else {
        written = WholeIniFormat::sync(*this, &reason);
    }
    if (!written)
        qCWarning(lcCommon) << "settings file could not be written" << when << ":" << fileName()
                            << reason;
    if (why)
        *why = reason;
    return written;
}

bool WholeIniSettings::event(QEvent *event)
{
    // The toolkit's deferred write of a changed object.
    if (event->type() == QEvent::UpdateRequest) {
        syncTold("after a change");
        return true;
    }
    return QSettings::event(event);
}
