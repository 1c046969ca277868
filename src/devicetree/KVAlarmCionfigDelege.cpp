/*
 * Fixes the check state of the base delegate to model role Qt::UserRole + 8.
 */
#include "KVAlarmCionfigDelege.h"

KVAlarmCionfigDelege::KVAlarmCionfigDelege(QObject *parent)
    : KVCheckRoleDelegate(Qt::UserRole + 8, true, parent)
{
}
