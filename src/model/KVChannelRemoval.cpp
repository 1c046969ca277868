/*
 * Detaches a channel from windows, recorder, linkage, E-map and rights in a fixed order while the
 * object and its ID are still valid, and touches the database last.
 */
#include "KVChannelRemoval.h"

#include "DevMsgDistributor.h"
#include "KVCurUserRight.h"
#include "KVGroupChannel.h"
#include "KVGroupChannelTable.h"
#include "KVGroupsModel.h"
#include "KVLocalRecordStrategy.h"
#include "KVTreeServices.h"
#include "Model_ServiceLocator.h"

#include <QMutexLocker>

bool KVChannelRemoval::release(KVGroupChannel *channel, bool deleteRow)
{
    if (!channel)
        return true;
    // First, while everything it hangs on still exists: windows showing it stop and close.
    channel->announceRemoval();
    if (DevMsgDistributor *d = DevMsgDistributor::current())
        d->closeChannel(channel);
    {
        // The recorder walks strategies on its own thread under this mutex.
        QMutexLocker locker(&KVTreeServices::recorderMutex());
        KVTreeServices::stopChannelAndClear(channel);
        if (channel->m_recordStrategy)
            channel->m_recordStrategy->removeChannel(channel);
        // Cleared under the same mutex, so the recorder thread does not meet a channel still
        // pointing at a strategy it has left.
        channel->m_recordStrategy = nullptr;
        KVLocalRecordStrategy::forgetChannelEverywhere(channel);
    }
    KVTreeServices::stopChannelLinkage(channel);
    channel->m_alarmConfigID = -1;
    if (KVGroupsModel *model = KVGroupsModel::current())
        model->forgetCheckedChannel(channel);
    KVTreeServices::channelRemoved(channel->ID);
    if (KVCurUserRight *right = Model_ServiceLocator::getCurUserRight())
        right->forgetGroupChannel(channel);
    if (!deleteRow)
        return true;
    KVGroupChannelTable table;
    // Only this step can make the call return false; by then the detaching above is done and is
    // not rolled back.
    return table.deleteChannel(channel);
}
