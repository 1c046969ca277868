/*
 * Keeps one handler per action in three process-wide maps, one for each kind of action. Installing
 * fills a map, available() looks an action up without adding an entry, and run() calls the handler
 * only if that lookup succeeds. The maps have no lock, so calls must not overlap across threads.
 */
#include "KVActionHooks.h"

#include <map>

namespace {
std::map<KVActionHooks::Device, KVActionHooks::DeviceAction> g_deviceActions;
std::map<KVActionHooks::Channel, KVActionHooks::ChannelAction> g_channelActions;
std::map<KVActionHooks::Window, KVActionHooks::WindowAction> g_windowActions;
}

void KVActionHooks::install(Device action, DeviceAction handler)
{
    // A second install for the same action replaces the first handler.
    g_deviceActions[action] = std::move(handler);
}

void KVActionHooks::install(Channel action, ChannelAction handler)
{
    g_channelActions[action] = std::move(handler);
}

void KVActionHooks::install(Window action, WindowAction handler)
{
    g_windowActions[action] = std::move(handler);
}

bool KVActionHooks::available(Window action)
{
    const auto it = g_windowActions.find(action);
    // An action installed with an empty std::function counts as unavailable, so run() never calls
    // an empty handler.
    return it != g_windowActions.end() && it->second;
}

bool KVActionHooks::run(Window action, QWidget *parent)
{
    if (!available(action))
        return false;
    const WindowAction handler = g_windowActions[action];
    handler(parent);
    return true;
}

bool KVActionHooks::available(Device action)
{
    const auto it = g_deviceActions.find(action);
    return it != g_deviceActions.end() && it->second;
}

bool KVActionHooks::available(Channel action)
{
    const auto it = g_channelActions.find(action);
    return it != g_channelActions.end() && it->second;
}

bool KVActionHooks::run(Device action, KVDevice *device, QWidget *parent)
{
    if (!available(action))
        return false;
    // A copy: the handler may install another one while it runs.
    const DeviceAction handler = g_deviceActions[action];
    // The device is passed on unchecked, so a handler must cope with whatever its callers pass,
    // null included.
    handler(device, parent);
    return true;
}

bool KVActionHooks::run(Channel action, KVGroupChannel *channel)
{
    if (!available(action))
        return false;
    const ChannelAction handler = g_channelActions[action];
    handler(channel);
    return true;
}

// A handler that is running may call this, since run() works on its own copy.
void KVActionHooks::reset()
{
    g_deviceActions.clear();
    g_channelActions.clear();
    g_windowActions.clear();
}
