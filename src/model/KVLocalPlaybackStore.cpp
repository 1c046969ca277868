/*
 * Keeps one process-wide pointer to the installed store, null until install() sets it.
 */
#include "KVLocalPlaybackStore.h"

namespace {
KVLocalPlaybackStore *g_store = nullptr;
}

void KVLocalPlaybackStore::install(KVLocalPlaybackStore *store)
{
    g_store = store;
}

KVLocalPlaybackStore *KVLocalPlaybackStore::current()
{
    return g_store;
}
