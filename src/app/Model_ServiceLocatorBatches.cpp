// The two batches of the service registry. They live with the start-up code because they
// construct models of every layer; the registry's header only declares those types.
#include "Model_ServiceLocator.h"

#include "DevMsgDistributor.h"
#include "KVDevice.h"
#include "KVDevicesModel.h"
#include "KVEMapsModel.h"
#include "KVGroupsModel.h"
#include "KVLocalRecordFileInfosMng.h"
#include "KVLogTimer.h"
#include "KVOnlineDevicesModel.h"
#include "KVUsersModel.h"
#include "Model_Alarms.h"
#include "Model_Events.h"
#include "Model_MsgHelper.h"
#include "RemoteConfigPages.h"
#include "RemoteConfigSetup.h"

#include <QWidget>

void Model_ServiceLocator::initBaseModels()
{
    if (!s_pUsersModel)
        s_pUsersModel = new KVUsersModel(this);
    if (!s_pMsgHelper)
        s_pMsgHelper = new Model_MsgHelper(this);
    if (!s_pLogTimer)
        s_pLogTimer = new KVLogTimer(this);
}

void Model_ServiceLocator::initModels()
{
    // Each pointer is set as soon as its model exists: a later constructor may reach an
    // earlier model through the getters, never a later one.
    if (!s_pDevMsgDistributor)
        s_pDevMsgDistributor = new DevMsgDistributor(this);
    if (!s_pDevicesModel)
        s_pDevicesModel = new KVDevicesModel(this);
    if (!s_pOnlineDevicesModel)
        s_pOnlineDevicesModel = new KVOnlineDevicesModel(this);
    if (!s_pGroupsModel)
        s_pGroupsModel = new KVGroupsModel(this);
    // Right after the group tree: loading the maps marks the channels placed on them.
    if (!s_pEMapsModel)
        s_pEMapsModel = new KVEMapsModel(this);
    if (!s_pAlarms)
        s_pAlarms = new Model_Alarms(this);
    if (!s_pEvents)
        s_pEvents = new Model_Events(this);
    if (!s_pLocalRecordFileInfosMng)
        s_pLocalRecordFileInfosMng = new KVLocalRecordFileInfosMng(this);
    if (!s_pRemoteConfigPages) {
        s_pRemoteConfigPages = new RemoteConfigPages(this);
        RemoteConfigSetup::registerPages(s_pRemoteConfigPages);
        RemoteConfigSetup::installOpener(s_pRemoteConfigPages);
    }
}

void Model_ServiceLocator::setMainWindow(QWidget *window)
{
    if (s_pMsgHelper)
        s_pMsgHelper->setMainWindow(window);
    if (s_pAlarms)
        s_pAlarms->setMainWindow(window);
}
