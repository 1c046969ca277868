// The registry's refreshed view of the LAN search results lives with the model layer, which
// knows the model; the registry's header only declares it.
#include "Model_ServiceLocator.h"

#include "KVOnlineDevicesModel.h"

KVOnlineDevicesModel *Model_ServiceLocator::getOnlineDevicesModelRefreshed()
{
    // The language may have changed since the model was made.
    if (s_pOnlineDevicesModel)
        s_pOnlineDevicesModel->retranslateHeaders();
    return s_pOnlineDevicesModel;
}
