/*
 * Connects the account code to the rest of the model: channel groups are looked up and closed
 * through the objects of Model_ServiceLocator, and account events are passed on to the log makers.
 * A switch of user asks for the groups in use first, then hands that same list back to be closed.
 */
#include "KVUserSwitch.h"

#include "DevMsgDistributor.h"
#include "KVGroupsModel.h"
#include "KVLogEntries.h"
#include "KVLogRecordMakers.h"
#include "KVSystemLog.h"
#include "KVUser.h"
#include "KVUserTable.h"
#include "Model_ServiceLocator.h"
#include "SqlConnection.h"

#include <memory>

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

void KVUserSwitch::logFailedLogin(const QString &name)
{
    // Stays 0 when no account was found, so the refusal is still logged, with the name alone to
    // tell it.
    qint64 userId = 0;
    {
        SqlConnection conn;
        std::unique_ptr<KVUser> tried(KVUserTable::getUserByName(conn, name));
        if (tried)
            userId = tried->ID;
    }
    KVLogRecordMakers::queueSystemLog(userId, uint8_t(KVSystemLog::LoginFailed), false, name);
}
