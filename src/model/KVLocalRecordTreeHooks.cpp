/*
 * Holds two callbacks in function-local statics and forwards calls to them; reset() puts empty
 * ones back, which restores the defaults.
 */
#include "KVLocalRecordTreeHooks.h"

namespace {
KVLocalRecordTreeHooks::OpenQuery &openQuery()
{
    static KVLocalRecordTreeHooks::OpenQuery query;
    return query;
}

KVLocalRecordTreeHooks::Refresh &refresh()
{
    static KVLocalRecordTreeHooks::Refresh r;
    return r;
}
} // namespace

void KVLocalRecordTreeHooks::install(OpenQuery localPlaybackOpen, Refresh recordPathChanged)
{
    openQuery() = std::move(localPlaybackOpen);
    refresh() = std::move(recordPathChanged);
}

void KVLocalRecordTreeHooks::reset()
{
    install({}, {});
}

bool KVLocalRecordTreeHooks::isLocalPlaybackOpen()
{
    // Calling an empty std::function throws, so it is tested first; with none installed the answer
    // is false.
    return openQuery() && openQuery()();
}

void KVLocalRecordTreeHooks::recordPathChanged()
{
    if (refresh())
        refresh()();
}
