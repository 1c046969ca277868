/*
 * Gives log records their base: a write that stores nothing, and the shared time text.
 */
#include "KVLogStruct.h"

KVLogStruct::KVLogStruct(QObject *parent) : QObject(parent)
{
}

KVLogStruct::~KVLogStruct() = default;

QSqlError KVLogStruct::write()
{
    return QSqlError();
}

QString KVLogStruct::happenTimeText(const QDateTime &when)
{
    return when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}
