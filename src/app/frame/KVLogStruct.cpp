/*
 * A QObject owned by its parent, if given; write() is empty.
 */
#include "KVLogStruct.h"

KVLogStruct::KVLogStruct(QObject *parent) : QObject(parent)
{
}

KVLogStruct::~KVLogStruct() = default;

void KVLogStruct::write()
{
}
