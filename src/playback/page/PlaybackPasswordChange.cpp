/*
 * Keeps the installed password dialog in one function-local static and runs it for a device,
 * turning the outcome into a toast, a stored change and a bool.
 */
#include "PlaybackPasswordChange.h"

#include "PlaybackLog.h"
#include "KVDevice.h"
#include "KVDevicesModel.h"
#include "PlaybackNotices.h"

#include <QDebug>

namespace {

PlaybackPasswordChange::Handler &handler()
{
    static PlaybackPasswordChange::Handler h;
    return h;
}

} // namespace

void PlaybackPasswordChange::setHandler(Handler h)
{
    handler() = std::move(h);
}

bool PlaybackPasswordChange::installed()
{
    return bool(handler());
}

bool PlaybackPasswordChange::run(KVDevice *device)
{
    qCDebug(lcPlayback) << "RemoteCfg:ChangePwd";
    // A null device, an empty handler and a cancelled dialog all give null here and share the 1110
    // text.
    KVDevice *changed = device && handler() ? handler()(device, 1108) : nullptr;
    if (!changed) {
        PlaybackNotices::showTextId(1110);
        return false;
    }
    PlaybackNotices::showTextId(1109);
    if (KVDevicesModel *registry = KVDevicesModel::current())
        registry->modifyDevice(changed);
    delete changed;
    return true;
}
