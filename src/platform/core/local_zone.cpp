/*
 * Puts the zone file's path in TZ, then has tzset() load it.
 */
#include "local_zone.h"

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

void LocalZone::readOnce()
{
#if defined(__GLIBC__)
    if (qEnvironmentVariableIsSet("TZ"))
        return;
    qputenv("TZ", QByteArrayLiteral(":/etc/localtime"));
    tzset();
#endif
}
