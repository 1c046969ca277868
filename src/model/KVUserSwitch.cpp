#include "KVUserSwitch.h"

#include "DevMsgDistributor.h"
#include "KVGroupsModel.h"
#include "KVLogEntries.h"
#include "Model_ServiceLocator.h"

QList<KVGroup *> KVUserSwitch::groupsInUse()
{
    QList<KVGroup *> busy;
    const KVGroupsModel *groups = Model_ServiceLocator::getGroupsModel();
    const DevMsgDistributor *distributor = Model_ServiceLocator::getDevMsgDistributor();
    if (!groups || !distributor)
        return busy;
    for (KVGroup *group : groups->groups()) {
        if (distributor->isGroupInUse(group))
            busy << group;
    }
    return busy;
}

void KVUserSwitch::closeGroups(const QList<KVGroup *> &groups)
{
    DevMsgDistributor *distributor = Model_ServiceLocator::getDevMsgDistributor();
    if (!distributor)
        return;
    for (KVGroup *group : groups)
        distributor->closeGroupChannels(group);
}

void KVUserSwitch::logLogin()
{
    ::logLogin();
}

void KVUserSwitch::logLogout()
{
    ::logLogout();
}

void KVUserSwitch::logUserAdded()
{
    ::logUserAdded();
}

void KVUserSwitch::logUserModified()
{
    ::logUserModified();
}
