/*
 * Ties the shared check-box delegate to model role Qt::UserRole + 5.
 */
#include "KVRecordScheludeDelege.h"

KVRecordScheludeDelege::KVRecordScheludeDelege(QObject *parent)
    : KVCheckRoleDelegate(Qt::UserRole + 5, true, parent)
{
}
