/*
 * Keeps the process-wide list of page kinds and the factory for the lock dialog's content. Kinds
 * are keyed by object name and held sorted by view type, so lookups and listings share one order.
 * Both stores are plain statics without a lock.
 */
#include "KVPageRegistry.h"

#include "KVPageRights.h"

#include <algorithm>

namespace {
QList<KVPageKind> &registered()
{
    // Built on first use, so registering does not depend on the initialization order of other
    // statics.
    static QList<KVPageKind> kinds;
    return kinds;
}

KVPageRegistry::LockContentFactory &lockContent()
{
    static KVPageRegistry::LockContentFactory factory;
    return factory;
}
}

bool KVPageKind::isPermitted() const
{
    return KVPageRights::permits(viewType);
}

bool KVPageRegistry::add(const KVPageKind &kind)
{
    if (kind.objectName.isEmpty() || !kind.create)
        return false;
    QList<KVPageKind> &kinds = registered();
    auto it = std::find_if(kinds.begin(), kinds.end(), [&](const KVPageKind &k) {
        return k.objectName == kind.objectName;
    });
    if (it != kinds.end())
        *it = kind;
    else
        kinds.append(kind);
    // Kinds with equal view types stay in the order they were added, and findByViewType() returns
    // the first of them.
    std::stable_sort(kinds.begin(), kinds.end(), [](const KVPageKind &a, const KVPageKind &b) {
        return a.viewType < b.viewType;
    });
    return true;
}

// The pointer leads into the list itself. A later add() or reset() can move or destroy the entry,
// so do not keep it across them.
const KVPageKind *KVPageRegistry::find(const QString &objectName)
{
    for (const KVPageKind &k : registered()) {
        if (k.objectName == objectName)
            return &k;
    }
    return nullptr;
}

const KVPageKind *KVPageRegistry::findByViewType(int viewType)
{
    for (const KVPageKind &k : registered()) {
        if (k.viewType == viewType)
            return &k;
    }
    return nullptr;
}

QList<KVPageKind> KVPageRegistry::kinds()
{
    return registered();
}

void KVPageRegistry::setLockContent(LockContentFactory factory)
{
    lockContent() = std::move(factory);
}

bool KVPageRegistry::hasLockContent()
{
    return bool(lockContent());
}

QWidget *KVPageRegistry::createLockContent()
{
    return lockContent() ? lockContent()() : nullptr;
}

void KVPageRegistry::reset()
{
    registered().clear();
    lockContent() = nullptr;
}
