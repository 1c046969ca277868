#pragma once

#include <QtGlobal>

struct RemoteUpgradeRequest;

// The firmware file as the caller looked at it, for QKVAdapterStartRemoteUpgradeFile.
struct RemoteUpgradeFile
{
    // Open to read: the device reads this one (the adapter keeps a duplicate), never the
    // request's path again, which may name another file by then.
    int fd = -1;
    // More bytes than this are never sent: a larger file is refused at the start, and one that
    // grows past it fails the upgrade there (0: no limit).
    qint64 maxBytes = 0;
};

// As QKVAdapterStartRemoteUpgrade, the device reading `file` rather than the path.
void* QKVAdapterStartRemoteUpgradeFile(void* h, const RemoteUpgradeRequest* request,
                                       const RemoteUpgradeFile* file);
