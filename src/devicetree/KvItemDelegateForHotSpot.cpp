/*
 * Passes the parent on; the changed decoration role is an inline override.
 */
#include "KvItemDelegateForHotSpot.h"

KvItemDelegateForHotSpot::KvItemDelegateForHotSpot(QObject *parent)
    : KvItemDelegate(parent)
{
}
