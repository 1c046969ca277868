/*
 * Only hands the base delegate its check role and a false flag.
 */
#include "KVLoaclPlayBackDelege.h"

KVLoaclPlayBackDelege::KVLoaclPlayBackDelege(QObject *parent)
    : KVCheckRoleDelegate(Qt::UserRole + 1, false, parent)
{
}
