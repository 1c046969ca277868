#pragma once

#include "SqlConnection.h"

#include <QList>

class KVGroup;

// Writer of TGroup on the calling thread's connection.
class KVGroupTable
{
public:
    bool insertGroup(KVGroup *group);
    bool updateGroup(const KVGroup *group);
    bool deleteGroup(const KVGroup *group);
    SqlRead<QList<KVGroup *>> selectGroups();

private:
    SqlConnection m_conn;
};
