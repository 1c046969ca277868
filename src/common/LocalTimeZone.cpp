#include "LocalTimeZone.h"

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

void LocalTimeZone::pin()
{
    if (qEnvironmentVariableIsSet("TZ"))
        return;
    // The leading colon names a file, which is what the library reads when TZ is unset.
    qputenv("TZ", QByteArrayLiteral(":/etc/localtime"));
    tzset();
}
